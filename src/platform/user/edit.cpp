// The EDIT class: one line of text with a caret and a selection. Typing
// replaces the selection; Backspace and Delete remove it, or one character;
// Left, Right, Home and End move the caret, and with Shift extend the
// selection; a click places the caret, a drag selects. The text is bytes,
// read as GDI draws them (text/characters.h): the caret and every edit move
// by whole characters, and a character typed as several WM_CHAR bytes goes
// in whole or not at all. ES_LOWERCASE and ES_UPPERCASE change ASCII
// letters. With ES_AUTOHSCROLL the text scrolls sideways to keep the caret
// in view; without it the text may not outgrow the box. A key that would
// pass the limit of EM_LIMITTEXT or the box's width, or Return in a
// multi-line box (a second line), is not taken and EN_MAXTEXT goes to the
// parent instead.
#include "text/characters.h"
#include "user/user.h"

#include <algorithm>
#include <cstdlib>

namespace user {

namespace {

constexpr int TextLeft = 1;
constexpr size_t DefaultLimit = 30000;

struct EditState : ControlState {
  std::string text;
  size_t caret = 0;  // the selection's moving end, on a character boundary
  size_t anchor = 0; // its other end; equal to caret when nothing is selected
  int scroll = 0;    // pixels scrolled left (ES_AUTOHSCROLL)
  bool modified = false;
  bool dragging = false;
  size_t limit = DefaultLimit;
  std::string pending; // the first bytes of a character being typed
  size_t pendingLength = 0;
};

EditState *StateOf(Window *w) {
  if (!w->control)
    w->control = new EditState;
  return static_cast<EditState *>(w->control);
}

HFONT FontOf(Window *w) {
  return w->font ? w->font : gdi::SystemFont();
}

void Notify(Window *w, WORD code) {
  if (GetWindow(w->parent))
    SendMessage(w->parent, WM_COMMAND, (WPARAM)w->id, MAKELPARAM(w->handle, code));
}

int WidthOf(Window *w, const std::string &text, size_t n) {
  return gdi::TextWidth(FontOf(w), text.c_str(), (int)std::min(n, text.size()));
}

// The caret and every edit move by whole characters, as GDI draws them.
size_t StepLeft(const std::string &s, size_t at) {
  return characters::Previous(s, std::min(at, s.size()));
}

size_t StepRight(const std::string &s, size_t at) {
  return characters::Next(s, at);
}

// A place given from outside (EM_SETSEL), moved back onto a boundary.
size_t Boundary(const std::string &s, size_t at) {
  return at < s.size() ? characters::StartOf(s, at) : s.size();
}

bool HasSelection(const EditState *s) {
  return s->caret != s->anchor;
}
size_t SelectionStart(const EditState *s) {
  return std::min(s->caret, s->anchor);
}
size_t SelectionEnd(const EditState *s) {
  return std::max(s->caret, s->anchor);
}

int TextRoom(Window *w) {
  return std::max(0, ClientRect(w).Width() - 2 * TextLeft);
}

// The caret's pixel column stays inside the box; and no more of the text
// is scrolled away than needs to be, so a shorter text slides back.
void KeepCaretVisible(Window *w, EditState *s) {
  if (!(w->style & ES_AUTOHSCROLL)) {
    s->scroll = 0;
    return;
  }
  int room = TextRoom(w);
  int x = WidthOf(w, s->text, s->caret);
  if (x - s->scroll >= room)
    s->scroll = x - room + 1;
  if (x < s->scroll)
    s->scroll = x;
  int whole = WidthOf(w, s->text, s->text.size());
  s->scroll = std::max(0, std::min(s->scroll, whole - room + 1));
}

void Redraw(Window *w, EditState *s) {
  KeepCaretVisible(w, s);
  InvalidateRect(w->handle, nullptr, FALSE);
}

void Changed(Window *w, EditState *s) {
  w->text = s->text;
  s->modified = true;
  Redraw(w, s);
  Notify(w, EN_CHANGE);
}

bool Fits(Window *w, const std::string &text) {
  if (w->style & ES_AUTOHSCROLL)
    return true;
  return WidthOf(w, text, text.size()) <= TextRoom(w);
}

// Removes the selection; false when there was none.
bool DeleteSelection(EditState *s) {
  if (!HasSelection(s))
    return false;
  size_t from = SelectionStart(s);
  s->text.erase(from, SelectionEnd(s) - from);
  s->caret = s->anchor = from;
  return true;
}

char CaseOf(Window *w, char c) {
  if ((w->style & ES_LOWERCASE) && c >= 'A' && c <= 'Z')
    return (char)(c - 'A' + 'a');
  if ((w->style & ES_UPPERCASE) && c >= 'a' && c <= 'z')
    return (char)(c - 'a' + 'A');
  return c;
}

// One whole character in place of the selection, or nothing at all.
void Insert(Window *w, EditState *s, const std::string &character) {
  std::string next = s->text;
  size_t from = SelectionStart(s);
  next.replace(from, SelectionEnd(s) - from, character);
  if (next.size() > s->limit || !Fits(w, next)) {
    Notify(w, EN_MAXTEXT);
    return;
  }
  s->text = next;
  s->caret = s->anchor = from + character.size();
  Changed(w, s);
}

// Bytes of 0x80 and above come one WM_CHAR each; they are gathered into
// their character first, from its lead byte on. A sequence that breaks off,
// or whose bytes make no character, is dropped, so the text never holds a
// cut character.
void TypeByte(Window *w, EditState *s, unsigned char c) {
  if (c < 0x80) {
    s->pending.clear();
    Insert(w, s, std::string(1, CaseOf(w, (char)c)));
    return;
  }
  if (size_t length = characters::LeadLength(c); length > 1) {
    s->pending.assign(1, (char)c);
    s->pendingLength = length;
    return;
  }
  if (s->pending.empty())
    return;
  s->pending += (char)c;
  if (s->pending.size() < s->pendingLength)
    return;
  std::string character;
  character.swap(s->pending);
  if (characters::At(character, 0).length == character.size())
    Insert(w, s, character);
}

void FillSpan(HDC dc, int x0, int x1, int height, COLORREF color) {
  RECT r{(int16_t)x0, 0, (int16_t)x1, (int16_t)height};
  gdi::FillRectColor(dc, r, color);
}

// Before the selection, the selection (shown while focused), after it; the
// caret where nothing is selected.
void Paint(Window *w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  EditState *s = StateOf(w);
  Rect c = ClientRect(w);
  FillSpan(dc, 0, c.right, c.bottom, GetSysColor(COLOR_WINDOW));
  SelectObject(dc, FontOf(w));
  SetBkMode(dc, TRANSPARENT);
  int lineHeight = std::min(c.bottom, gdi::FontHeight(FontOf(w)));
  size_t from = s->focused ? SelectionStart(s) : 0, to = s->focused ? SelectionEnd(s) : 0;
  int left = TextLeft - s->scroll;
  int x0 = left + WidthOf(w, s->text, from), x1 = left + WidthOf(w, s->text, to);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  TextOut(dc, left, 0, s->text.c_str(), (int)from);
  TextOut(dc, x1, 0, s->text.c_str() + to, (int)(s->text.size() - to));
  if (to > from) {
    FillSpan(dc, x0, x1, lineHeight, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    TextOut(dc, x0, 0, s->text.c_str() + from, (int)(to - from));
  }
  if (s->focused && !HasSelection(s)) {
    int x = left + WidthOf(w, s->text, s->caret);
    FillSpan(dc, x, x + 1, lineHeight, GetSysColor(COLOR_WINDOWTEXT));
  }
  EndPaint(w->handle, &ps);
}

// The boundary nearest to a pixel column of the client area.
size_t CaretAt(Window *w, EditState *s, int x) {
  x += s->scroll - TextLeft;
  size_t best = 0;
  int bestDistance = -1;
  for (size_t i = 0;; i = StepRight(s->text, i)) {
    int distance = std::abs(WidthOf(w, s->text, i) - x);
    if (bestDistance < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
    if (i >= s->text.size())
      break;
  }
  return best;
}

bool ShiftHeld() {
  return GetKeyState(VK_SHIFT) < 0;
}

// Moves the caret; with Shift the anchor stays and the selection grows or
// shrinks, without it the selection goes. Left and Right on a selection
// without Shift go to its start or its end.
void MoveCaret(Window *w, EditState *s, WPARAM vk) {
  bool extend = ShiftHeld();
  size_t to = s->caret;
  switch (vk) {
  case VK_LEFT:
    to = !extend && HasSelection(s) ? SelectionStart(s) : StepLeft(s->text, s->caret);
    break;
  case VK_RIGHT:
    to = !extend && HasSelection(s) ? SelectionEnd(s) : StepRight(s->text, s->caret);
    break;
  case VK_HOME:
    to = 0;
    break;
  case VK_END:
    to = s->text.size();
    break;
  }
  s->caret = to;
  if (!extend)
    s->anchor = to;
  Redraw(w, s);
}

LRESULT KeyDown(Window *w, EditState *s, WPARAM vk) {
  switch (vk) {
  case VK_LEFT:
  case VK_RIGHT:
  case VK_HOME:
  case VK_END:
    MoveCaret(w, s, vk);
    break;
  case VK_DELETE:
    if (!HasSelection(s) && s->caret < s->text.size())
      s->anchor = StepRight(s->text, s->caret);
    if (DeleteSelection(s))
      Changed(w, s);
    break;
  default:
    break;
  }
  return 0;
}

LRESULT Char(Window *w, EditState *s, WPARAM c) {
  if (c == '\b') {
    s->pending.clear();
    if (!HasSelection(s) && s->caret > 0)
      s->anchor = StepLeft(s->text, s->caret);
    if (DeleteSelection(s))
      Changed(w, s);
  } else if (c == '\r') {
    // One line is all this box holds: a second one would not fit.
    if (w->style & ES_MULTILINE)
      Notify(w, EN_MAXTEXT);
  } else if (c >= 0x20 && c != 0x7F && c <= 0xFF) {
    TypeByte(w, s, (unsigned char)c);
  }
  return 0;
}

// A click places the caret (with Shift it extends the selection); moving
// with the button held selects up to the pointer.
LRESULT Mouse(Window *w, EditState *s, UINT message, WPARAM keys, LPARAM point) {
  int x = (int16_t)LOWORD(point);
  switch (message) {
  case WM_LBUTTONDOWN: {
    HWND handle = w->handle;
    SetFocus(handle);
    if (!GetWindow(handle))
      return 0; // the parent ended the box when it got the focus

    s->caret = CaretAt(w, s, x);
    if (!(keys & MK_SHIFT))
      s->anchor = s->caret;
    s->dragging = true;
    SetCapture(handle);
    break;
  }
  case WM_MOUSEMOVE:
    if (!s->dragging || !(keys & MK_LBUTTON))
      return 0;
    s->caret = CaretAt(w, s, x);
    break;
  case WM_LBUTTONUP:
    if (!s->dragging)
      return 0;
    s->dragging = false;
    if (GetCapture() == w->handle)
      ReleaseCapture();
    return 0;
  }
  Redraw(w, s);
  return 0;
}

// EM_SETSEL's lParam: the start in the low word, the end in the high word;
// (0, -1) selects everything, a start of -1 leaves nothing selected. The
// caret goes to the end.
void SetSelection(Window *w, EditState *s, LPARAM lParam) {
  WORD start = LOWORD(lParam), end = HIWORD(lParam);
  if (start == 0xFFFF) {
    s->anchor = s->caret;
  } else {
    s->anchor = Boundary(s->text, start);
    s->caret = end == 0xFFFF ? s->text.size() : Boundary(s->text, end);
  }
  Redraw(w, s);
}

LRESULT CALLBACK EditWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = GetWindow(window);
  if (!w)
    return 0;
  EditState *s = StateOf(w);
  switch (message) {
  case WM_CREATE:
    s->text = w->text;
    return 0;
  case WM_PAINT:
    Paint(w);
    return 0;
  case WM_ERASEBKGND:
    return 1;
  case WM_GETDLGCODE:
    return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL |
           ((w->style & ES_MULTILINE) ? DLGC_WANTALLKEYS : 0);
  case WM_KEYDOWN:
    return KeyDown(w, s, wParam);
  case WM_CHAR:
    return Char(w, s, wParam);
  case WM_LBUTTONDOWN:
  case WM_MOUSEMOVE:
  case WM_LBUTTONUP:
    return Mouse(w, s, message, wParam, lParam);
  case WM_SETFOCUS:
    FocusChanged(w, s, message);
    Notify(w, EN_SETFOCUS);
    return 0;
  case WM_KILLFOCUS:
    FocusChanged(w, s, message);
    s->pending.clear();
    Notify(w, EN_KILLFOCUS);
    return 0;
  case WM_SETTEXT: {
    LRESULT r = DefWindowProc(window, message, wParam, lParam);
    s->text = w->text;
    s->caret = s->anchor = s->text.size();
    s->modified = false;
    s->pending.clear();
    Redraw(w, s);
    return r;
  }
  case WM_SETFONT:
    w->font = wParam;
    KeepCaretVisible(w, s);
    if (lParam)
      InvalidateRect(window, nullptr, FALSE);
    return 0;
  case WM_SIZE:
    KeepCaretVisible(w, s);
    return 0;
  case EM_GETMODIFY:
    return s->modified ? TRUE : FALSE;
  case EM_SETMODIFY:
    s->modified = wParam != 0;
    return 0;
  case EM_SETSEL:
    SetSelection(w, s, lParam);
    return 0;
  case EM_GETSEL:
    return MAKELONG(SelectionStart(s), SelectionEnd(s));
  case EM_LIMITTEXT:
    s->limit = wParam ? wParam : DefaultLimit;
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

void RegisterEditClass() {
  RegisterBuiltinClass("EDIT", EditWndProc, CS_DBLCLKS);
}

} // namespace user
