// Host input to messages: keys to the focus window, the mouse and the wheel
// to the window under the pointer (or the capture), double clicks for
// CS_DBLCLKS classes, files dropped to a window that accepts them, the
// close box, resizes and exposure.
#include "host/host.h"
#include "kernel/handles.h"
#include "user/user.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace user {

namespace {

// Turns one host event at a time into posted window messages. HandleInputEvent offers the event to
// an open menu first, then sends it by type to the key, text or mouse handler, or acts on the
// top-level window directly. The handlers share the held modifiers and buttons, the capture window
// and the last click, and they update the held state before they look for a target. Window handles
// kept between events are looked up again with GetWindow before use, because the window may be
// gone by then.
int HeldModifiers = 0;
int HeldButtons = 0; // MK_LBUTTON, MK_RBUTTON, MK_MBUTTON
HWND CaptureWindow = 0;
bool AltAlone = false;

// The usual double-click time and distance of the period.
constexpr uint32_t DoubleClickTime = 500;
constexpr int DoubleClickDistance = 2;
uint32_t LastClickTime = 0;
HWND LastClickWindow = 0;
int LastClickX = -1000, LastClickY = -1000;
bool LastClickValid = false;
// The window the pointer was last over: moving into another shows that
// one's class cursor (the arrow for the built-in controls, which name
// none), as the period's DefWindowProc did.
HWND PointerWindow = 0;

Window *TopLevelById(int backendId) {
  Window *found = nullptr;
  for (HWND h : kernel::HandlesOf(kernel::HandleKind::Window))
    if (Window *w = GetWindow(h); w && IsTopLevel(w) && w->backendId == backendId)
      found = w;
  return found;
}

WPARAM MouseKeyState() {
  WPARAM state = (WPARAM)HeldButtons;
  if (HeldModifiers & display::ModShift)
    state |= MK_SHIFT;
  if (HeldModifiers & display::ModControl)
    state |= MK_CONTROL;
  return state;
}

// Any button other than 1 and 2 counts as the middle one.
int ButtonBit(int button) {
  switch (button) {
  case 1:
    return MK_LBUTTON;
  case 2:
    return MK_RBUTTON;
  default:
    return MK_MBUTTON;
  }
}

HWND KeyTarget() {
  HWND focus = GetFocus();
  if (focus)
    return focus;
  return GetActiveWindow();
}

// Keys and mouse stop at a disabled top-level window (the owner of a modal
// dialog), as they did on the period's system.
bool AcceptsInput(Window *top) {
  return top && top->enabled;
}

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  PostMessage(hwnd, message, wParam, lParam);
}

void HandleKey(const display::InputEvent &e, bool down) {
  // Recorded before any early return, so GetKeyState stays right even when no window takes the
  // key.
  HeldModifiers = e.modifiers;
  HWND target = KeyTarget();
  Window *w = GetWindow(target);
  if (!w || !AcceptsInput(TopLevelOf(w)))
    return;
  bool alt = (e.modifiers & display::ModAlt) || e.vk == VK_MENU;
  // Pressing Alt starts the mark and any other key, down or up, ends it: Alt, F, Alt released is a
  // shortcut, not a lone Alt.
  if (down)
    AltAlone = e.vk == VK_MENU;
  else if (e.vk != VK_MENU)
    AltAlone = false;
  // Bit 0 is a repeat count of 1, bit 29 says Alt is held, and bits 30 and 31 together mark a
  // release.
  LPARAM lParam = 1 | (alt ? (1L << 29) : 0) | (down ? 0 : (int32_t)0xC0000000);
  bool system = alt || e.vk == VK_F10;
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  if (!down && e.vk == VK_MENU && AltAlone)
    lParam |= 1L << 28; // our mark: Alt went down and up with nothing between
  Post(target, message, (WPARAM)e.vk, lParam);
}

void HandleText(const display::InputEvent &e) {
  // Plain ASCII characters come from the keys through TranslateMessage.
  bool ascii = true;
  for (unsigned char c : e.text)
    if (c >= 0x80)
      ascii = false;
  if (ascii)
    return;
  HWND target = KeyTarget();
  Window *w = GetWindow(target);
  if (!w || !AcceptsInput(TopLevelOf(w)))
    return;
  // One non-ASCII byte makes the whole text go this way, its ASCII bytes included, one WM_CHAR a
  // byte.
  for (unsigned char c : e.text)
    Post(target, WM_CHAR, c, 1);
}

void ShowClassCursor(HWND target) {
  if (target == PointerWindow)
    return;
  PointerWindow = target;
  Window *w = GetWindow(target);
  if (w && w->windowClass)
    SetCursor(w->windowClass->cursor ? w->windowClass->cursor : LoadCursor(0, IDC_ARROW));
}

// The wheel goes where the pointer is, like a click; what a window does not
// take, DefWindowProc hands to its parent.
void HandleWheel(const display::InputEvent &e) {
  Window *top = TopLevelById(e.window);
  HeldModifiers = e.modifiers;
  if (!top || !AcceptsInput(top) || e.wheel == 0)
    return;
  HWND target = GetWindow(CaptureWindow) ? CaptureWindow : ChildAt(top->handle, e.x, e.y);
  Window *w = GetWindow(target);
  if (!w || !w->enabled)
    return;
  Rect client = ClientRectOnSurface(w);
  int delta = std::max(-32768, std::min(32767, e.wheel));
  Post(target, WM_MOUSEWHEEL, (WPARAM)(int16_t)delta,
       MAKELPARAM((int16_t)(e.x - client.left), (int16_t)(e.y - client.top)));
}

// Files dropped on a window go to it if it accepts them, else to the
// nearest ancestor that does; nobody accepting them, they are dropped.
void HandleDrop(const display::InputEvent &e) {
  Window *top = TopLevelById(e.window);
  if (!top || !AcceptsInput(top) || e.files.empty())
    return;
  Window *w = GetWindow(ChildAt(top->handle, e.x, e.y));
  while (w && !w->acceptsFiles)
    w = GetWindow(w->parent);
  if (!w)
    return;
  HGLOBAL drop = MakeDrop(e.files);
  if (drop)
    Post(w->handle, WM_DROPFILES, drop, 0);
}

void HandleMouse(const display::InputEvent &e) {
  Window *top = TopLevelById(e.window);
  if (e.type == display::InputEvent::MouseDown)
    HeldButtons |= ButtonBit(e.button);
  else if (e.type == display::InputEvent::MouseUp)
    HeldButtons &= ~ButtonBit(e.button);
  HeldModifiers = e.modifiers;
  if (!top || !AcceptsInput(top))
    return;
  HWND target = GetWindow(CaptureWindow) ? CaptureWindow : ChildAt(top->handle, e.x, e.y);
  Window *w = GetWindow(target);
  if (!w)
    return;
  ShowClassCursor(target);
  if (!GetWindow(CaptureWindow) && e.type == display::InputEvent::MouseDown && e.button == 1 &&
      w == top && top->menuBarHeight && e.y < top->menuBarHeight) {
    Post(top->handle, WM_NCLBUTTONDOWN, HTMENU, MAKELPARAM(e.x, e.y));
    return;
  }
  if (!w->enabled)
    return;
  Rect client = ClientRectOnSurface(w);
  int x = e.x - client.left, y = e.y - client.top;
  LPARAM point = MAKELPARAM((int16_t)x, (int16_t)y);
  UINT message = WM_MOUSEMOVE;
  if (e.type == display::InputEvent::MouseDown) {
    if (!IsPopupList(top))
      CloseDropDowns(target); // a click on its own box closes it there
    if (GetActiveWindow() != top->handle)
      ActivateWindow(top->handle, WA_CLICKACTIVE);
    w = GetWindow(target);
    if (!w)
      return;
    message = e.button == 1 ? WM_LBUTTONDOWN : e.button == 2 ? WM_RBUTTONDOWN : 0;
    if (e.button == 1 && (w->windowClass->style & CS_DBLCLKS)) {
      uint32_t now = platform::Now();
      if (LastClickValid && LastClickWindow == target && now - LastClickTime <= DoubleClickTime &&
          std::abs(e.x - LastClickX) <= DoubleClickDistance &&
          std::abs(e.y - LastClickY) <= DoubleClickDistance) {
        message = WM_LBUTTONDBLCLK;
        LastClickValid = false;
      } else {
        LastClickValid = true;
        LastClickTime = now;
        LastClickWindow = target;
        LastClickX = e.x;
        LastClickY = e.y;
      }
    }
  } else if (e.type == display::InputEvent::MouseUp) {
    message = e.button == 1 ? WM_LBUTTONUP : e.button == 2 ? WM_RBUTTONUP : 0;
  }
  if (message)
    Post(target, message, MouseKeyState(), point);
}

void InvalidateTree(Window *w) {
  if (!w)
    return;
  Invalidate(w, nullptr, true);
  for (HWND c : w->children)
    InvalidateTree(GetWindow(c));
}

} // namespace

HGLOBAL MakeDrop(const std::vector<std::string> &files) {
  size_t bytes = 2;
  for (const std::string &file : files)
    bytes += file.size() + 1;
  if (files.size() > 0xFFFF || bytes > 0x100000)
    return 0; // no file manager drops so much; none of it is taken
  HGLOBAL drop = GlobalAlloc(GMEM_MOVEABLE, (DWORD)bytes);
  auto *at = static_cast<uint8_t *>(GlobalLock(drop));
  if (!at) {
    GlobalFree(drop);
    return 0;
  }
  WORD count = (WORD)files.size();
  memcpy(at, &count, sizeof count);
  at += sizeof count;
  for (const std::string &file : files) {
    memcpy(at, file.c_str(), file.size() + 1);
    at += file.size() + 1;
  }
  GlobalUnlock(drop);
  return drop;
}

int Modifiers() {
  return HeldModifiers;
}

// The next left press then counts as a first click, however soon it comes.
void ForgetLastClick() {
  LastClickValid = false;
}

void SetCapture(HWND window) {
  CaptureWindow = window;
}
void ReleaseCapture() {
  CaptureWindow = 0;
}
// A capture window that no longer exists reads as no capture.
HWND GetCapture() {
  return GetWindow(CaptureWindow) ? CaptureWindow : 0;
}

void HandleInputEvent(const display::InputEvent &e) {
  if (MenuTakesInput(e))
    return;
  switch (e.type) {
  case display::InputEvent::KeyDown:
    HandleKey(e, true);
    break;
  case display::InputEvent::KeyUp:
    HandleKey(e, false);
    break;
  case display::InputEvent::Text:
    HandleText(e);
    break;
  case display::InputEvent::MouseMove:
  case display::InputEvent::MouseDown:
  case display::InputEvent::MouseUp:
    HandleMouse(e);
    break;
  case display::InputEvent::Wheel:
    HandleWheel(e);
    break;
  case display::InputEvent::Dropped:
    HandleDrop(e);
    break;
  case display::InputEvent::Close:
    if (Window *top = TopLevelById(e.window); top && top->enabled)
      Post(top->handle, WM_CLOSE, 0, 0);
    break;
  case display::InputEvent::Resized:
    if (Window *top = TopLevelById(e.window))
      SetWindowPos(top->handle, 0, 0, 0, e.width, e.height, SWP_NOZORDER | SWP_NOMOVE);
    break;
  case display::InputEvent::Exposed:
    InvalidateTree(TopLevelById(e.window));
    break;
  case display::InputEvent::Activated:
    HostActivated(TopLevelById(e.window));
    break;
  case display::InputEvent::Deactivated:
  case display::InputEvent::Moved:
    // The window manager took the window away (another program came up) or
    // moved it by its caption: a menu being tracked closes, as a click on
    // the caption or elsewhere did.
    EndMenuMode();
    break;
  case display::InputEvent::None:
    break;
  }
}

void ResetInput() {
  HeldModifiers = HeldButtons = 0;
  CaptureWindow = 0;
  AltAlone = false;
  LastClickValid = false;
  PointerWindow = 0;
  ResetCursor();
}

} // namespace user

HWND SetCapture(HWND window) {
  HWND previous = user::GetCapture();
  user::SetCapture(window);
  return previous;
}

void ReleaseCapture() {
  user::ReleaseCapture();
}

HWND GetCapture() {
  return user::GetCapture();
}

// Knows just Shift, Control and Alt, as of the last event handled here; any other key reads as up.
// The set top bit makes the result negative.
int16_t GetKeyState(int vk) {
  int mods = user::Modifiers();
  bool down = (vk == VK_SHIFT && (mods & display::ModShift)) ||
              (vk == VK_CONTROL && (mods & display::ModControl)) ||
              (vk == VK_MENU && (mods & display::ModAlt));
  return down ? (int16_t)0x8000 : 0;
}
