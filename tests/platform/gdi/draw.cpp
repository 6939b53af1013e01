/*
 * Checks which pixels filling, rectangle, line and pixel calls leave in a bitmap, at 8, 16 and 24
 * bits. Stored turns a colour into the pixel value expected at the running depth, and RawPixel
 * reads the surface memory for comparison. The tests of figures flood the bitmap with a marker
 * value, draw, then compare every cell, so a stray write outside shows up as surely as a gap
 * inside.
 */
#include "gdi_test.h"

namespace {

// A colour as the display stores it: 0x00RRGGBB at 24 bits, 0RRRRRGGGGGBBBBB
// at 16, and at 8 bits the hardware slot of the static colour named.
uint32_t Stored(int depth, COLORREF color, int slot8) {
  uint32_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  if (depth == 24)
    return r << 16 | g << 8 | b;
  // Five bits of each channel survive: RGB(192, 192, 192) gives 24 three times, 24 << 10 | 24 << 5
  // | 24 = 0x6318.
  if (depth == 16)
    return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
  return (uint32_t)slot8;
}

class Draw : public GdiDepthTest {};

struct FillCase {
  const char *name;
  // A function rather than a handle, because the table is set up before any test runs; each test
  // run calls it to get a brush from the platform it has just started.
  HBRUSH (*brush)();
  COLORREF color;
  int slot8;
};

// The COLOR_x + 1 rows create no object: Win32 lets a system colour index plus one stand for a
// brush, the one keeping index 0 apart from a null handle.
const FillCase FillCases[] = {
    {"white stock brush", [] { return (HBRUSH)GetStockObject(WHITE_BRUSH); }, RGB(255, 255, 255),
     255},
    {"light grey stock brush", [] { return (HBRUSH)GetStockObject(LTGRAY_BRUSH); },
     RGB(192, 192, 192), 7},
    {"grey stock brush", [] { return (HBRUSH)GetStockObject(GRAY_BRUSH); }, RGB(128, 128, 128),
     248},
    {"black stock brush", [] { return (HBRUSH)GetStockObject(BLACK_BRUSH); }, RGB(0, 0, 0), 0},
    {"solid red brush", [] { return CreateSolidBrush(RGB(255, 0, 0)); }, RGB(255, 0, 0), 249},
    {"solid dark blue brush", [] { return CreateSolidBrush(RGB(0, 0, 128)); }, RGB(0, 0, 128), 4},
    {"COLOR_WINDOW + 1 as a class background", [] { return (HBRUSH)(COLOR_WINDOW + 1); },
     RGB(255, 255, 255), 255},
    {"COLOR_BTNSHADOW + 1", [] { return (HBRUSH)(COLOR_BTNSHADOW + 1); }, RGB(128, 128, 128), 248},
    {"COLOR_HIGHLIGHT + 1", [] { return (HBRUSH)(COLOR_HIGHLIGHT + 1); }, RGB(0, 0, 128), 4},
};

TEST_P(Draw, FillRectStoresTheExactPixelInsideAndNothingOutside) {
  for (const FillCase &row : FillCases) {
    SCOPED_TRACE(row.name);
    MemoryDC m = MakeMemoryDC(6, 4);
    // The marker fits in a byte, so it reads back the same at each depth, and it equals none of
    // the pixel values the table expects.
    FillRaw(m.bitmap, 0x5A);
    RECT r{1, 1, 4, 3};
    EXPECT_NE(FillRect(m.dc, &r, row.brush()), 0);
    uint32_t want = Stored(GetParam(), row.color, row.slot8);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        // The right and bottom edges are exclusive: {1, 1, 4, 3} covers columns 1 to 3 and rows 1
        // to 2, six pixels.
        bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
        ASSERT_EQ(RawPixel(m.bitmap, x, y), inside ? want : 0x5Au) << x << "," << y;
      }
  }
}

TEST_P(Draw, FillsAreClippedToTheBitmapAndCountAsWrites) {
  MemoryDC m = MakeMemoryDC(5, 3);
  display::Surface &s = gdi::GetBitmap(m.bitmap)->surface;
  uint64_t before = s.writes;
  RECT all{-100, -100, 100, 100};
  ASSERT_NE(FillRect(m.dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH)), 0);
  EXPECT_EQ(RawPixel(m.bitmap, 0, 0), Stored(GetParam(), RGB(255, 255, 255), 255));
  EXPECT_EQ(RawPixel(m.bitmap, 4, 2), Stored(GetParam(), RGB(255, 255, 255), 255));
  EXPECT_GT(s.writes, before);
  before = s.writes;
  RECT outside{10, 10, 20, 20};
  FillRect(m.dc, &outside, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(s.writes, before) << "a fill that touched nothing counted as a write";
  // Right is less than left here. Swapping the two would give {2, 1, 3, 2}, which is just the
  // pixel (2, 1) read below, so it must still be white from the first fill.
  RECT empty{3, 1, 2, 2};
  FillRect(m.dc, &empty, (HBRUSH)GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(RawPixel(m.bitmap, 2, 1), Stored(GetParam(), RGB(255, 255, 255), 255));
}

// The cells a drawing call should have painted, as rows of '#' (pen), 'o'
// (brush) and '.' (untouched) over a small bitmap.
void ExpectPicture(HBITMAP bitmap, const std::vector<std::string> &rows, uint32_t pen,
                   uint32_t brush, uint32_t untouched) {
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) {
      char c = rows[y][x];
      uint32_t want = c == '#' ? pen : c == 'o' ? brush : untouched;
      // ASSERT_EQ in a helper leaves only the helper at the first wrong cell; the calling test
      // goes on.
      ASSERT_EQ(RawPixel(bitmap, (int)x, (int)y), want) << "at " << x << "," << y;
    }
}

TEST_P(Draw, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  int d = GetParam();
  uint32_t black = Stored(d, 0, 0), grey = Stored(d, RGB(192, 192, 192), 7);
  MemoryDC m = MakeMemoryDC(7, 5);
  FillRaw(m.bitmap, 0x11);
  // The pen is the stock black one a new DC starts with. The corners (1, 0) and (6, 4) exclude the
  // far edges, so the outline runs over columns 1 to 5 and rows 0 to 3, around a 3 x 2 interior.
  SelectObject(m.dc, GetStockObject(LTGRAY_BRUSH));
  ASSERT_TRUE(Rectangle(m.dc, 1, 0, 6, 4));
  ExpectPicture(m.bitmap, {".#####.", ".#ooo#.", ".#ooo#.", ".#####.", "......."}, black, grey,
                0x11);
  // Without an outline the figure ends one pixel short on the right and below.
  FillRaw(m.bitmap, 0x11);
  SelectObject(m.dc, GetStockObject(NULL_PEN));
  ASSERT_TRUE(Rectangle(m.dc, 1, 0, 6, 4));
  ExpectPicture(m.bitmap, {".oooo..", ".oooo..", ".oooo..", ".......", "......."}, black, grey,
                0x11);
}

TEST_P(Draw, LinesLeaveOutTheirLastPoint) {
  int d = GetParam();
  uint32_t black = Stored(d, 0, 0);
  MemoryDC m = MakeMemoryDC(6, 5);
  FillRaw(m.bitmap, 0x11);
  // Each line gets its own MoveTo, since LineTo starts at the current position and would otherwise
  // join on to the line before.
  MoveTo(m.dc, 1, 0);
  LineTo(m.dc, 5, 0); // rightwards
  MoveTo(m.dc, 5, 4);
  LineTo(m.dc, 5, 1); // upwards
  MoveTo(m.dc, 3, 4);
  LineTo(m.dc, 0, 4); // leftwards
  MoveTo(m.dc, 0, 1);
  // Paints (0, 1), (1, 2) and (2, 3) and leaves out (3, 4), which is black only because the
  // leftward line started there.
  LineTo(m.dc, 3, 4); // diagonal
  ExpectPicture(m.bitmap, {".####.", "#.....", ".#...#", "..#..#", ".###.#"}, black, 0, 0x11);
}

TEST_P(Draw, SetPixelReportsTheColourStoredAndGetPixelReadsIt) {
  int d = GetParam();
  struct Case {
    const char *name;
    COLORREF asked;
    // What each depth gives back for the colour asked. For RGB(10, 200, 30) at 16 bits the
    // channels shrink to 1, 25 and 3 and widen to 8, 206 and 24; 25 becomes 25 << 3 | 25 >> 2 =
    // 206. At 8 bits the answer is the nearest static colour, pure green.
    COLORREF stored8, stored16, stored24;
  } cases[] = {
      {"a static colour is exact everywhere", RGB(255, 0, 0), RGB(255, 0, 0), RGB(255, 0, 0),
       RGB(255, 0, 0)},
      {"white widens to white at 16 bits", RGB(255, 255, 255), RGB(255, 255, 255),
       RGB(255, 255, 255), RGB(255, 255, 255)},
      {"an odd colour", RGB(10, 200, 30), RGB(0, 255, 0), RGB(8, 206, 24), RGB(10, 200, 30)},
  };
  MemoryDC m = MakeMemoryDC(3, 3);
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    COLORREF want = d == 8 ? row.stored8 : d == 16 ? row.stored16 : row.stored24;
    EXPECT_EQ(SetPixel(m.dc, 1, 2, row.asked), want);
    EXPECT_EQ(GetPixel(m.dc, 1, 2), want);
  }
  // Column 3 is the first one past a bitmap 3 wide. The value is Win32's CLR_INVALID, which no
  // 0x00BBGGRR colour can equal.
  EXPECT_EQ(GetPixel(m.dc, 3, 0), 0xFFFFFFFFu) << "outside the bitmap";
  EXPECT_EQ(SetPixel(m.dc, -1, 0, RGB(1, 2, 3)), 0xFFFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(AllDepths, Draw, ::testing::Values(8, 16, 24), DepthName);

} // namespace
