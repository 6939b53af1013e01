// Global memory: moving blocks, zero fill, kept capacity, hostile sizes.
#include "kernel/handles.h"
#include "kernel/kernel.h"
#include "test_support.h"
#include "win16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

class MemoryTest : public ::testing::Test {
protected:
  void TearDown() override { kernel::ResetKernel(); }
};

bool AllBytesAre(const uint8_t *p, size_t n, uint8_t value) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != value)
      return false;
  return true;
}

// A block freed dirty leaves its memory to the next one of its size: the
// new block is zero all the same.
TEST_F(MemoryTest, ZeroInitAndSize) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "a first block" : "a block after a dirty one");
    HGLOBAL mem = GlobalAlloc(GHND, 45056);
    ASSERT_NE(mem, 0);
    EXPECT_EQ(GlobalSize(mem), 45056u);
    auto *p = static_cast<uint8_t *>(GlobalLock(mem));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(AllBytesAre(p, 45056, 0));
    memset(p, 0xA5, 45056);
    EXPECT_FALSE(GlobalUnlock(mem)); // no lock left
    EXPECT_EQ(GlobalFree(mem), 0);
  }
}

TEST_F(MemoryTest, AGrowingBlockMovesAndKeepsItsBytes) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 64);
  auto *before = static_cast<uint8_t *>(GlobalLock(mem));
  for (int i = 0; i < 64; ++i)
    before[i] = (uint8_t)i;
  GlobalUnlock(mem);

  ASSERT_EQ(GlobalReAlloc(mem, 1 << 20, GMEM_MOVEABLE | GMEM_ZEROINIT), mem);
  // A caller that refreshes its pointer after the resize finds its bytes.
  auto *after = static_cast<uint8_t *>(GlobalLock(mem));
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
  for (int i = 0; i < 64; ++i)
    ASSERT_EQ(after[i], i);
  EXPECT_TRUE(AllBytesAre(after + 64, (1 << 20) - 64, 0));
  // The old address is no block any more; the new one is, whole.
  EXPECT_FALSE(kernel::FindGlobalBlock(before, nullptr, nullptr));
  const uint8_t *start = nullptr;
  size_t size = 0;
  ASSERT_TRUE(kernel::FindGlobalBlock(after + 1000, &start, &size));
  EXPECT_EQ(start, after);
  EXPECT_EQ(size, 1u << 20);
  EXPECT_FALSE(kernel::FindGlobalBlock(after + (1 << 20), nullptr, nullptr));
  GlobalFree(mem);
}

// The pixels of a packed bitmap (after its 40-byte header) start on a
// 64-byte line in a fresh block and in one that grew, whatever the size.
TEST_F(MemoryTest, BitmapPixelsAfterTheHeaderStartOnACacheLine) {
  for (DWORD bytes : {1u, 40u, 1000u, 200000u, 40000000u}) {
    SCOPED_TRACE(bytes);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
    ASSERT_NE(mem, 0);
    EXPECT_EQ((uintptr_t(GlobalLock(mem)) + 40) % 64, 0u);
    GlobalUnlock(mem);
    ASSERT_EQ(GlobalReAlloc(mem, bytes * 2 + 100, GMEM_MOVEABLE), mem);
    EXPECT_EQ((uintptr_t(GlobalLock(mem)) + 40) % 64, 0u);
    GlobalUnlock(mem);
    GlobalFree(mem);
  }
}

TEST_F(MemoryTest, ShrinkThenGrowKeepsThePagesAndZeroesTheNewPart) {
  // The picture buffer's two-step resize: cut back to the header, then grow.
  const DWORD full = 4 << 20, header = 40 + 1024;
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, full);
  auto *p = static_cast<uint8_t *>(GlobalLock(mem));
  memset(p, 0xAB, full);
  GlobalUnlock(mem);

  ASSERT_EQ(GlobalReAlloc(mem, header, GMEM_MOVEABLE), mem);
  EXPECT_EQ(GlobalSize(mem), header);
  ASSERT_EQ(GlobalReAlloc(mem, full - 1000, GMEM_MOVEABLE | GMEM_ZEROINIT), mem);
  auto *q = static_cast<uint8_t *>(GlobalLock(mem));
  EXPECT_EQ(q, p);
  EXPECT_TRUE(AllBytesAre(q, header, 0xAB));
  EXPECT_TRUE(AllBytesAre(q + header, full - 1000 - header, 0));
  GlobalUnlock(mem);

  // Without GMEM_ZEROINIT the bytes are whatever was there.
  ASSERT_EQ(GlobalReAlloc(mem, header, GMEM_MOVEABLE), mem);
  ASSERT_EQ(GlobalReAlloc(mem, header + 16, GMEM_MOVEABLE), mem);
  EXPECT_EQ(GlobalSize(mem), header + 16);
  // Bounds checks see the size, not the pages behind it.
  size_t size = 0;
  ASSERT_TRUE(kernel::FindGlobalBlock(q, nullptr, &size));
  EXPECT_EQ(size, header + 16);
  EXPECT_FALSE(kernel::FindGlobalBlock(q + header + 16, nullptr, nullptr));
  GlobalFree(mem);
}

// A block of many megabytes grown with GMEM_ZEROINIT is zero without a byte
// written: its pages take memory only once they are written, however often
// it is cut back and grown again, and whatever it held before.
// Memory is taken a page at a time, and a block this large may have the
// host's huge pages of 2 MB.
TEST_F(MemoryTest, AHugeZeroedBlockTakesMemoryOnlyWhereWritten) {
  const DWORD huge = 512u << 20, header = 40 + 1024, written = 8u << 20, page = 2u << 20;
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, header);
  memset(GlobalLock(mem), 0xAB, header);
  GlobalUnlock(mem);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(GlobalReAlloc(mem, header, GMEM_MOVEABLE), mem);
    ASSERT_EQ(GlobalReAlloc(mem, huge, GMEM_MOVEABLE | GMEM_ZEROINIT), mem);
    auto *p = static_cast<uint8_t *>(GlobalLock(mem));
    EXPECT_LE(testsupport::ResidentBytes(p, huge), page); // the header's
    EXPECT_TRUE(AllBytesAre(p, header, 0xAB));
    // What the last round wrote is gone.
    EXPECT_TRUE(AllBytesAre(p + header, written, 0));
    EXPECT_TRUE(AllBytesAre(p + huge - 100, 100, 0));
    memset(p + header, 0xCD, written);
    memset(p + huge - 100, 0xCD, 100);
    // The two stretches, each out to whole pages at both ends.
    EXPECT_LE(testsupport::ResidentBytes(p, huge), written + 4 * page);
    GlobalUnlock(mem);
  }
  // An ordinary size after a huge one is zeroed in the pages it keeps.
  ASSERT_EQ(GlobalReAlloc(mem, header, GMEM_MOVEABLE), mem);
  ASSERT_EQ(GlobalReAlloc(mem, written * 2, GMEM_MOVEABLE | GMEM_ZEROINIT), mem);
  auto *p = static_cast<uint8_t *>(GlobalLock(mem));
  EXPECT_TRUE(AllBytesAre(p, header, 0xAB));
  EXPECT_TRUE(AllBytesAre(p + header, written * 2 - header, 0));
  GlobalUnlock(mem);
  GlobalFree(mem);
}

// A huge block that was written and then cut back gives its pages back
// beyond the 64 MB it keeps warm for the next ordinary picture: a huge
// picture shown once does not stay resident for the rest of the run.
TEST_F(MemoryTest, AHugeBlockCutBackGivesItsPagesBack) {
  const DWORD huge = 256u << 20, header = 40 + 1024, warm = 64u << 20, page = 2u << 20;
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, header);
  ASSERT_EQ(GlobalReAlloc(mem, huge, GMEM_MOVEABLE), mem);
  auto *p = static_cast<uint8_t *>(GlobalLock(mem));
  memset(p, 0xAB, huge);
  GlobalUnlock(mem);
  ASSERT_EQ(GlobalReAlloc(mem, header, GMEM_MOVEABLE), mem);
  EXPECT_LE(testsupport::ResidentBytes(p, huge), warm + page);
  EXPECT_GE(testsupport::ResidentBytes(p, huge), warm - page) << "the warm part stays";
  // Grown again, the part given back reads as zero.
  ASSERT_EQ(GlobalReAlloc(mem, huge, GMEM_MOVEABLE), mem);
  EXPECT_EQ(GlobalLock(mem), p);
  EXPECT_TRUE(AllBytesAre(p + warm + page, huge - warm - page, 0));
  GlobalUnlock(mem);
  GlobalFree(mem);
}

TEST_F(MemoryTest, HostileSizesFailAndLeaveTheBlockAlone) {
  for (DWORD bytes : {0xFFFFFFFFu, 0x80000000u, 0x40000001u}) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(GlobalAlloc(GHND, bytes), 0);
  }
  HGLOBAL mem = GlobalAlloc(GHND, 100);
  auto *p = static_cast<uint8_t *>(GlobalLock(mem));
  p[99] = 7;
  EXPECT_EQ(GlobalReAlloc(mem, 0xFFFFFFFFu, GHND), 0);
  EXPECT_EQ(GlobalSize(mem), 100u);
  EXPECT_EQ(GlobalLock(mem), p);
  EXPECT_EQ(p[99], 7);
  GlobalFree(mem);
}

TEST_F(MemoryTest, StaleAndWrongKindHandlesAreRefused) {
  HGLOBAL mem = GlobalAlloc(GHND, 16);
  ASSERT_EQ(GlobalFree(mem), 0);
  EXPECT_EQ(GlobalLock(mem), nullptr);
  EXPECT_EQ(GlobalSize(mem), 0u);
  EXPECT_EQ(GlobalReAlloc(mem, 32, GHND), 0);
  EXPECT_EQ(GlobalFree(mem), mem); // failure gives the handle back
  EXPECT_FALSE(GlobalUnlock(mem));

  int object = 0;
  uint16_t window = kernel::AllocHandle(kernel::HandleKind::Window, &object);
  EXPECT_EQ(GlobalLock(window), nullptr);
  EXPECT_EQ(GlobalFree(window), window);
  EXPECT_EQ(kernel::LookupHandle(window, kernel::HandleKind::Window), &object);
  kernel::FreeHandle(window);
}

TEST_F(MemoryTest, LocksCount) {
  HGLOBAL mem = GlobalAlloc(GHND, 16);
  GlobalLock(mem);
  GlobalLock(mem);
  EXPECT_TRUE(GlobalUnlock(mem));
  EXPECT_FALSE(GlobalUnlock(mem));
  EXPECT_FALSE(GlobalUnlock(mem));
  GlobalFree(mem);
}

TEST_F(MemoryTest, ResetFreesEveryBlock) {
  HGLOBAL a = GlobalAlloc(GHND, 16), b = GlobalAlloc(GHND, 16);
  void *p = GlobalLock(a);
  kernel::ResetKernel();
  EXPECT_EQ(GlobalLock(a), nullptr);
  EXPECT_EQ(GlobalLock(b), nullptr);
  EXPECT_FALSE(kernel::FindGlobalBlock(p, nullptr, nullptr));
  EXPECT_EQ(kernel::CountHandles(kernel::HandleKind::Global), 0);
}

} // namespace
