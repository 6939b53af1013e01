/*
 * Tests copying between device contexts at 8, 16 and 24 bits. Sources are painted with values that
 * encode their position, targets with a sentinel, so each pixel read afterwards tells which source
 * pixel it came from or that it was left alone. Both are written straight into the bitmaps,
 * without the call under test. The cases go from clipping and overlap within one bitmap to refused
 * calls and copies to, from and within a window.
 */
#include "gdi_test.h"

#include <vector>

namespace {

// Differs from the markers of the 4 x 3 and 5 x 4 sources at each depth: in 8 bits those reach 36
// and 53, and this is 60.
constexpr uint32_t Sentinel = 0x3C;

// A pixel value of the depth that tells where it came from.
uint32_t Marker(int depth, int x, int y) {
  // Unique while x stays below 16, and not 0. Pixel 3,2 gives 1 + 3 + 32 = 36, which is 3492 in 16
  // bits and 0x24486C in 24 bits, where the three bytes differ so that swapped channels show. The
  // largest marker here, 70, overflows neither format.
  uint32_t v = (uint32_t)(1 + x + 16 * y);
  return depth == 8 ? v : depth == 16 ? (v * 97) & 0x7FFF : v * 0x010203;
}

void PaintMarkers(HBITMAP bitmap, int depth) {
  display::Surface &s = gdi::GetBitmap(bitmap)->surface;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      gdi::OpsFor(depth).put(s.Row(y), x, Marker(depth, x, y));
}

class Blit : public GdiDepthTest {};

struct Case {
  const char *name;
  int x, y, width, height, srcX, srcY;
};

const Case Cases[] = {
    {"whole source inside", 1, 1, 4, 3, 0, 0},
    {"part of the source", 0, 0, 2, 2, 2, 1},
    {"source off its left and top", 2, 2, 4, 3, -2, -1},
    {"source off its right and bottom", 0, 0, 6, 6, 2, 1},
    {"destination off the left and top", -2, -1, 4, 3, 0, 0},
    {"destination off the right and bottom", 5, 3, 4, 3, 0, 0},
    {"everything outside", 20, 20, 4, 3, 0, 0},
    {"source entirely outside", 0, 0, 4, 3, 10, 0},
    {"zero width", 1, 1, 0, 3, 0, 0},
};

// Source 4 x 3 with markers into a 7 x 5 destination: every destination pixel
// either comes from the source pixel at the same offset, or keeps its value.
TEST_P(Blit, CopiesExactlyTheClippedPart) {
  int depth = GetParam();
  for (const Case &row : Cases) {
    SCOPED_TRACE(row.name);
    MemoryDC src = MakeMemoryDC(4, 3), dst = MakeMemoryDC(7, 5);
    PaintMarkers(src.bitmap, depth);
    FillRaw(dst.bitmap, Sentinel);
    // Success is expected even when nothing is left to copy, as with zero width or a source
    // entirely outside.
    ASSERT_TRUE(
        BitBlt(dst.dc, row.x, row.y, row.width, row.height, src.dc, row.srcX, row.srcY, SRCCOPY));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        // Works back from the target pixel. With the target at 2,2 and the source at -2,-1, pixel
        // 2,2 has no source and keeps its value, while 4,3 gets source pixel 0,0: clipping must
        // move the target's start too.
        int sx = row.srcX + x - row.x, sy = row.srcY + y - row.y;
        // A pixel counts as copied when it is in the requested rectangle and its source exists;
        // the loops supply the target's own bounds.
        bool copied = x - row.x >= 0 && x - row.x < row.width && y - row.y >= 0 &&
                      y - row.y < row.height && sx >= 0 && sx < 4 && sy >= 0 && sy < 3;
        ASSERT_EQ(RawPixel(dst.bitmap, x, y), copied ? Marker(depth, sx, sy) : Sentinel)
            << "at " << x << "," << y;
      }
  }
}

// Scrolling within one bitmap: the source is read before it is overwritten.
TEST_P(Blit, OverlappingCopyWithinOneBitmapReadsTheOriginal) {
  int depth = GetParam();
  // Shifts in opposite directions, as no single copying order suits them all. Moving right by 2
  // from left to right, column 4 would read column 2 after column 0 had been written there.
  const struct {
    const char *name;
    int dx, dy;
  } shifts[] = {{"down right", 1, 1}, {"up left", -1, -1}, {"right", 2, 0}, {"up", 0, -2}};
  for (const auto &shift : shifts) {
    SCOPED_TRACE(shift.name);
    MemoryDC m = MakeMemoryDC(6, 5);
    PaintMarkers(m.bitmap, depth);
    ASSERT_TRUE(BitBlt(m.dc, shift.dx, shift.dy, 6, 5, m.dc, 0, 0, SRCCOPY));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x) {
        int sx = x - shift.dx, sy = y - shift.dy;
        bool copied = sx >= 0 && sx < 6 && sy >= 0 && sy < 5;
        // Pixels whose source falls outside the bitmap keep their own marker.
        ASSERT_EQ(RawPixel(m.bitmap, x, y), Marker(depth, copied ? sx : x, copied ? sy : y))
            << "at " << x << "," << y;
      }
  }
}

TEST_P(Blit, CopyThereAndBackRoundTrips) {
  int depth = GetParam();
  MemoryDC a = MakeMemoryDC(5, 4), b = MakeMemoryDC(5, 4);
  PaintMarkers(a.bitmap, depth);
  ASSERT_TRUE(BitBlt(b.dc, 0, 0, 5, 4, a.dc, 0, 0, SRCCOPY));
  // Wipes the first bitmap, so the markers found at the end must have come back from the second.
  FillRaw(a.bitmap, Sentinel);
  ASSERT_TRUE(BitBlt(a.dc, 0, 0, 5, 4, b.dc, 0, 0, SRCCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x)
      ASSERT_EQ(RawPixel(a.bitmap, x, y), Marker(depth, x, y));
}

// Also covers the Blit test further down, since the tests are gathered when the program starts.
INSTANTIATE_TEST_SUITE_P(AllDepths, Blit, ::testing::Values(8, 16, 24), DepthName);

TEST_F(PlatformTest, BitBltRefusesOtherOperationsAndBadDCs) {
  MemoryDC src = MakeMemoryDC(2, 2), dst = MakeMemoryDC(2, 2);
  FillRaw(src.bitmap, 1);
  FillRaw(dst.bitmap, Sentinel);
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 0x00660046 /* SRCINVERT */));
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 2, 2, src.bitmap, 0, 0, SRCCOPY)) << "a bitmap is no DC";
  EXPECT_FALSE(BitBlt(src.bitmap, 0, 0, 2, 2, src.dc, 0, 0, SRCCOPY));
  // A handle that was a DC and has been deleted must be refused like one of another kind.
  HDC gone = CreateCompatibleDC(0);
  DeleteDC(gone);
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 2, 2, gone, 0, 0, SRCCOPY));
  // The source holds 1, so a refused call that copied anyway would show here.
  EXPECT_EQ(RawPixel(dst.bitmap, 1, 1), Sentinel);
}

} // namespace

namespace {

// The list draws its icons from a memory DC into the main window; the view
// pane scrolls within the window.
TEST_P(Blit, BetweenWindowAndMemoryDCs) {
  int depth = GetParam();
  HWND main = MakeWindow(WS_OVERLAPPEDWINDOW, 160, 120);
  HDC window = GetDC(main);
  MemoryDC icons = MakeMemoryDC(6, 4), back = MakeMemoryDC(6, 4);
  PaintMarkers(icons.bitmap, depth);
  ASSERT_TRUE(BitBlt(window, 10, 20, 6, 4, icons.dc, 0, 0, SRCCOPY));
  // Window to window, overlapping: the block moves right by 3.
  ASSERT_TRUE(BitBlt(window, 13, 20, 6, 4, window, 10, 20, SRCCOPY));
  // Brought into a bitmap because RawPixel reads bitmaps, which also tests copying out of a
  // window.
  ASSERT_TRUE(BitBlt(back.dc, 0, 0, 6, 4, window, 13, 20, SRCCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      ASSERT_EQ(RawPixel(back.bitmap, x, y), Marker(depth, x, y)) << x << "," << y;
  // Where the client area ends, so does the copy.
  RECT client;
  GetClientRect(main, &client);
  // Two of the six columns fit, so the last client column shows source column 1.
  ASSERT_TRUE(BitBlt(window, client.right - 2, 0, 6, 4, icons.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(window, client.right - 1, 0), gdi::ColorOfPixel(depth, Marker(depth, 1, 0)));
  EXPECT_EQ(GetPixel(window, client.right, 0), 0xFFFFFFFFu) << "outside the client area";
  ReleaseDC(main, window);
}

} // namespace
