/*
 * Checks device contexts: the capabilities they report, the state they remember, how each kind is
 * given back, and where drawing through them may land. The tests act through GDI calls and judge
 * by return values, by whether gdi::GetDC still finds the handle, or by reading pixels back one at
 * a time. Order matters in the state and release tests, since each expectation depends on the
 * calls before it.
 */
#include "gdi_test.h"
#include "user/user.h"

namespace {

class Caps : public GdiDepthTest {};

TEST_P(Caps, GetDeviceCapsDescribesTheDisplay) {
  int depth = GetParam();
  HDC dc = CreateCompatibleDC(0);
  bool indexed = depth == 8;
  struct Case {
    const char *name;
    int index, want;
  } cases[] = {
      {"BITSPIXEL", BITSPIXEL, depth},
      {"PLANES", PLANES, 1},
      {"SIZEPALETTE", SIZEPALETTE, indexed ? 256 : 0},
      {"NUMRESERVED", NUMRESERVED, indexed ? 20 : 0},
      {"RC_PALETTE of RASTERCAPS", RASTERCAPS, indexed ? RC_PALETTE : 0},
  };
  for (const Case &row : cases) {
    int got = GetDeviceCaps(dc, row.index);
    // RASTERCAPS is a set of bits; only the palette bit depends on the depth here, so the others
    // are masked off.
    if (row.index == RASTERCAPS)
      got &= RC_PALETTE;
    EXPECT_EQ(got, row.want) << row.name;
  }
  EXPECT_GT(GetDeviceCaps(dc, HORZRES), 0);
  EXPECT_EQ(GetDeviceCaps(0, BITSPIXEL), 0) << "no DC";
}

INSTANTIATE_TEST_SUITE_P(AllDepths, Caps, ::testing::Values(8, 16, 24), DepthName);

TEST_F(PlatformTest, TextColoursAndModeReturnWhatWasSetBefore) {
  HDC dc = CreateCompatibleDC(0);
  // A new DC starts with black text on an opaque white background. Each later expectation is the
  // value passed by the last successful call.
  EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
  EXPECT_EQ(SetBkColor(dc, RGB(7, 8, 9)), RGB(255, 255, 255));
  EXPECT_EQ(SetBkColor(dc, 0), RGB(7, 8, 9));
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(dc, 7), 0) << "no such mode";
  // Getting TRANSPARENT back shows that the refused mode 7 left the old mode in place.
  EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
  DeleteDC(dc);
  // Failure cannot be 0 for a colour, since 0 is black, so it is 0xFFFFFFFF; for a mode, 0 is free
  // to mean failure.
  EXPECT_EQ(SetTextColor(dc, 0), 0xFFFFFFFFu) << "a deleted DC";
  EXPECT_EQ(SetBkMode(dc, OPAQUE), 0);
}

TEST_F(PlatformTest, WindowAndMemoryDCsGoBackTheirOwnWay) {
  HDC window = gdi::CreateWindowDC(0);
  HDC memory = CreateCompatibleDC(window);
  ASSERT_NE(memory, 0) << "a DC of the screen serves as the model";
  // Each wrong release must leave its DC alive, because the right one is tried on the same handle
  // afterwards.
  EXPECT_FALSE(DeleteDC(window)) << "window DCs go back through ReleaseDC";
  gdi::FreeWindowDC(memory);
  EXPECT_NE(gdi::GetDC(memory), nullptr) << "FreeWindowDC left the memory DC alone";
  gdi::FreeWindowDC(window);
  EXPECT_EQ(gdi::GetDC(window), nullptr);
  EXPECT_TRUE(DeleteDC(memory));
  EXPECT_EQ(gdi::GetDC(memory), nullptr);
}

TEST_F(PlatformTest, APaintClipLimitsTheTarget) {
  MemoryDC m = MakeMemoryDC(8, 6);
  gdi::DrawTarget target;
  ASSERT_TRUE(gdi::ResolveTarget(m.dc, &target));
  ASSERT_EQ(target.clip.rects.size(), 1u);
  EXPECT_EQ(target.clip.rects[0].right, 8);
  EXPECT_EQ(target.clip.rects[0].bottom, 6);
  gdi::DC *record = gdi::GetDC(m.dc);
  // The right edge 20 lies beyond the 8-pixel surface, so the clip has to be cut to both. Columns
  // 2 to 7 of rows 1 and 2 turn white, 12 pixels in all.
  record->paintClip = {2, 1, 20, 3};
  record->hasPaintClip = true;
  RECT all{0, 0, 8, 6};
  FillRect(m.dc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(GetPixel(m.dc, x, y) == RGB(255, 255, 255), x >= 2 && y >= 1 && y < 3)
          << x << "," << y;
}

} // namespace

namespace {

// Drawing through a window DC lands in the client area of the window's
// surface, at the client origin, and around WS_CLIPCHILDREN children.
TEST_F(PlatformTest, WindowDCDrawsIntoTheClientAreaAroundChildren) {
  HWND main = MakeWindow(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 200, 150);
  HWND child = MakeWindow(WS_CHILD, 20, 10, main, 30, 40);
  ASSERT_NE(child, 0);
  user::Window *w = user::GetWindow(main);
  gdi::Rect client = user::ClientRectOnSurface(w),
            inner = user::ClientRectOnSurface(user::GetWindow(child));
  HDC dc = GetDC(main);
  // Larger than the window on every side, so only the DC's own clipping can keep the fill inside
  // the client area.
  RECT all{-50, -50, 1000, 1000};
  ASSERT_NE(FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH)), 0);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  ASSERT_NE(FillRect(dc, &all, red), 0);
  ReleaseDC(main, dc);
  DeleteObject(red);
  const display::Surface &s = w->surface;
  uint32_t redPixel = gdi::PixelOfRgb(24, 255, 0, 0);
  int redCount = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      bool inClient = x >= client.left && x < client.right && y >= client.top && y < client.bottom;
      bool inChild = x >= inner.left && x < inner.right && y >= inner.top && y < inner.bottom;
      bool isRed = gdi::OpsFor(24).get(s.Row(y), x) == redPixel;
      // Comparing the two conditions catches red that leaked out as well as client pixels that
      // were missed.
      ASSERT_EQ(isRed, inClient && !inChild) << x << "," << y;
      redCount += isRed;
    }
  // Subtracting the child's full 20 * 10 pixels also proves that it lies wholly inside the client
  // area; a child cut off at the edge would leave more red.
  EXPECT_EQ(redCount, client.Width() * client.Height() - 20 * 10);
  EXPECT_EQ(inner.left - client.left, 30) << "the child sits at its place in the client area";
}

} // namespace
