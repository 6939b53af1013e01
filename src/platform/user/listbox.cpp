// The LISTBOX and COMBOBOX classes as the common dialogs use them: a list
// of texts with one selected, scrolled to keep the selection in view, and a
// drop-down list that shows its choice in a box and opens below it.
#include "user/listbox.h"

#include <algorithm>

namespace user {

namespace {

constexpr WORD SelectionChanged = ListSelectionChanged;
constexpr WORD DoubleClicked = ListDoubleClicked;
constexpr int DropRows = 6;

// What both controls hold: texts, one of them chosen.
struct Choices : ControlState {
  std::vector<std::string> items;
  int selection = -1;
  bool focused = false;
};

struct ListState : Choices {
  int top = 0;
  HWND combo = 0; // the combo box a drop-down list belongs to
};

struct ComboState : Choices {
  HWND drop = 0; // the open list, or 0
};

// Moves the choice, kept within the items; true when it changed.
bool Choose(Window *w, Choices *s, int index) {
  if (s->items.empty())
    return false;
  index = std::max(0, std::min(index, (int)s->items.size() - 1));
  if (index == s->selection)
    return false;
  s->selection = index;
  InvalidateRect(w->handle, nullptr, FALSE);
  return true;
}

template <typename T> T *StateOf(Window *w) {
  if (!w->control)
    w->control = new T;
  return static_cast<T *>(w->control);
}

ListState *List(HWND h) {
  Window *w = GetWindow(h);
  return w && w->windowClass->name == "LISTBOX" ? StateOf<ListState>(w) : nullptr;
}

ComboState *Combo(HWND h) {
  Window *w = GetWindow(h);
  return w && w->windowClass->name == "COMBOBOX" ? StateOf<ComboState>(w) : nullptr;
}

Choices *ChoicesOf(HWND h) {
  if (ListState *s = List(h))
    return s;
  return Combo(h);
}

HFONT FontOf(Window *w) {
  return w->font ? w->font : gdi::SystemFont();
}

int RowHeight(Window *w) {
  return gdi::FontHeight(FontOf(w)) + 1;
}

int VisibleRows(Window *w) {
  return std::max(1, ClientRect(w).Height() / RowHeight(w));
}

void Notify(Window *w, WORD code) {
  if (GetWindow(w->parent))
    SendMessage(w->parent, WM_COMMAND, (WPARAM)w->id, MAKELPARAM(w->handle, code));
}

void KeepInView(Window *w, ListState *s) {
  int rows = VisibleRows(w);
  if (s->selection >= 0) {
    if (s->selection < s->top)
      s->top = s->selection;
    if (s->selection >= s->top + rows)
      s->top = s->selection - rows + 1;
  }
  s->top = std::max(0, std::min(s->top, (int)s->items.size() - rows));
}

void PaintText(HDC dc, Window *w, const RECT &r, const std::string &text, bool selected) {
  gdi::FillRectColor(dc, r, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SelectObject(dc, FontOf(w));
  SetBkMode(dc, TRANSPARENT);
  RECT t{(int16_t)(r.left + 2), r.top, r.right, r.bottom};
  DrawText(dc, text.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void PaintList(Window *w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  ListState *s = StateOf<ListState>(w);
  Rect c = ClientRect(w);
  RECT all{0, 0, (int16_t)c.right, (int16_t)c.bottom};
  gdi::FillRectColor(dc, all, GetSysColor(COLOR_WINDOW));
  int h = RowHeight(w);
  for (int i = s->top, y = 0; i < (int)s->items.size() && y < c.bottom; ++i, y += h) {
    RECT r{0, (int16_t)y, (int16_t)c.right, (int16_t)(y + h)};
    PaintText(dc, w, r, s->items[i], i == s->selection);
  }
  if (s->focused && s->selection >= s->top && s->selection < s->top + VisibleRows(w)) {
    int y = (s->selection - s->top) * h;
    RECT r{0, (int16_t)y, (int16_t)c.right, (int16_t)(y + h)};
    DrawFocusRect(dc, r);
  }
  EndPaint(w->handle, &ps);
}

void SelectInList(Window *w, ListState *s, int index, bool notify) {
  if (!Choose(w, s, index))
    return;
  KeepInView(w, s);
  if (notify)
    Notify(w, SelectionChanged);
}

void CloseDrop(Window *combo, bool choose);

LRESULT CALLBACK ListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = GetWindow(window);
  if (!w)
    return 0;
  ListState *s = StateOf<ListState>(w);
  switch (message) {
  case WM_PAINT:
    PaintList(w);
    return 0;
  case WM_ERASEBKGND:
    return 1;
  case WM_GETDLGCODE:
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK: {
    if (!s->combo)
      SetFocus(window);
    int index = s->top + (int16_t)HIWORD(lParam) / RowHeight(w);
    if (index < (int)s->items.size())
      SelectInList(w, s, index, true);
    if (message == WM_LBUTTONDBLCLK && index < (int)s->items.size())
      Notify(w, DoubleClicked);
    return 0;
  }
  case WM_LBUTTONUP:
    if (s->combo)
      CloseDrop(GetWindow(s->combo), true);
    return 0;
  case WM_KEYDOWN: {
    int rows = VisibleRows(w);
    switch (wParam) {
    case VK_UP:
      SelectInList(w, s, s->selection - 1, true);
      break;
    case VK_DOWN:
      SelectInList(w, s, s->selection + 1, true);
      break;
    case VK_PRIOR:
      SelectInList(w, s, s->selection - rows, true);
      break;
    case VK_NEXT:
      SelectInList(w, s, s->selection + rows, true);
      break;
    case VK_HOME:
      SelectInList(w, s, 0, true);
      break;
    case VK_END:
      SelectInList(w, s, (int)s->items.size() - 1, true);
      break;
    }
    return 0;
  }
  case WM_SETFOCUS:
    s->focused = true;
    InvalidateRect(window, nullptr, FALSE);
    return 0;
  case WM_KILLFOCUS:
    s->focused = false;
    InvalidateRect(window, nullptr, FALSE);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

void PaintCombo(Window *w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  ComboState *s = StateOf<ComboState>(w);
  Rect c = ClientRect(w);
  int button = std::min(c.Height(), 17);
  RECT frame{0, 0, (int16_t)c.right, (int16_t)c.bottom};
  gdi::FillRectColor(dc, frame, GetSysColor(COLOR_WINDOWFRAME));
  RECT box{1, 1, (int16_t)(c.right - button - 1), (int16_t)(c.bottom - 1)};
  std::string text = s->selection >= 0 ? s->items[s->selection] : "";
  PaintText(dc, w, box, text, s->focused);
  RECT face{(int16_t)(c.right - button), 1, (int16_t)(c.right - 1), (int16_t)(c.bottom - 1)};
  DrawRaisedEdge(dc, face, s->drop != 0);
  // The arrow: a small triangle pointing down.
  int cx = (face.left + face.right) / 2, cy = (face.top + face.bottom) / 2 - 1;
  for (int row = 0; row < 4; ++row) {
    RECT line{(int16_t)(cx - 3 + row), (int16_t)(cy + row), (int16_t)(cx + 4 - row),
              (int16_t)(cy + row + 1)};
    gdi::FillRectColor(dc, line, GetSysColor(COLOR_BTNTEXT));
  }
  EndPaint(w->handle, &ps);
}

void SelectInCombo(Window *w, ComboState *s, int index, bool notify) {
  if (Choose(w, s, index) && notify)
    Notify(w, SelectionChanged);
}

void OpenDrop(Window *w) {
  ComboState *s = StateOf<ComboState>(w);
  if (s->drop || !GetWindow(w->parent))
    return;
  int rows = std::max(1, std::min(DropRows, (int)s->items.size()));
  int height = rows * RowHeight(w) + 2;
  HWND drop = CreateWindow("LISTBOX", "", WS_CHILD | WS_BORDER, w->rect.left, w->rect.bottom,
                           w->rect.Width(), height, w->parent, 0, 0, nullptr);
  if (!drop)
    return;
  SendMessage(drop, WM_SETFONT, FontOf(w), 0);
  ListState *list = List(drop);
  list->items = s->items;
  list->combo = w->handle;
  list->selection = s->selection;
  KeepInView(GetWindow(drop), list);
  s->drop = drop;
  ShowWindow(drop, SW_SHOW);
  InvalidateRect(w->handle, nullptr, FALSE);
}

void CloseDrop(Window *combo, bool choose) {
  if (!combo)
    return;
  ComboState *s = StateOf<ComboState>(combo);
  if (!s->drop)
    return;
  HWND drop = s->drop;
  s->drop = 0;
  if (ListState *list = List(drop); list && choose)
    SelectInCombo(combo, s, list->selection, true);
  DestroyWindow(drop);
  InvalidateRect(combo->handle, nullptr, FALSE);
}

LRESULT CALLBACK ComboWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = GetWindow(window);
  if (!w)
    return 0;
  ComboState *s = StateOf<ComboState>(w);
  switch (message) {
  case WM_PAINT:
    PaintCombo(w);
    return 0;
  case WM_ERASEBKGND:
    return 1;
  case WM_GETDLGCODE:
    return DLGC_WANTARROWS | DLGC_WANTCHARS | (s->drop ? DLGC_WANTALLKEYS : 0);
  case WM_LBUTTONDOWN:
    SetFocus(window);
    if (s->drop)
      CloseDrop(w, false);
    else
      OpenDrop(w);
    return 0;
  case WM_KEYDOWN:
    if (s->drop) {
      if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_F4)
        CloseDrop(w, wParam != VK_ESCAPE);
      else
        SendMessage(s->drop, WM_KEYDOWN, wParam, lParam);
      return 0;
    }
    if (wParam == VK_F4)
      OpenDrop(w);
    else if (wParam == VK_UP || wParam == VK_LEFT)
      SelectInCombo(w, s, s->selection - 1, true);
    else if (wParam == VK_DOWN || wParam == VK_RIGHT)
      SelectInCombo(w, s, s->selection + 1, true);
    return 0;
  case WM_CHAR:
    return 0;
  case WM_SETFOCUS:
    s->focused = true;
    InvalidateRect(window, nullptr, FALSE);
    return 0;
  case WM_KILLFOCUS:
    s->focused = false;
    if (s->drop && (HWND)wParam != s->drop)
      CloseDrop(w, false);
    InvalidateRect(window, nullptr, FALSE);
    return 0;
  case WM_DESTROY:
    if (s->drop && GetWindow(s->drop))
      DestroyWindow(s->drop);
    s->drop = 0;
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

void RegisterListClasses() {
  RegisterBuiltinClass("LISTBOX", ListWndProc, CS_DBLCLKS);
  RegisterBuiltinClass("COMBOBOX", ComboWndProc, CS_DBLCLKS);
}

void ListSetItems(HWND list, const std::vector<std::string> &items, int selection) {
  Choices *c = ChoicesOf(list);
  if (!c)
    return;
  c->items = items;
  c->selection = items.empty() ? -1 : std::max(-1, std::min(selection, (int)items.size() - 1));
  if (ListState *s = List(list)) {
    s->top = 0;
    KeepInView(GetWindow(list), s);
  }
  InvalidateRect(list, nullptr, FALSE);
}

int ListSelection(HWND list) {
  Choices *c = ChoicesOf(list);
  return c ? c->selection : -1;
}

std::string ListText(HWND list, int index) {
  Choices *c = ChoicesOf(list);
  if (!c || index < 0 || index >= (int)c->items.size())
    return "";
  return c->items[index];
}

int ListCount(HWND list) {
  Choices *c = ChoicesOf(list);
  return c ? (int)c->items.size() : 0;
}

void ListSelect(HWND list, int index) {
  Window *w = GetWindow(list);
  if (ListState *s = List(list))
    SelectInList(w, s, index, false);
  else if (ComboState *c = Combo(list))
    SelectInCombo(w, c, index, false);
}

} // namespace user
