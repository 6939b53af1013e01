/*
 * Checks region clipping by brute force. Rectangles are painted onto a small grid of counters, so
 * an overlap shows as a count above 1 and the covered area can be compared cell by cell with a
 * simple in-or-out rule. One table of cases feeds both the intersect and the subtract test, each
 * starting from a region already cut by the row's earlier holes. A last test keeps one region
 * alive through 200 generated steps.
 */
#include "gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using gdi::Rect;
using gdi::Region;

constexpr int GridSize = 24;

// Which cells of a small grid a set of rectangles covers, counting overlaps.
std::vector<int> Coverage(const std::vector<Rect> &rects) {
  std::vector<int> cells(GridSize * GridSize, 0);
  // Clamping keeps the index in bounds, so parts of a rectangle beyond the grid go uncounted.
  for (const Rect &r : rects)
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, GridSize); ++y)
      for (int x = std::max(r.left, 0); x < std::min(r.right, GridSize); ++x)
        ++cells[y * GridSize + x];
  return cells;
}

// Right and bottom are exclusive: {10, 0, 20, 10} shares no cell with {0, 0, 10, 10}.
bool Inside(const Rect &r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// An empty rectangle paints no cells, so Coverage could not reveal one; it needs its own check.
void ExpectWellFormed(const Region &region) {
  for (const Rect &r : region.rects)
    EXPECT_FALSE(r.Empty()) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  for (int c : Coverage(region.rects))
    ASSERT_LE(c, 1) << "rectangles of a region overlap";
}

// What a region built from start should cover after each step, cell by cell.
void ExpectCovers(const Region &region, const std::vector<Rect> &start, const Rect &clip,
                  bool subtract) {
  std::vector<int> before = Coverage(start), after = Coverage(region.rects);
  for (int y = 0; y < GridSize; ++y)
    for (int x = 0; x < GridSize; ++x) {
      // Intersecting keeps cells inside clip, subtracting those outside. With clip {5, 5, 10, 10},
      // cell 7,7 is wanted when subtract is false and unwanted when it is true.
      bool wanted = before[y * GridSize + x] && (Inside(clip, x, y) != subtract);
      ASSERT_EQ(after[y * GridSize + x], wanted ? 1 : 0) << "cell " << x << "," << y;
    }
}

struct Case {
  const char *name;
  Rect start;
  std::vector<Rect> cuts; // subtracted first
  Rect clip;              // then intersected or subtracted
};

const Case Cases[] = {
    {"clip inside", {0, 0, 20, 20}, {}, {5, 5, 10, 10}},
    {"clip outside", {0, 0, 10, 10}, {}, {12, 12, 20, 20}},
    {"clip touching edge", {0, 0, 10, 10}, {}, {10, 0, 20, 10}},
    {"clip covering all", {2, 2, 8, 8}, {}, {0, 0, 24, 24}},
    {"clip across corner", {0, 0, 10, 10}, {}, {6, 6, 16, 16}},
    {"clip empty", {0, 0, 10, 10}, {}, {5, 5, 5, 9}},
    {"hole then band", {0, 0, 20, 20}, {{5, 5, 15, 15}}, {0, 8, 24, 12}},
    {"two holes", {0, 0, 20, 20}, {{2, 2, 6, 6}, {10, 3, 18, 17}}, {4, 0, 14, 24}},
    {"children in a row",
     {0, 0, 24, 12},
     {{1, 1, 7, 11}, {8, 1, 15, 11}, {16, 1, 23, 11}},
     {3, 3, 20, 9}},
    {"cut larger than region", {4, 4, 8, 8}, {{0, 0, 24, 24}}, {0, 0, 24, 24}},
};

TEST(Region, IntersectKeepsExactlyTheCommonCells) {
  for (const Case &row : Cases) {
    SCOPED_TRACE(row.name);
    Region region;
    region.Set(row.start);
    for (const Rect &cut : row.cuts)
      region.Subtract(cut);
    // Copied after the cuts, since the next call changes the region in place.
    std::vector<Rect> before = region.rects;
    region.IntersectWith(row.clip);
    ExpectWellFormed(region);
    // Catches pieces reaching outside the grid, which the cell comparison cannot see.
    for (const Rect &r : region.rects) {
      EXPECT_GE(r.left, row.clip.left);
      EXPECT_GE(r.top, row.clip.top);
      EXPECT_LE(r.right, row.clip.right);
      EXPECT_LE(r.bottom, row.clip.bottom);
    }
    ExpectCovers(region, before, row.clip, false);
  }
}

TEST(Region, SubtractRemovesExactlyTheCutCells) {
  for (const Case &row : Cases) {
    SCOPED_TRACE(row.name);
    Region region;
    region.Set(row.start);
    for (const Rect &cut : row.cuts)
      region.Subtract(cut);
    std::vector<Rect> before = region.rects;
    region.Subtract(row.clip);
    ExpectWellFormed(region);
    ExpectCovers(region, before, row.clip, true);
  }
}

// Many cuts in a row, as a window with many children gets: the pieces stay
// disjoint and the area adds up at every step.
TEST(Region, ManyPseudoRandomCutsStayDisjoint) {
  // A fixed seed repeats the same sequence on every run; unsigned arithmetic wraps without
  // undefined behaviour.
  uint32_t seed = 12345;
  auto next = [&](int bound) {
    seed = seed * 1103515245 + 12345;
    return (int)((seed >> 16) % (uint32_t)bound);
  };
  Region region;
  region.Set({0, 0, GridSize, GridSize});
  for (int step = 0; step < 200; ++step) {
    int x = next(GridSize), y = next(GridSize);
    // Sides are 1 to 8 long, so a cut is never empty, though it may pass the grid's edge: 23 + 8
    // gives 31.
    Rect r{x, y, x + 1 + next(8), y + 1 + next(8)};
    std::vector<Rect> before = region.rects;
    bool subtract = step % 5 != 0;
    if (subtract)
      region.Subtract(r);
    else
      region.IntersectWith({r.left - 10, r.top - 10, r.right + 10, r.bottom + 10});
    SCOPED_TRACE(step);
    ExpectWellFormed(region);
    if (subtract)
      ExpectCovers(region, before, r, true);
    // Refilled once used up, or the remaining steps would cut nothing.
    if (region.Empty())
      region.Set({0, 0, GridSize, GridSize});
  }
}

TEST(Region, SetOfAnEmptyRectangleIsEmpty) {
  Region region;
  region.Set({5, 5, 5, 10});
  EXPECT_TRUE(region.Empty());
  // Right lies left of left here: an inverted rectangle counts as empty too.
  region.Set({5, 5, 3, 10});
  EXPECT_TRUE(region.Empty());
  region.Set({0, 0, 1, 1});
  EXPECT_FALSE(region.Empty());
}

} // namespace
