// The EDIT class: one line of text with a caret; typing, Backspace, Delete,
// Left, Right, Home and End; ES_LOWERCASE and ES_UPPERCASE; EM_GETMODIFY.
// Without ES_AUTOHSCROLL the text may not outgrow the box: a key that would
// make it wider, or Return in a multi-line box (a second line), is not
// taken and EN_MAXTEXT goes to the parent instead.
#include "user/user.h"

#include <algorithm>
#include <cctype>

namespace user {

namespace {

constexpr int TextLeft = 1;

struct EditState : ControlState {
  std::string text;
  size_t caret = 0;
  int scroll = 0; // pixels scrolled left (ES_AUTOHSCROLL)
  bool modified = false;
  bool focused = false;
  size_t limit = 30000;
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

// Keeps the caret on the first byte of a UTF-8 sequence.
size_t StepLeft(const std::string &s, size_t at) {
  if (at == 0)
    return 0;
  --at;
  while (at > 0 && ((unsigned char)s[at] & 0xC0) == 0x80)
    --at;
  return at;
}

size_t StepRight(const std::string &s, size_t at) {
  if (at >= s.size())
    return s.size();
  ++at;
  while (at < s.size() && ((unsigned char)s[at] & 0xC0) == 0x80)
    ++at;
  return at;
}

void KeepCaretVisible(Window *w, EditState *s) {
  if (!(w->style & ES_AUTOHSCROLL)) {
    s->scroll = 0;
    return;
  }
  int width = ClientRect(w).Width() - 2 * TextLeft;
  int x = WidthOf(w, s->text, s->caret);
  if (x - s->scroll > width)
    s->scroll = x - width;
  if (x < s->scroll)
    s->scroll = x;
}

void Changed(Window *w, EditState *s) {
  w->text = s->text;
  s->modified = true;
  KeepCaretVisible(w, s);
  InvalidateRect(w->handle, nullptr, FALSE);
  Notify(w, EN_CHANGE);
}

bool Fits(Window *w, const std::string &text) {
  if (w->style & ES_AUTOHSCROLL)
    return true;
  return WidthOf(w, text, text.size()) + 2 * TextLeft <= ClientRect(w).Width();
}

void Insert(Window *w, EditState *s, char c) {
  if (w->style & ES_LOWERCASE)
    c = (char)tolower((unsigned char)c);
  else if (w->style & ES_UPPERCASE)
    c = (char)toupper((unsigned char)c);
  std::string next = s->text;
  next.insert(s->caret, 1, c);
  if (next.size() > s->limit || !Fits(w, next)) {
    Notify(w, EN_MAXTEXT);
    return;
  }
  s->text = next;
  s->caret++;
  Changed(w, s);
}

void Paint(Window *w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  EditState *s = StateOf(w);
  Rect c = ClientRect(w);
  RECT all{0, 0, (int16_t)c.right, (int16_t)c.bottom};
  gdi::FillRectColor(dc, all, GetSysColor(COLOR_WINDOW));
  SelectObject(dc, FontOf(w));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  TextOut(dc, TextLeft - s->scroll, 0, s->text.c_str(), (int)s->text.size());
  if (s->focused) {
    int x = TextLeft - s->scroll + WidthOf(w, s->text, s->caret);
    RECT caret{(int16_t)x, 0, (int16_t)(x + 1),
               (int16_t)std::min(c.bottom, gdi::FontHeight(FontOf(w)))};
    gdi::FillRectColor(dc, caret, GetSysColor(COLOR_WINDOWTEXT));
  }
  EndPaint(w->handle, &ps);
}

size_t CaretAt(Window *w, EditState *s, int x) {
  x += s->scroll - TextLeft;
  size_t best = 0;
  for (size_t i = 0; i <= s->text.size(); i = StepRight(s->text, i)) {
    if (WidthOf(w, s->text, i) <= x)
      best = i;
    if (i == s->text.size())
      break;
  }
  return best;
}

LRESULT KeyDown(Window *w, EditState *s, WPARAM vk) {
  switch (vk) {
  case VK_LEFT:
    s->caret = StepLeft(s->text, s->caret);
    break;
  case VK_RIGHT:
    s->caret = StepRight(s->text, s->caret);
    break;
  case VK_HOME:
    s->caret = 0;
    break;
  case VK_END:
    s->caret = s->text.size();
    break;
  case VK_DELETE:
    if (s->caret < s->text.size()) {
      s->text.erase(s->caret, StepRight(s->text, s->caret) - s->caret);
      Changed(w, s);
    }
    return 0;
  default:
    return 0;
  }
  KeepCaretVisible(w, s);
  InvalidateRect(w->handle, nullptr, FALSE);
  return 0;
}

LRESULT Char(Window *w, EditState *s, WPARAM c) {
  if (c == '\b') {
    if (s->caret > 0) {
      size_t from = StepLeft(s->text, s->caret);
      s->text.erase(from, s->caret - from);
      s->caret = from;
      Changed(w, s);
    }
  } else if (c == '\r') {
    // One line is all this box holds: a second one would not fit.
    if (w->style & ES_MULTILINE)
      Notify(w, EN_MAXTEXT);
  } else if (c >= 0x20 && c != 0x7F) {
    Insert(w, s, (char)c);
  }
  return 0;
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
    return DLGC_WANTCHARS | DLGC_WANTARROWS | ((w->style & ES_MULTILINE) ? DLGC_WANTALLKEYS : 0);
  case WM_KEYDOWN:
    return KeyDown(w, s, wParam);
  case WM_CHAR:
    return Char(w, s, wParam);
  case WM_LBUTTONDOWN:
    SetFocus(window);
    s->caret = CaretAt(w, s, (int16_t)LOWORD(lParam));
    InvalidateRect(window, nullptr, FALSE);
    return 0;
  case WM_SETFOCUS:
    s->focused = true;
    InvalidateRect(window, nullptr, FALSE);
    Notify(w, EN_SETFOCUS);
    return 0;
  case WM_KILLFOCUS:
    s->focused = false;
    InvalidateRect(window, nullptr, FALSE);
    Notify(w, EN_KILLFOCUS);
    return 0;
  case WM_SETTEXT: {
    LRESULT r = DefWindowProc(window, message, wParam, lParam);
    s->text = w->text;
    s->caret = s->text.size();
    s->modified = false;
    KeepCaretVisible(w, s);
    InvalidateRect(window, nullptr, FALSE);
    return r;
  }
  case WM_SETFONT:
    w->font = wParam;
    KeepCaretVisible(w, s);
    if (lParam)
      InvalidateRect(window, nullptr, FALSE);
    return 0;
  case EM_GETMODIFY:
    return s->modified ? TRUE : FALSE;
  case EM_SETMODIFY:
    s->modified = wParam != 0;
    return 0;
  case EM_SETSEL:
    s->caret = std::min<size_t>(s->text.size(), (size_t)(WORD)HIWORD(lParam));
    KeepCaretVisible(w, s);
    InvalidateRect(window, nullptr, FALSE);
    return 0;
  case EM_GETSEL:
    return MAKELONG(s->caret, s->caret);
  case EM_LIMITTEXT:
    s->limit = wParam ? wParam : 30000;
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

void RegisterEditClass() {
  RegisterBuiltinClass("EDIT", EditWndProc, CS_DBLCLKS);
}

} // namespace user
