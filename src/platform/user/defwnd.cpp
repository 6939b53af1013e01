// What a window does with the messages its procedure passes on.
#include "user/user.h"

#include <algorithm>
#include <cstring>

using namespace user;

namespace {

// Supplies the default answer to messages that a window procedure hands on. Text, font and
// background messages work on the Window record, while closing, activation, menu keys and the
// wheel turn into calls on other windows or on the menu. An unknown handle or message gives 0.
void EraseBackground(Window *w, HDC dc) {
  HBRUSH brush = w->windowClass ? w->windowClass->background : 0;
  if (!brush)
    return;
  Rect c = ClientRect(w);
  RECT r{0, 0, (int16_t)c.right, (int16_t)c.bottom};
  FillRect(dc, &r, brush);
  gdi::DC *record = gdi::GetDC(dc);
  // The fill may have covered the children too, so those under the painted area are repainted.
  // Without a paint clip that is the whole client area.
  RepaintChildrenUnder(w, record && record->hasPaintClip ? record->paintClip : c);
}

LRESULT SetText(Window *w, LPARAM lParam) {
  const char *text = static_cast<const char *>(ParamToPointer(lParam));
  w->text = text ? text : "";
  if (IsTopLevel(w) && Backend())
    Backend()->SetTitle(w->backendId, w->text);
  return TRUE;
}

LRESULT GetText(Window *w, WPARAM size, LPARAM lParam) {
  char *buffer = static_cast<char *>(ParamToPointer(lParam));
  if (!buffer || size == 0)
    return 0;
  // size counts the closing null: a text of 10 characters with size 5 copies 4 and returns 4.
  size_t n = std::min<size_t>(w->text.size(), size - 1);
  memcpy(buffer, w->text.data(), n);
  buffer[n] = 0;
  return (LRESULT)n;
}

// The wheel a child does not take goes on to its parent, the point made
// the parent's.
LRESULT PassWheelOn(Window *w, WPARAM wParam, LPARAM lParam) {
  Window *parent = GetWindow(w->parent);
  if (!parent || IsTopLevel(w))
    return 0;
  // Goes through surface coordinates: x = 10 in a child whose left edge is at 50, in a parent at
  // 20, becomes 40.
  Rect own = ClientRectOnSurface(w), theirs = ClientRectOnSurface(parent);
  int x = (int16_t)LOWORD(lParam) + own.left - theirs.left;
  int y = (int16_t)HIWORD(lParam) + own.top - theirs.top;
  return SendMessage(parent->handle, WM_MOUSEWHEEL, wParam, MAKELPARAM((int16_t)x, (int16_t)y));
}

} // namespace

void user::FocusChanged(Window *w, ControlState *state, UINT message) {
  // Any message but WM_SETFOCUS counts as losing the focus, so callers should pass only the two
  // focus messages.
  state->focused = message == WM_SETFOCUS;
  InvalidateRect(w->handle, nullptr, FALSE);
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = GetWindow(window);
  if (!w)
    return 0;
  switch (message) {
  case WM_CLOSE:
    // A window that wants to ask before it closes has to handle WM_CLOSE itself and not pass it
    // on.
    DestroyWindow(window);
    return 0;
  case WM_NCACTIVATE:
    return TRUE;
  case WM_ACTIVATE:
    if (wParam != WA_INACTIVE && IsTopLevel(w))
      RestoreFocus(w);
    return 0;
  case WM_ERASEBKGND:
    EraseBackground(w, wParam);
    return 1;
  case WM_PAINT: {
    PAINTSTRUCT ps;
    BeginPaint(window, &ps);
    EndPaint(window, &ps);
    return 0;
  }
  case WM_SETTEXT:
    return SetText(w, lParam);
  case WM_GETTEXT:
    return GetText(w, wParam, lParam);
  case WM_GETTEXTLENGTH:
    return (LRESULT)w->text.size();
  case WM_SETFONT:
    w->font = wParam;
    if (lParam)
      InvalidateRect(window, nullptr, TRUE);
    return 0;
  case WM_GETFONT:
    return w->font;
  case WM_SYSKEYDOWN:
    if (wParam == VK_F4 && IsTopLevel(w)) {
      // Posted and not sent, so the window closes from the message loop and not in the middle of
      // this key.
      PostMessage(window, WM_CLOSE, 0, 0);
      return 0;
    }
    return 0;
  case WM_SYSKEYUP: {
    Window *top = TopLevelOf(w);
    bool altAlone = wParam == VK_MENU && (lParam & (1L << 28));
    if (top && top->menu && (altAlone || wParam == VK_F10))
      TrackMenu(top, -1, false);
    return 0;
  }
  case WM_SYSCHAR: {
    Window *top = TopLevelOf(w);
    if (top && top->menu)
      OpenPopupByMnemonic(top, (char)wParam);
    return 0;
  }
  case WM_MOUSEWHEEL:
    return PassWheelOn(w, wParam, lParam);
  case WM_NCLBUTTONDOWN: {
    int index = -1;
    if (wParam == HTMENU && MenuBarHit(w, (int16_t)LOWORD(lParam), (int16_t)HIWORD(lParam), &index))
      TrackMenu(w, index, true);
    return 0;
  }
  }
  return 0;
}
