// The DiskReader over files whose byte at offset i is Pattern(i), so every
// byte handed out tells where in the file it came from.
#include "test_support.h"

#include "image/diskreader.h"
#include "image/image.h"
#include "win16.h"

#include <string>
#include <vector>

namespace {

// Not a power of two and never the same as its neighbour, so a byte from the
// wrong block or the wrong place in a block shows.
uint8_t Pattern(uint32_t offset) {
  return (uint8_t)(offset * 7 + offset / 251 + 1);
}

std::vector<uint8_t> PatternBytes(uint32_t size) {
  std::vector<uint8_t> bytes(size);
  for (uint32_t i = 0; i < size; ++i)
    bytes[i] = Pattern(i);
  return bytes;
}

class DiskReaderTest : public PlatformTest {
protected:
  void Open(uint32_t size) {
    Write("data.bin", PatternBytes(size));
    ImageFile = _lopen("c:\\data.bin", OF_READ);
    ASSERT_NE(ImageFile, HFILE_ERROR);
    PrimeReader();
  }
  void Close() {
    if (ImageFile != HFILE_ERROR)
      _lclose(ImageFile);
    ImageFile = HFILE_ERROR;
  }
  void TearDown() override {
    Close();
    PlatformTest::TearDown();
  }
};

TEST_F(DiskReaderTest, BytesComeInFileOrderAcrossBlocks) {
  Open(25000);
  for (uint32_t i = 0; i < 25000; ++i)
    ASSERT_EQ(ReadByte(), Pattern(i)) << "offset " << i;
  EXPECT_FALSE(ReaderRanOut);
}

TEST_F(DiskReaderTest, UsedUpBlockIsRefilledByTheNextRead) {
  Open(25000);
  SkipBytes(10000);
  EXPECT_EQ(ReaderPosition, 10000) << "a skip of exactly the block does not refill";
  EXPECT_EQ(ReadByte(), Pattern(10000));
  EXPECT_EQ(ReaderPosition, 1);
}

TEST_F(DiskReaderTest, BlockReadsAndSkipsAtTheBlockEdge) {
  struct Case {
    const char *name;
    uint16_t before; // bytes skipped first
    bool read;       // ReadBlock (else SkipBytes)
    uint16_t count;
    uint16_t position; // ReaderPosition afterwards
  };
  const Case cases[] = {
      {"read of 3 with 1 remaining", 9999, true, 3, 2},
      {"read of exactly the remaining bytes", 9990, true, 10, 10000},
      {"skip of exactly the remaining bytes", 9990, false, 10, 10000},
      {"skip of 100 with 40 remaining", 9960, false, 100, 60},
      {"read of 0", 500, true, 0, 500},
      {"skip of 0", 500, false, 0, 500},
      {"read of 255 inside the block", 100, true, 255, 355},
      {"read of 10000 across two blocks", 5000, true, 10000, 5000},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Open(30000);
    SkipBytes(row.before);
    std::vector<uint8_t> got(row.count + 1, 0xEE);
    if (row.read)
      EXPECT_EQ(ReadBlock(got.data(), row.count), row.count);
    else
      SkipBytes(row.count);
    EXPECT_EQ(ReaderPosition, row.position);
    if (row.read) {
      for (uint16_t i = 0; i < row.count; ++i)
        ASSERT_EQ(got[i], Pattern(row.before + i)) << "byte " << i;
      EXPECT_EQ(got[row.count], 0xEE) << "nothing written past the count";
    }
    EXPECT_EQ(ReadByte(), Pattern(row.before + row.count)) << "the next byte follows on";
    EXPECT_FALSE(ReaderRanOut);
    Close();
  }
}

// A word is taken byte by byte like any other read, so it may lie across
// two blocks: the block used up exactly, or one byte left in it.
TEST_F(DiskReaderTest, WordsAreReadAcrossTheBlockEdge) {
  for (uint16_t before : {9998, 9999, 10000}) {
    SCOPED_TRACE(before);
    Open(20000);
    SkipBytes(before);
    EXPECT_EQ(ReadWord(), Pattern(before) | Pattern(before + 1) << 8);
    EXPECT_EQ(ReadByte(), Pattern(before + 2));
    EXPECT_FALSE(ReaderRanOut);
    Close();
  }
}

TEST_F(DiskReaderTest, WordWithTwoBytesLeftEndsTheBlockWithoutRefill) {
  Open(20000);
  SkipBytes(9998);
  EXPECT_EQ(ReadWord(), Pattern(9998) | Pattern(9999) << 8);
  EXPECT_EQ(ReaderPosition, 10000);
}

// The stale contents of an earlier, longer file must never come out of a
// short one: past its end every byte is 0 and the reader says it ran out.
TEST_F(DiskReaderTest, PastTheEndOfAShortFileBytesAreZeroAndTheReaderRanOut) {
  Open(20000); // fills the buffer with the pattern
  Close();
  Write("short.bin", std::vector<uint8_t>(100, 0x55));
  ImageFile = _lopen("c:\\short.bin", OF_READ);
  PrimeReader();
  SkipBytes(100);
  EXPECT_FALSE(ReaderRanOut) << "the last byte of the file is still data";
  EXPECT_EQ(ReadByte(), 0);
  EXPECT_TRUE(ReaderRanOut);
  std::vector<uint8_t> block(50, 0xEE);
  EXPECT_EQ(ReadBlock(block.data(), 50), 0);
  EXPECT_EQ(block, std::vector<uint8_t>(50, 0));
  EXPECT_EQ(ReadWord(), 0);
  PrimeReader();
  EXPECT_FALSE(ReaderRanOut) << "priming again starts afresh";
}

TEST_F(DiskReaderTest, ReadsThatReachTheEndGiveWhatTheFileHas) {
  struct Case {
    const char *name;
    uint32_t size;
    uint16_t before;
    uint16_t count;
    uint16_t delivered;
  };
  const Case cases[] = {
      {"file of exactly one block, read past it", 10000, 9995, 10, 5},
      {"file ending 5 bytes into the second block", 10005, 9990, 20, 15},
      {"empty file", 0, 0, 3, 0},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Open(row.size);
    SkipBytes(row.before);
    std::vector<uint8_t> got(row.count, 0xEE);
    EXPECT_EQ(ReadBlock(got.data(), row.count), row.delivered);
    for (uint16_t i = 0; i < row.count; ++i)
      ASSERT_EQ(got[i], i < row.delivered ? Pattern(row.before + i) : 0) << "byte " << i;
    EXPECT_TRUE(ReaderRanOut);
    Close();
  }
}

TEST_F(DiskReaderTest, SkipPastTheEndRunsOut) {
  Open(10005);
  SkipBytes(10000);
  SkipBytes(4);
  EXPECT_FALSE(ReaderRanOut);
  EXPECT_EQ(ReadByte(), Pattern(10004));
  SkipBytes(1);
  EXPECT_TRUE(ReaderRanOut);
}

TEST_F(DiskReaderTest, FileThatFailedToOpenGivesNothing) {
  ImageFile = _lopen("c:\\missing.bin", OF_READ);
  ASSERT_EQ(ImageFile, HFILE_ERROR);
  PrimeReader();
  EXPECT_EQ(ReadByte(), 0);
  EXPECT_TRUE(ReaderRanOut);
}

} // namespace
