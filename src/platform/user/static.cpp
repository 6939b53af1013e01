// The STATIC class: left, centred and right text, and icons, on the
// dialog's grey.
#include "user/user.h"

namespace user {

namespace {

LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = GetWindow(window);
  if (!w)
    return 0;
  switch (message) {
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    Rect c = ClientRect(w);
    RECT r{0, 0, (int16_t)c.right, (int16_t)c.bottom};
    gdi::FillRectColor(dc, r, GetSysColor(COLOR_BTNFACE));
    DWORD kind = w->style & 0x0F;
    if (kind == SS_ICON) {
      HICON icon = LoadIcon(w->windowClass->instance, w->text.c_str());
      if (icon)
        DrawIcon(dc, 0, 0, icon);
    } else {
      SelectObject(dc, w->font ? w->font : gdi::SystemFont());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      UINT align = kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT;
      DrawText(dc, w->text.c_str(), -1, &r, align);
    }
    EndPaint(window, &ps);
    return 0;
  }
  case WM_ERASEBKGND:
    return 1;
  case WM_SETTEXT: {
    LRESULT result = DefWindowProc(window, message, wParam, lParam);
    InvalidateRect(window, nullptr, FALSE);
    return result;
  }
  }
  return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

void RegisterStaticClass() {
  RegisterBuiltinClass("STATIC", StaticWndProc, 0);
}

} // namespace user
