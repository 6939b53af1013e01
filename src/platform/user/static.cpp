// The STATIC class: left, centred and right text, broken between words to
// fit its rectangle and clipped to it, and icons from the module that made
// the control, shown at the system icon size, on the dialog's grey.
#include "user/icon.h"
#include "user/user.h"

#include <cctype>

namespace user {

namespace {

struct StaticState : ControlState {
  HICON icon = 0;
  bool iconLoaded = false;
};

bool IsIcon(const Window *w) {
  return (w->style & 0x0F) == SS_ICON;
}

// A template names an icon by its number ("105") or by its name.
std::string IconResourceName(const std::string &text) {
  bool number = !text.empty();
  for (char c : text)
    number = number && isdigit((unsigned char)c);
  return number ? "#" + text : text;
}

HICON IconOf(Window *w) {
  StaticState *s = ControlStateOf<StaticState>(w);
  if (!s->iconLoaded) {
    s->icon = LoadIcon(w->instance, IconResourceName(w->text).c_str());
    s->iconLoaded = true;
  }
  return s->icon;
}

void ForgetIcon(Window *w) {
  StaticState *s = ControlStateOf<StaticState>(w);
  if (s->icon)
    DestroyIcon(s->icon);
  s->icon = 0;
  s->iconLoaded = false;
}

void Paint(Window *w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  Rect c = ClientRect(w);
  RECT r{0, 0, (int16_t)c.right, (int16_t)c.bottom};
  gdi::FillRectColor(dc, r, GetSysColor(COLOR_BTNFACE));
  DWORD kind = w->style & 0x0F;
  if (kind == SS_ICON) {
    if (HICON icon = IconOf(w))
      DrawIcon(dc, 0, 0, icon);
  } else {
    SelectObject(dc, w->font ? w->font : gdi::SystemFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    UINT align = kind == SS_CENTER ? DT_CENTER : kind == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    UINT prefix = (w->style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    DrawText(dc, w->text.c_str(), -1, &r, align | prefix | DT_WORDBREAK);
  }
  EndPaint(w->handle, &ps);
}

LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = GetWindow(window);
  if (!w)
    return 0;
  switch (message) {
  case WM_CREATE:
    // An icon control takes the icon's size, whatever the template says.
    if (IsIcon(w))
      SetWindowPos(window, 0, 0, 0, SystemIconSize, SystemIconSize, SWP_NOMOVE | SWP_NOZORDER);
    return 0;
  case WM_PAINT:
    Paint(w);
    return 0;
  case WM_ERASEBKGND:
    return 1;
  case WM_SETTEXT: {
    LRESULT result = DefWindowProc(window, message, wParam, lParam);
    if (Window *again = GetWindow(window); again && IsIcon(again))
      ForgetIcon(again);
    InvalidateRect(window, nullptr, FALSE);
    return result;
  }
  case WM_DESTROY:
    ForgetIcon(w);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

void RegisterStaticClass() {
  RegisterBuiltinClass("STATIC", StaticWndProc, 0);
}

} // namespace user
