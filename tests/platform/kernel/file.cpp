// File handles: regular files only, never blocking, seeks that fail leave
// the position, reads into global blocks stay inside them.
#include "kernel_fixture.h"

#include "kernel/handles.h"

#include <cstring>

namespace {

// Drives the file handle calls on a 1000-byte file whose byte at offset n is the digit n % 10, so
// the next byte read tells where a seek ended. The fixture keeps the same text in digits as the
// expected content. Reads are also aimed at prefilled buffers and at a small global block, where a
// byte written too far or a wrong count shows. Other tests check which paths and handles are
// refused, and that a reset leaves no file open.
class FileTest : public KernelTest {
protected:
  void SetUp() override {
    KernelTest::SetUp();
    for (int i = 0; i < 1000; ++i)
      digits += (char)('0' + i % 10);
    Write("Digits.TXT", digits);
  }
  std::string digits;
};

TEST_F(FileTest, ReadsAndSeeks) {
  HFILE f = _lopen("c:\\digits.txt", OF_READ);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_GT(f, 0);
  char buffer[16] = {};
  EXPECT_EQ(_lread(f, buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");

  struct Case {
    const char *name;
    LONG start, offset;
    int origin;
    LONG result; // -1: refused, and the position stays at start
  };
  // Origins 0, 1 and 2 count from the start, the current position and the end: -768 from the end
  // is 1000 - 768 = 232. Going past the end is allowed, but a position below zero is not.
  const Case cases[] = {
      {"from the start", 3, 10, 0, 10},
      {"forward from here", 10, 4, 1, 14},
      {"back from here", 14, -4, 1, 10},
      {"768 before the end", 0, -768, 2, 232},
      {"the end", 0, 0, 2, 1000},
      {"past the end", 0, 5, 2, 1005},
      {"before the start", 3, -1, 0, -1},
      {"back past the start", 3, -4, 1, -1},
      {"before the start from the end", 3, -1001, 2, -1},
      {"an unknown origin", 3, 0, 7, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(_llseek(f, c.start, 0), c.start);
    EXPECT_EQ(_llseek(f, c.offset, c.origin), c.result);
    // After a refused seek the next byte must come from the starting position: with start 3 and
    // offset -4 the read gives '3'.
    LONG position = c.result >= 0 ? c.result : c.start;
    char next = 0;
    UINT got = _lread(f, &next, 1);
    if (position < 1000) {
      EXPECT_EQ(got, 1u);
      EXPECT_EQ(next, digits[position]);
    } else {
      EXPECT_EQ(got, 0u);
    }
  }
  EXPECT_EQ(_lclose(f), 0);
}

TEST_F(FileTest, AHugeReadPassesSixtyFourKilobytesAndStopsAtTheEnd) {
  // A pattern that repeats every 251 bytes: a piece read to the wrong
  // place, or twice, shows.
  std::string big(200000, '\0');
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = char(i % 251);
  Write("big.bin", big);
  HFILE f = _lopen("big.bin", OF_READ);
  // Larger than the file, so the 100000 bytes behind the data must still hold '#' after the read.
  std::vector<char> buffer(300000, '#');
  EXPECT_EQ(_hread(f, buffer.data(), 300000), 200000);
  EXPECT_TRUE(std::string(buffer.data(), 200000) == big);
  EXPECT_EQ(std::string(buffer.data() + 200000, 100000), std::string(100000, '#'));
  // Reading at the end gives 0 and is no error, whereas a negative count is refused with
  // HFILE_ERROR.
  EXPECT_EQ(_hread(f, buffer.data(), 10), 0);
  EXPECT_EQ(_hread(f, buffer.data(), -1), HFILE_ERROR);
  _lclose(f);
}

TEST_F(FileTest, OnlyRegularFilesOpenAndNothingBlocks) {
  MakeDir("dir");
  MakeFifo("fifo");
  Link("Digits.TXT", "good-link");
  Link("nowhere", "broken-link");
  Link("loop", "loop");
  struct Case {
    const char *name, *path;
    bool opens;
  };
  const Case cases[] = {
      {"a regular file", "digits.txt", true},
      {"a link to a regular file", "good-link", true},
      {"a directory", "dir", false},
      {"a FIFO with no writer", "fifo", false},
      {"a character device", "/dev/null", false},
      {"a broken link", "broken-link", false},
      {"a link loop", "loop", false},
      {"nothing", "missing", false},
      {"a drive not in the map", "q:\\digits.txt", false},
  };
  for (const Case &c : cases) {
    // Each path is tried in all three modes, because a check made for reading alone would miss a
    // directory or FIFO opened for writing.
    for (int mode : {OF_READ, OF_WRITE, OF_READWRITE}) {
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
      HFILE f = _lopen(c.path, mode);
      EXPECT_EQ(f != HFILE_ERROR, c.opens);
      if (f != HFILE_ERROR)
        _lclose(f);
    }
  }
}

TEST_F(FileTest, ClosedAndForeignHandlesAreRefused) {
  HFILE f = _lopen("digits.txt", OF_READ);
  ASSERT_EQ(_lclose(f), 0);
  char c;
  // _lread returns an unsigned count, so its error value is HFILE_ERROR converted to UINT.
  EXPECT_EQ(_lread(f, &c, 1), (UINT)HFILE_ERROR);
  EXPECT_EQ(_hread(f, &c, 1), HFILE_ERROR);
  EXPECT_EQ(_llseek(f, 0, 0), HFILE_ERROR);
  EXPECT_EQ(_lclose(f), HFILE_ERROR);
  EXPECT_EQ(_lread(HFILE_ERROR, &c, 1), (UINT)HFILE_ERROR);
  HGLOBAL block = GlobalAlloc(GHND, 16);
  // This handle is valid but belongs to a memory block, so the call has to check the kind of
  // handle and not just whether it exists.
  EXPECT_EQ(_lread((HFILE)block, &c, 1), (UINT)HFILE_ERROR);
  GlobalFree(block);
}

TEST_F(FileTest, AReadIntoAGlobalBlockStopsAtItsEnd) {
  // A header may give any size; the block it reads into bounds the read.
  HGLOBAL block = GlobalAlloc(GHND, 100);
  auto *p = static_cast<char *>(GlobalLock(block));
  HFILE f = _lopen("digits.txt", OF_READ);
  // The pointer is 40 bytes into a block of 100, so only 60 of the 1000 bytes asked for are read.
  // The short count is returned, not an error.
  EXPECT_EQ(_hread(f, p + 40, 1000), 60);
  EXPECT_EQ(std::string(p + 40, 60), digits.substr(0, 60));
  // One byte is left at offset 99, so 50 shrinks to 1. The limit follows from the pointer's place
  // in the block.
  EXPECT_EQ(_lread(f, p + 100 - 1, 50), 1u);
  _lclose(f);
  GlobalFree(block);
}

TEST_F(FileTest, ResetClosesEveryFile) {
  HFILE f = _lopen("digits.txt", OF_READ);
  ASSERT_NE(f, HFILE_ERROR);
  kernel::ResetKernel();
  EXPECT_EQ(kernel::CountHandles(kernel::HandleKind::File), 0);
  // The old handle value must be dead after the reset, not merely missing from the count.
  EXPECT_EQ(_lclose(f), HFILE_ERROR);
}

} // namespace
