// Helpers of the GDI tests: the platform at a chosen depth, memory DCs with a
// bitmap of a given size, and raw pixels of a bitmap.
#pragma once

#include "gdi/internal.h"
#include "test_support.h"

// The platform at the depth of the test's parameter.
class GdiDepthTest : public PlatformTest, public ::testing::WithParamInterface<int> {
protected:
  int Depth() const override { return GetParam(); }
};

inline std::string DepthName(const ::testing::TestParamInfo<int> &info) {
  return "Depth" + std::to_string(info.param);
}

// A memory DC holding a fresh width x height bitmap (all pixels 0).
struct MemoryDC {
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HBITMAP original = 0;
};

inline MemoryDC MakeMemoryDC(int width, int height) {
  MemoryDC m;
  m.dc = CreateCompatibleDC(0);
  m.bitmap = CreateCompatibleBitmap(m.dc, width, height);
  m.original = SelectObject(m.dc, m.bitmap);
  return m;
}

inline uint32_t RawPixel(HBITMAP bitmap, int x, int y) {
  display::Surface &s = gdi::GetBitmap(bitmap)->surface;
  return gdi::OpsFor(s.depth).get(s.Row(y), x);
}

inline void FillRaw(HBITMAP bitmap, uint32_t pixel) {
  display::Surface &s = gdi::GetBitmap(bitmap)->surface;
  for (int y = 0; y < s.height; ++y)
    gdi::OpsFor(s.depth).fillSpan(s.Row(y), 0, s.width, pixel);
}

// A visible top-level window of a plain class, for the window DC tests.
inline HWND MakeWindow(DWORD style, int width, int height, HWND parent = 0, int x = 0, int y = 0) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = COLOR_WINDOW + 1;
  wc.lpszClassName = "GdiTestWindow";
  RegisterClass(&wc); // fails harmlessly once the class is there
  return CreateWindow("GdiTestWindow", "", style | WS_VISIBLE, x, y, width, height, parent, 0, 0,
                      nullptr);
}
