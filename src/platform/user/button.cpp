// The BUTTON class: push buttons (default or not), automatic and plain check
// boxes and radio buttons, and group boxes, in the 3-D grey of the period.
#include "user/user.h"

#include <algorithm>

namespace user {

namespace {

// Draws and runs the controls of the BUTTON class through one window procedure, which tells the
// kinds apart by the low four bits of the style. Mouse and Space messages move the pushed flag,
// and a completed press ends in Click, which updates an automatic button through BM_SETCHECK and
// then tells the parent. The state hangs on the window and is made on first use. Input does not
// draw: a change invalidates the window and the next WM_PAINT draws from the state.
struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false; // held down under the pointer or by Space
  // Set from button down to button up. It stays true when the pointer slides off, while pushed
  // goes false, so sliding back in presses the button again.
  bool tracking = false;
};

// The cast relies on control holding a ButtonState for each window of this class.
ButtonState *StateOf(Window *w) {
  if (!w->control)
    w->control = new ButtonState;
  return static_cast<ButtonState *>(w->control);
}

// The kind is a number and not a set of flags, so it is compared whole: BS_AUTOCHECKBOX (3)
// contains the bit of BS_DEFPUSHBUTTON (1).
DWORD Kind(const Window *w) {
  return w->style & 0x0F;
}

bool IsPush(const Window *w) {
  DWORD k = Kind(w);
  return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON;
}

bool IsCheck(const Window *w) {
  DWORD k = Kind(w);
  return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX || k == BS_3STATE || k == BS_AUTO3STATE;
}

bool IsRadio(const Window *w) {
  DWORD k = Kind(w);
  return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON;
}

HFONT FontOf(Window *w) {
  return w->font ? w->font : gdi::SystemFont();
}

// The send is synchronous, so the parent may have destroyed the button by the time it returns; the
// callers do not touch w after it.
void Notify(Window *w, WORD code) {
  if (Window *p = GetWindow(w->parent))
    SendMessage(p->handle, WM_COMMAND, (WPARAM)w->id, MAKELPARAM(w->handle, code));
}

// Tiny glyphs as ASCII art: the check mark and the radio dot.
const char *const CheckGlyph[] = {
    "       ", "      x", "     xx", "x   xx ", "xx xx  ", " xxx   ", "  x    ",
};
// One picture for two inks: '.' is the upper left arc and '#' the lower right, each drawn by its
// own DrawGlyph pass.
const char *const RadioRing[] = {
    "   ....   ", " ..    .. ", " .      # ", ".        #", ".        #",
    ".        #", ".        #", " .      # ", " ##    ## ", "   ####   ",
};
const char *const RadioDot[] = {"  ", " xx ", "xxxx", "xxxx", " xx "};

} // namespace

// Cells other than mark are left untouched, so passes can be layered. A row ends at its null, but
// nothing marks the last row, so count must match the array.
void DrawGlyph(HDC dc, int x, int y, const char *const *rows, int count, COLORREF ink, char mark) {
  for (int r = 0; r < count; ++r)
    for (int c = 0; rows[r][c]; ++c)
      if (rows[r][c] == mark)
        SetPixel(dc, x + c, y + r, ink);
}

namespace {

void DrawPush(Window *w, HDC dc, ButtonState *s) {
  Rect c = ClientRect(w);
  RECT r{0, 0, (int16_t)c.right, (int16_t)c.bottom};
  bool isDefault = Kind(w) == BS_DEFPUSHBUTTON;
  gdi::FillRectColor(dc, r, GetSysColor(COLOR_WINDOWFRAME));
  // The face is laid over the frame colour, and what it leaves uncovered is the border. A 60 by 20
  // button has its face from 1,1 to 59,19, or from 2,2 to 58,18 as the default button.
  RECT face{1, 1, (int16_t)(c.right - 1), (int16_t)(c.bottom - 1)};
  if (isDefault)
    face = {2, 2, (int16_t)(c.right - 2), (int16_t)(c.bottom - 2)};
  DrawRaisedEdge(dc, face, s->pushed);
  RECT text = face;
  // Only the left and top edges move in by two, so the centred caption shifts by about one pixel
  // each way.
  if (s->pushed) {
    text.left += 2;
    text.top += 2;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(w->enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  SelectObject(dc, FontOf(w));
  DrawText(dc, w->text.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (s->focused) {
    RECT focus{(int16_t)(face.left + 3), (int16_t)(face.top + 3), (int16_t)(face.right - 3),
               (int16_t)(face.bottom - 3)};
    DrawFocusRect(dc, focus);
  }
}

void DrawCheckOrRadio(Window *w, HDC dc, ButtonState *s) {
  Rect c = ClientRect(w);
  RECT all{0, 0, (int16_t)c.right, (int16_t)c.bottom};
  gdi::FillRectColor(dc, all, GetSysColor(COLOR_BTNFACE));
  int box = 12;
  // Centres the mark: a client height of 20 gives 4. A control shorter than the mark starts at 0
  // and not above its own top.
  int top = std::max(0, (c.bottom - box) / 2);
  if (IsCheck(w)) {
    RECT frame{0, (int16_t)top, (int16_t)box, (int16_t)(top + box)};
    gdi::FillRectColor(dc, frame, GetSysColor(COLOR_WINDOWFRAME));
    RECT inside{1, (int16_t)(top + 1), (int16_t)(box - 1), (int16_t)(top + box - 1)};
    // A held press shows only as a grey inside; the check itself changes on release.
    gdi::FillRectColor(dc, inside, GetSysColor(s->pushed ? COLOR_BTNFACE : COLOR_WINDOW));
    if (s->check)
      DrawGlyph(dc, 2, top + 2, CheckGlyph, 7, GetSysColor(COLOR_WINDOWTEXT), 'x');
  } else {
    // The ring covers columns 1 to 10 of the 12-pixel box and the dot columns 4 to 7, so both
    // share a centre. The dot's first row is blank, which centres it vertically too.
    DrawGlyph(dc, 1, top + 1, RadioRing, 10, GetSysColor(COLOR_BTNSHADOW), '.');
    DrawGlyph(dc, 1, top + 1, RadioRing, 10, GetSysColor(COLOR_WINDOWFRAME), '#');
    if (s->check)
      DrawGlyph(dc, 4, top + 3, RadioDot, 5, GetSysColor(COLOR_WINDOWTEXT), 'x');
  }
  RECT text{(int16_t)(box + 4), 0, (int16_t)c.right, (int16_t)c.bottom};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(w->enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  SelectObject(dc, FontOf(w));
  DrawText(dc, w->text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  if (s->focused) {
    // DT_CALCRECT measures without drawing, so the focus rectangle fits the label and not the
    // whole control. A text 50 wide and 13 high in a height of 20 gives y = 3 and a rectangle from
    // 15,2 to 67,17.
    RECT calc{0, 0, 0, 0};
    DrawText(dc, w->text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    int h = calc.bottom - calc.top;
    int y = std::max(0, (c.bottom - h) / 2);
    RECT focus{(int16_t)(text.left - 1), (int16_t)(y - 1), (int16_t)(text.left + calc.right + 1),
               (int16_t)(y + h + 1)};
    DrawFocusRect(dc, focus);
  }
}

void DrawGroupBox(Window *w, HDC dc) {
  Rect c = ClientRect(w);
  HFONT font = FontOf(w);
  int textHeight = gdi::FontHeight(font);
  // The top line runs through the middle of the caption's height. The highlight strips lie one
  // pixel right of and below the shadow strips, which makes the frame look etched.
  int lineY = textHeight / 2;
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  RECT frames[] = {
      {0, (int16_t)lineY, (int16_t)(c.right - 1), (int16_t)(lineY + 1)},
      {0, (int16_t)lineY, 1, (int16_t)(c.bottom - 1)},
      {(int16_t)(c.right - 2), (int16_t)lineY, (int16_t)(c.right - 1), (int16_t)(c.bottom - 1)},
      {0, (int16_t)(c.bottom - 2), (int16_t)(c.right - 1), (int16_t)(c.bottom - 1)},
  };
  for (const RECT &f : frames)
    gdi::FillRectColor(dc, f, shadow);
  RECT lights[] = {
      {1, (int16_t)(lineY + 1), (int16_t)(c.right - 2), (int16_t)(lineY + 2)},
      {1, (int16_t)(lineY + 1), 2, (int16_t)(c.bottom - 2)},
      {(int16_t)(c.right - 1), (int16_t)lineY, (int16_t)c.right, (int16_t)c.bottom},
      {0, (int16_t)(c.bottom - 1), (int16_t)c.right, (int16_t)c.bottom},
  };
  for (const RECT &f : lights)
    gdi::FillRectColor(dc, f, light);
  if (!w->text.empty()) {
    SelectObject(dc, font);
    RECT calc{0, 0, 0, 0};
    DrawText(dc, w->text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    // This patch wipes out the frame line behind the caption. It starts at 8 and the text at 10,
    // and the 4 extra pixels of width leave two of grey at each end.
    RECT label{8, 0, (int16_t)(8 + calc.right + 4), (int16_t)textHeight};
    gdi::FillRectColor(dc, label, GetSysColor(COLOR_BTNFACE));
    label.left += 2;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawText(dc, w->text.c_str(), -1, &label, DT_LEFT | DT_SINGLELINE);
  }
}

void Paint(Window *w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  ButtonState *s = StateOf(w);
  if (IsPush(w))
    DrawPush(w, dc, s);
  else if (Kind(w) == BS_GROUPBOX)
    DrawGroupBox(w, dc);
  else
    DrawCheckOrRadio(w, dc, s);
  EndPaint(w->handle, &ps);
}

// Automatic radio buttons check themselves and clear the others of their
// group (the run of siblings from a WS_GROUP control to the next).
void CheckInGroup(Window *w) {
  Window *p = GetWindow(w->parent);
  if (!p)
    return;
  // This is the parent's live child list, so the messages sent from the loop below must not create
  // or destroy siblings; BM_SETCHECK only stores and invalidates.
  auto &siblings = p->children;
  auto self = std::find(siblings.begin(), siblings.end(), w->handle);
  if (self == siblings.end())
    return;
  // The button itself is tested first, so one that carries WS_GROUP starts its own group. If no
  // control before it has the style, the group starts at the first sibling.
  auto first = self;
  while (first != siblings.begin()) {
    Window *f = GetWindow(*first);
    if (f && (f->style & WS_GROUP))
      break;
    --first;
  }
  // With A (WS_GROUP), B, C and D (WS_GROUP), a click on C clears A and B, stops at D and then
  // checks C. The start is exempt from the WS_GROUP test, or the run would end at once.
  for (auto it = first; it != siblings.end(); ++it) {
    Window *s = GetWindow(*it);
    if (!s)
      continue;
    if (it != first && (s->style & WS_GROUP))
      break;
    if (s != w && IsRadio(s) && (Kind(s) == BS_AUTORADIOBUTTON))
      SendMessage(s->handle, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  SendMessage(w->handle, BM_SETCHECK, BST_CHECKED, 0);
}

// The check changes before the notification, so a parent that asks for it in its BN_CLICKED
// handler gets the new state. BS_CHECKBOX and BS_RADIOBUTTON are only reported, and the parent
// sets them.
void Click(Window *w) {
  DWORD k = Kind(w);
  if (k == BS_AUTOCHECKBOX)
    SendMessage(w->handle, BM_SETCHECK, StateOf(w)->check ? BST_UNCHECKED : BST_CHECKED, 0);
  else if (k == BS_AUTORADIOBUTTON)
    CheckInGroup(w);
  Notify(w, BN_CLICKED);
}

// Mouse moves call this again and again while tracking, so it repaints only on a real change.
void SetPushed(Window *w, bool pushed) {
  ButtonState *s = StateOf(w);
  if (s->pushed != pushed) {
    s->pushed = pushed;
    InvalidateRect(w->handle, nullptr, FALSE);
  }
}

bool Inside(Window *w, LPARAM lParam) {
  Rect c = ClientRect(w);
  // Read as signed, because a captured mouse can be left of or above the window: 0xFFFF must mean
  // -1 and not 65535.
  int x = (int16_t)LOWORD(lParam), y = (int16_t)HIWORD(lParam);
  return x >= 0 && y >= 0 && x < c.right && y < c.bottom;
}

LRESULT CALLBACK ButtonWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = GetWindow(window);
  if (!w)
    return 0;
  ButtonState *s = StateOf(w);
  switch (message) {
  case WM_PAINT:
    Paint(w);
    return 0;
  // Reports the background as done without drawing, since the push, check and radio painting fill
  // their whole client area.
  case WM_ERASEBKGND:
    return 1;
  case WM_GETDLGCODE:
    if (IsRadio(w))
      return DLGC_WANTARROWS;
    return 0;
  case WM_LBUTTONDOWN:
  // The class has CS_DBLCLKS, so the second of two quick presses arrives as this message and has
  // to count as a press too.
  case WM_LBUTTONDBLCLK:
    if (Kind(w) == BS_GROUPBOX)
      return 0;
    SetFocus(window);
    // Capture brings the release here even from outside the window; without it tracking could stay
    // set.
    SetCapture(window);
    s->tracking = true;
    SetPushed(w, true);
    return 0;
  case WM_MOUSEMOVE:
    if (s->tracking)
      SetPushed(w, Inside(w, lParam));
    return 0;
  case WM_LBUTTONUP:
    if (!s->tracking)
      return 0;
    s->tracking = false;
    ReleaseCapture();
    // Let go before Click, because the parent's handler may run a whole dialog and the button
    // should not look held meanwhile.
    SetPushed(w, false);
    if (Inside(w, lParam))
      Click(w);
    return 0;
  case WM_KEYDOWN:
    if (wParam == VK_SPACE && Kind(w) != BS_GROUPBOX)
      SetPushed(w, true);
    return 0;
  case WM_KEYUP:
    // A Space pressed in another window, or before the focus was lost, leaves pushed false here
    // and does not click.
    if (wParam == VK_SPACE && s->pushed) {
      SetPushed(w, false);
      Click(w);
    }
    return 0;
  case WM_SETFOCUS:
    FocusChanged(w, s, message);
    return 0;
  case WM_KILLFOCUS:
    FocusChanged(w, s, message);
    if (s->pushed)
      SetPushed(w, false);
    return 0;
  case BM_GETCHECK:
    return s->check;
  case BM_SETCHECK:
    // The parent is not notified, so it can set a check from its own BN_CLICKED handler without a
    // loop.
    if (s->check != wParam) {
      s->check = wParam;
      InvalidateRect(window, nullptr, FALSE);
    }
    return 0;
  case BM_GETSTATE:
    // The check is in the low bits, 4 is pushed and 8 is focused: a checked button with the focus
    // gives 1 | 8 = 9.
    return s->check | (s->pushed ? 4 : 0) | (s->focused ? 8 : 0);
  case BM_SETSTATE:
    SetPushed(w, wParam != 0);
    return 0;
  case BM_SETSTYLE:
    // Replaces the kind alone and keeps the higher style bits, such as WS_TABSTOP.
    w->style = (w->style & ~0x0FUL) | (wParam & 0x0F);
    if (lParam)
      InvalidateRect(window, nullptr, FALSE);
    return 0;
  case WM_SETTEXT: {
    LRESULT r = DefWindowProc(window, message, wParam, lParam);
    InvalidateRect(window, nullptr, FALSE);
    return r;
  }
  case WM_ENABLE:
    InvalidateRect(window, nullptr, FALSE);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

void RegisterButtonClass() {
  RegisterBuiltinClass("BUTTON", ButtonWndProc, CS_DBLCLKS);
}

// Draws a filled face with its edges; pressed, it has one line of shadow at the top and left and
// no highlight. An empty rectangle gets no edges.
void DrawRaisedEdge(HDC dc, const RECT &r, bool pressed) {
  gdi::FillRectColor(dc, r, GetSysColor(COLOR_BTNFACE));
  int16_t w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0)
    return;
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  if (pressed) {
    RECT top{r.left, r.top, r.right, (int16_t)(r.top + 1)};
    RECT left{r.left, r.top, (int16_t)(r.left + 1), r.bottom};
    gdi::FillRectColor(dc, top, shadow);
    gdi::FillRectColor(dc, left, shadow);
    return;
  }
  // Edge roles: the outer highlight runs along the top and left, the
  // shadow two pixels deep along the bottom and right.
  RECT highlights[] = {{r.left, r.top, (int16_t)(r.right - 1), (int16_t)(r.top + 1)},
                       {r.left, r.top, (int16_t)(r.left + 1), (int16_t)(r.bottom - 1)}};
  for (const RECT &e : highlights)
    gdi::FillRectColor(dc, e, light);
  RECT shadows[] = {{r.left, (int16_t)(r.bottom - 1), r.right, r.bottom},
                    {(int16_t)(r.right - 1), r.top, r.right, r.bottom},
                    {(int16_t)(r.left + 1), (int16_t)(r.bottom - 2), (int16_t)(r.right - 1),
                     (int16_t)(r.bottom - 1)},
                    {(int16_t)(r.right - 2), (int16_t)(r.top + 1), (int16_t)(r.right - 1),
                     (int16_t)(r.bottom - 1)}};
  // For a face from 0,0 to 10,10 the highlight takes columns 0 to 8 of row 0, and the shadow takes
  // rows and columns 8 and 9, the inner ones starting one pixel in.
  for (const RECT &e : shadows)
    gdi::FillRectColor(dc, e, shadow);
}

// Dots every second pixel in plain ink, not inverted, so a second call does not remove it: the
// control has to be repainted. The right and bottom edges lie outside the rectangle, hence the -1.
void DrawFocusRect(HDC dc, const RECT &r) {
  COLORREF ink = GetSysColor(COLOR_WINDOWFRAME);
  for (int x = r.left; x < r.right; x += 2) {
    SetPixel(dc, x, r.top, ink);
    SetPixel(dc, x, r.bottom - 1, ink);
  }
  for (int y = r.top; y < r.bottom; y += 2) {
    SetPixel(dc, r.left, y, ink);
    SetPixel(dc, r.right - 1, y, ink);
  }
}

} // namespace user
