/*
 * Checks how a display surface stores pixels and reports them as RGB at depths 8, 16 and 24, along
 * with the colour packing helpers and rectangle intersection. Raw values go in through PutRaw or
 * PatternSurface and come back through PixelRgb, to be compared with another surface or a table of
 * literals. Reads at 8 bits go through the global display::HardwarePalette, so their result
 * depends on what it holds at that moment.
 */
#include "display_test.h"

using display::Rgb;
using display::Surface;

namespace {

class SurfaceAtDepth : public ::testing::TestWithParam<int> {};

TEST_P(SurfaceAtDepth, ResizeKeepsTheTopLeftPartAndClearsTheRest) {
  const int depth = GetParam();
  struct Case {
    const char *name;
    int width, height;
  } cases[] = {
      {"narrower and taller", 5, 12},
      {"wider and shorter", 11, 4},
      {"larger both ways", 13, 14},
      {"smaller both ways", 3, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Surface original = PatternSurface(8, 6, depth);
    Surface s = original;
    uint64_t writesBefore = s.writes;
    s.Resize(c.width, c.height);
    ASSERT_EQ(s.width, c.width);
    ASSERT_EQ(s.height, c.height);
    ASSERT_EQ(s.depth, depth);
    // Rows carry no padding: the stride is exactly the width in bytes, and the buffer is exactly
    // height strides.
    ASSERT_EQ(s.stride, (size_t)c.width * display::BytesPerPixel(depth));
    ASSERT_EQ(s.pixels.size(), s.stride * c.height);
    EXPECT_GT(s.writes, writesBefore) << "a resized surface must be presented again";
    // A cleared pixel's colour is read from a fresh surface, because at 8 bits it is palette entry
    // 0, which need not be black.
    Surface blank;
    blank.Allocate(1, 1, depth);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        // For the 5 x 12 case rows 0-5 must match the original and rows 6-11 the blank; for 11 x 4
        // the blank part is columns 8-10.
        Rgb want = x < 8 && y < 6 ? original.PixelRgb(x, y) : blank.PixelRgb(0, 0);
        Rgb got = s.PixelRgb(x, y);
        ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b)
            << "pixel " << x << "," << y;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, SurfaceAtDepth, ::testing::Values(8, 16, 24),
                         [](const auto &info) { return "Depth" + std::to_string(info.param); });

TEST(Surface, PixelRgbReadsEachDepthsFormat) {
  display::HardwarePalette[7] = {0x12, 0x34, 0x56};
  display::HardwarePalette[200] = {0xFE, 0x01, 0x80};
  // The 16-bit expectations fit v << 3 | v >> 2 for each five-bit channel: 1 gives 8, 16 gives 128
  // + 4 = 132, and 31 gives 255.
  struct Case {
    const char *name;
    int depth;
    uint32_t raw;
    Rgb want;
  } cases[] = {
      {"8-bit goes through the hardware palette", 8, 7, {0x12, 0x34, 0x56}},
      {"8-bit high index", 8, 200, {0xFE, 0x01, 0x80}},
      {"16-bit full intensity stays white", 16, 0x7FFF, {255, 255, 255}},
      {"16-bit red only", 16, 0x7C00, {255, 0, 0}},
      {"16-bit green only", 16, 0x03E0, {0, 255, 0}},
      {"16-bit blue 1 widens to 8", 16, 0x0001, {0, 0, 8}},
      {"16-bit 16 widens to 132", 16, 16 << 10 | 16 << 5 | 16, {132, 132, 132}},
      {"16-bit top bit is not colour", 16, 0x8000, {0, 0, 0}},
      {"24-bit is 00RRGGBB", 24, 0x00123456, {0x12, 0x34, 0x56}},
      {"24-bit top byte is not colour", 24, 0xFF000000, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Surface s;
    s.Allocate(3, 2, c.depth);
    PutRaw(s, 2, 1, c.raw);
    Rgb got = s.PixelRgb(2, 1);
    EXPECT_EQ(got.r, c.want.r);
    EXPECT_EQ(got.g, c.want.g);
    EXPECT_EQ(got.b, c.want.b);
    // The pixel to the left must still be cleared, which catches a write that is misplaced or too
    // wide.
    Rgb neighbour = s.PixelRgb(1, 1);
    Rgb zero = c.depth == 8 ? display::HardwarePalette[0] : Rgb{0, 0, 0};
    EXPECT_TRUE(neighbour.r == zero.r && neighbour.g == zero.g && neighbour.b == zero.b)
        << "the write reached the wrong pixel";
  }
}

TEST(Surface, PackingAPixelsColourGivesThePixelBack) {
  // The loop stops below 0x8000 because bit 15 holds no colour and could not survive the round
  // trip.
  for (uint32_t pixel = 0; pixel < 0x8000; ++pixel) {
    Rgb c = display::Unpack555(pixel);
    ASSERT_EQ(display::Pack555(c.r, c.g, c.b), pixel);
    ASSERT_EQ(display::Pack555(display::Pack888(c.r, c.g, c.b)), pixel);
  }
  for (uint32_t pixel : {0x000000u, 0x123456u, 0xFFFFFFu, 0x80FF01u}) {
    Rgb c = display::Unpack888(pixel);
    EXPECT_EQ(display::Pack888(c.r, c.g, c.b), pixel);
  }
  // Packing keeps the high five bits of each channel.
  EXPECT_EQ(display::Pack555(0x07, 0xF8, 0x0F), 0x03E1u);
}

TEST(Surface, PixelsOutsideAreBlack) {
  Surface s = PatternSurface(4, 3, 24);
  // Each point lies just past one edge: left, top, right (x equals the width), bottom (y equals
  // the height).
  for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 3}}) {
    Rgb c = s.PixelRgb(x, y);
    EXPECT_TRUE(c.r == 0 && c.g == 0 && c.b == 0) << x << "," << y;
  }
}

TEST(Rect, IntersectOfDisjointRectsIsEmpty) {
  // Right and bottom are exclusive, so rectangles that merely touch at x = 4 share nothing.
  EXPECT_TRUE(display::Intersect({0, 0, 4, 4}, {4, 0, 8, 4}).Empty());
  display::Rect r = display::Intersect({0, 0, 4, 4}, {2, -3, 9, 3});
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 4);
  EXPECT_EQ(r.bottom, 3);
}

} // namespace
