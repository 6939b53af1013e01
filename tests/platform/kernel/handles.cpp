// The handle table: kinds, stale values, round-robin reuse.
#include "kernel/handles.h"

#include <gtest/gtest.h>

#include <set>

using kernel::HandleKind;

namespace {

// The handle table is shared by the whole process, so it is emptied before and after each test;
// otherwise leftover handles would change the counts and the free slots the next test sees. The
// entries of objects only lend distinct addresses for handles to carry.
class HandleTest : public ::testing::Test {
protected:
  void SetUp() override { kernel::ResetHandles(); }
  void TearDown() override { kernel::ResetHandles(); }
  int objects[4] = {};
};

TEST_F(HandleTest, LookupNeedsTheRightKindAndALiveHandle) {
  uint16_t window = kernel::AllocHandle(HandleKind::Window, &objects[0]);
  uint16_t file = kernel::AllocHandle(HandleKind::File, &objects[1]);
  ASSERT_NE(window, 0);
  ASSERT_NE(file, 0);
  EXPECT_EQ(kernel::LookupHandle(window, HandleKind::Window), &objects[0]);
  EXPECT_EQ(kernel::LookupHandle(window, HandleKind::File), nullptr);
  EXPECT_EQ(kernel::LookupHandle(file, HandleKind::Window), nullptr);
  EXPECT_EQ(kernel::KindOfHandle(file), HandleKind::File);

  kernel::FreeHandle(window);
  EXPECT_EQ(kernel::LookupHandle(window, HandleKind::Window), nullptr);
  EXPECT_EQ(kernel::KindOfHandle(window), HandleKind::Free);
}

TEST_F(HandleTest, ValuesOutsideTheDynamicRangeFindNothing) {
  // These values lie on both sides of the dynamic range; 0x8000 and 0xFFFF would be negative as
  // int16_t.
  for (uint16_t value : {0, 1, 0x00FF, 0x8000, 0xFFFF}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(kernel::LookupHandle(value, HandleKind::Brush), nullptr);
    EXPECT_EQ(kernel::KindOfHandle(value), HandleKind::Free);
    kernel::FreeHandle(value); // must not disturb anything
  }
  // KindOfHandle reports Free for 0, so a lookup that merely compared kinds would match here; it
  // must still find nothing.
  EXPECT_EQ(kernel::LookupHandle(0, HandleKind::Free), nullptr);
}

TEST_F(HandleTest, AFreedValueIsNotHandedOutAgainAtOnce) {
  uint16_t first = kernel::AllocHandle(HandleKind::Global, &objects[0]);
  kernel::FreeHandle(first);
  uint16_t second = kernel::AllocHandle(HandleKind::Global, &objects[1]);
  // With the table otherwise empty, a search for the lowest free slot would return the same value
  // again.
  EXPECT_NE(second, first);
  // The stale value still finds nothing, though a block of its kind lives.
  EXPECT_EQ(kernel::LookupHandle(first, HandleKind::Global), nullptr);
}

TEST_F(HandleTest, EveryValueIsPositiveAsASignedSixteenBitNumber) {
  // Walk once around the whole table: HFILE is int16_t and -1 is its error.
  std::set<uint16_t> seen;
  for (;;) {
    uint16_t h = kernel::AllocHandle(HandleKind::File, &objects[0]);
    if (!h)
      break;
    ASSERT_GE(h, kernel::FirstDynamicHandle);
    ASSERT_GT((int16_t)h, 0);
    seen.insert(h);
  }
  // The set drops repeats, so it reaches this size only if each value of the range came up, both
  // ends included.
  EXPECT_EQ(seen.size(), (size_t)(kernel::LastDynamicHandle - kernel::FirstDynamicHandle + 1));
  EXPECT_EQ(kernel::CountHandles(HandleKind::File), (int)seen.size());

  // A full table refuses; one freed value is then the one given out.
  uint16_t freed = kernel::FirstDynamicHandle + 7;
  kernel::FreeHandle(freed);
  // The search has to come round to the single free slot, and a slot that held a File may take a
  // Pen.
  EXPECT_EQ(kernel::AllocHandle(HandleKind::Pen, &objects[1]), freed);
  EXPECT_EQ(kernel::AllocHandle(HandleKind::Pen, &objects[1]), 0);
}

TEST_F(HandleTest, TheVisitorMayFreeWhatItVisits) {
  for (int i = 0; i < 4; ++i)
    kernel::AllocHandle(i % 2 ? HandleKind::Font : HandleKind::Bitmap, &objects[i]);
  // Static because a lambda without captures cannot use an ordinary local; it is set to 0
  // separately so that a repeated run starts afresh.
  static int visited;
  visited = 0;
  kernel::ForEachHandle(HandleKind::Font, [](uint16_t handle, void *) {
    ++visited;
    kernel::FreeHandle(handle);
  });
  EXPECT_EQ(visited, 2);
  EXPECT_EQ(kernel::CountHandles(HandleKind::Font), 0);
  EXPECT_EQ(kernel::CountHandles(HandleKind::Bitmap), 2);
}

TEST_F(HandleTest, HandlesOfAKindAreListedInOrderOfTheirValues) {
  std::vector<uint16_t> fonts;
  // Fonts come from i = 1 and 3, bitmaps from 0, 2 and 4; i % 4 keeps the fifth within the four
  // objects.
  for (int i = 0; i < 5; ++i) {
    uint16_t h =
        kernel::AllocHandle(i % 2 ? HandleKind::Font : HandleKind::Bitmap, &objects[i % 4]);
    if (i % 2)
      fonts.push_back(h);
  }
  EXPECT_EQ(kernel::HandlesOf(HandleKind::Font), fonts);
  kernel::FreeHandle(fonts[0]);
  fonts.erase(fonts.begin());
  EXPECT_EQ(kernel::HandlesOf(HandleKind::Font), fonts);
  EXPECT_EQ(kernel::HandlesOf(HandleKind::Bitmap).size(), 3u);
  EXPECT_TRUE(kernel::HandlesOf(HandleKind::Free).empty()) << "free slots are no handles";
}

} // namespace
