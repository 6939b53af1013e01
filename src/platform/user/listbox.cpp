// The LISTBOX and COMBOBOX classes as the common dialogs use them: a list
// of texts with one selected, scrolled to keep the selection in view and,
// with WS_VSCROLL, by its scroll bar; and a drop-down list that shows its
// choice in a box and opens below it as a pop-up window.
#include "user/listbox.h"

#include <algorithm>

namespace user {

namespace {

// Keeps a list of texts and a chosen index for each control, paints them, and turns mouse, key and
// timer messages into scrolling and selection. Both controls build on Choices, so the public List
// functions find the state behind a handle by its class name and mostly serve either one. An
// opening combo box copies its items into a separate pop-up list, forwards keys to it, and takes
// the choice back in CloseDrop. DroppedCombo records the one combo box that is open. Selection
// changes pass through Choose, which clamps the index, and the parent hears of them by WM_COMMAND.
constexpr WORD SelectionChanged = ListSelectionChanged;
constexpr WORD DoubleClicked = ListDoubleClicked;
constexpr int DropRows = 8;
// The period's scroll bar: 17 pixels wide, square arrow buttons, and a
// square thumb.
constexpr int ScrollBarWidth = 17;
constexpr UINT RepeatTimer = 1;
// In milliseconds: a held arrow steps at once, again after 400, then every 50.
constexpr UINT FirstRepeatDelay = 400, RepeatInterval = 50;

// What both controls hold: texts, one of them chosen.
struct Choices : ControlState {
  std::vector<std::string> items;
  int selection = -1;
};

enum class BarPart { None, UpArrow, PageUp, Thumb, PageDown, DownArrow };

struct ListState : Choices {
  int top = 0;
  HWND combo = 0; // the combo box a drop-down list belongs to
  BarPart pressed = BarPart::None;
  int thumbGrip = 0;  // where in the thumb it was taken
  int madeHeight = 0; // the height asked for, from which the whole rows are fitted
  bool fitting = false;
};

struct ComboState : Choices {
  HWND drop = 0; // the open list, or 0
};

HWND DroppedCombo = 0; // the combo box whose list is open

// Moves the choice, kept within the items; true when it changed.
bool Choose(Window *w, Choices *s, int index) {
  if (s->items.empty())
    return false;
  // Callers may pass any index: in a list of 10, paging 8 down from item 3 asks for 11 and gets 9.
  // With nothing chosen, moving up asks for -2 and gets 0.
  index = std::max(0, std::min(index, (int)s->items.size() - 1));
  if (index == s->selection)
    return false;
  s->selection = index;
  InvalidateRect(w->handle, nullptr, FALSE);
  return true;
}

// The class name is checked before the state is read as a ListState, since a combo box holds a
// different type. Null for any other window.
ListState *List(HWND h) {
  Window *w = GetWindow(h);
  return w && w->windowClass->name == "LISTBOX" ? ControlStateOf<ListState>(w) : nullptr;
}

ComboState *Combo(HWND h) {
  Window *w = GetWindow(h);
  return w && w->windowClass->name == "COMBOBOX" ? ControlStateOf<ComboState>(w) : nullptr;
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

// Inside the frame that a pop-up list draws itself (a child's border is
// the window manager's).
Rect Inner(Window *w) {
  Rect c = ClientRect(w);
  // The max calls keep a tiny window's rectangle from turning inside out.
  if (IsTopLevel(w))
    c = {c.left + 1, c.top + 1, std::max(c.left + 1, c.right - 1),
         std::max(c.top + 1, c.bottom - 1)};
  return c;
}

int VisibleRows(Window *w) {
  // Counts whole rows: 50 pixels at 17 a row show 2. The minimum of 1 keeps paging and scrolling
  // moving in a very low list.
  return std::max(1, Inner(w).Height() / RowHeight(w));
}

// A list is as high as the whole rows it shows, as the period's list boxes
// are unless told otherwise: of the height it is made or sized with, it
// keeps what its rows fill, in the font it has, so no row is ever cut at its
// bottom.
void FitWholeRows(Window *w, ListState *s) {
  if (s->fitting)
    return;
  int frame = w->rect.Height() - Inner(w).Height();
  int whole = std::max(1, (s->madeHeight - frame) / RowHeight(w)) * RowHeight(w);
  s->fitting = true;
  SetWindowPos(w->handle, 0, 0, 0, w->rect.Width(), frame + whole, SWP_NOMOVE | SWP_NOZORDER);
  s->fitting = false;
}

// A list with WS_VSCROLL shows its bar when it holds more than it shows.
bool HasBar(Window *w, ListState *s) {
  // The bar also needs some width left beside it for text. Layout, painting and hit tests all ask
  // here, so they agree on whether it exists.
  return (w->style & WS_VSCROLL) && (int)s->items.size() > VisibleRows(w) &&
         Inner(w).Width() > ScrollBarWidth;
}

Rect TextArea(Window *w, ListState *s) {
  Rect r = Inner(w);
  if (HasBar(w, s))
    r.right -= ScrollBarWidth;
  return r;
}

Rect BarRect(Window *w) {
  Rect r = Inner(w);
  return {r.right - ScrollBarWidth, r.top, r.right, r.bottom};
}

// The highest first row that still fills the view: 20 items with 6 visible give 14. It is 0 when
// everything fits.
int MaxTop(Window *w, ListState *s) {
  return std::max(0, (int)s->items.size() - VisibleRows(w));
}

// The arrows are square unless the bar is too short for two squares and a
// thumb; the thumb is square and travels between them.
int ArrowHeight(const Rect &bar) {
  // A bar 51 pixels or higher gets full 17-pixel arrows; one of 30 gets 10 for each arrow and 10
  // for the thumb.
  return std::min(ScrollBarWidth, bar.Height() / 3);
}

Rect ThumbRect(Window *w, ListState *s) {
  Rect bar = BarRect(w);
  int arrow = ArrowHeight(bar);
  // The travel is what two arrows and the thumb, equally high, leave free. A 100-pixel bar has 49;
  // at row 7 of 14 the offset is 49 * 7 / 14 = 24, so the thumb starts 41 pixels down.
  int track = bar.Height() - 2 * arrow - arrow;
  int range = MaxTop(w, s);
  int offset = range > 0 ? (int)((long long)track * s->top / range) : 0;
  int top = bar.top + arrow + offset;
  return {bar.left, top, bar.right, top + arrow};
}

BarPart BarPartAt(Window *w, ListState *s, int x, int y) {
  if (!HasBar(w, s))
    return BarPart::None;
  Rect bar = BarRect(w);
  if (x < bar.left || x >= bar.right || y < bar.top || y >= bar.bottom)
    return BarPart::None;
  int arrow = ArrowHeight(bar);
  Rect thumb = ThumbRect(w, s);
  // The arrows are tested first, so what remains is split by the thumb: above it pages up, below
  // it pages down.
  if (y < bar.top + arrow)
    return BarPart::UpArrow;
  if (y >= bar.bottom - arrow)
    return BarPart::DownArrow;
  if (y < thumb.top)
    return BarPart::PageUp;
  return y < thumb.bottom ? BarPart::Thumb : BarPart::PageDown;
}

void Notify(Window *w, WORD code) {
  // The parent gets the control's id in wParam, its handle in the low word of lParam and the code
  // in the high word.
  if (GetWindow(w->parent))
    SendMessage(w->parent, WM_COMMAND, (WPARAM)w->id, MAKELPARAM(w->handle, code));
}

// Moves the view and leaves the selection alone, so the chosen row may scroll out of sight.
void ScrollTo(Window *w, ListState *s, int top) {
  top = std::max(0, std::min(top, MaxTop(w, s)));
  if (top == s->top)
    return;
  s->top = top;
  InvalidateRect(w->handle, nullptr, FALSE);
}

// Scrolls no further than needed: with 6 rows from 0, choosing item 8 makes 3 the first row. It
// doesn't ask for a repaint; callers do that themselves or call it before the list is shown.
void KeepInView(Window *w, ListState *s) {
  int rows = VisibleRows(w);
  int top = s->top;
  if (s->selection >= 0) {
    if (s->selection < top)
      top = s->selection;
    if (s->selection >= top + rows)
      top = s->selection - rows + 1;
  }
  s->top = std::max(0, std::min(top, MaxTop(w, s)));
}

RECT ToRECT(const Rect &r) {
  return {(int16_t)r.left, (int16_t)r.top, (int16_t)r.right, (int16_t)r.bottom};
}

const char *const UpArrowGlyph[] = {"   x   ", "  xxx  ", " xxxxx ", "xxxxxxx"};
const char *const DownArrowGlyph[] = {"xxxxxxx", " xxxxx ", "  xxx  ", "   x   "};

// A raised button with a black arrow in its middle; pressed, the arrow
// moves a pixel down and right as the face sinks.
void DrawArrowButton(HDC dc, const Rect &r, bool up, bool pressed) {
  DrawRaisedEdge(dc, ToRECT(r), pressed);
  int shift = pressed ? 1 : 0;
  // The glyph is 7 by 4 pixels, hence 3 and 2 back from the centre.
  int x = (r.left + r.right) / 2 - 3 + shift, y = (r.top + r.bottom) / 2 - 2 + shift;
  DrawGlyph(dc, x, y, up ? UpArrowGlyph : DownArrowGlyph, 4, GetSysColor(COLOR_BTNTEXT), 'x');
}

void PaintBar(HDC dc, Window *w, ListState *s) {
  Rect bar = BarRect(w);
  int arrow = ArrowHeight(bar);
  RECT edge{(int16_t)bar.left, (int16_t)bar.top, (int16_t)(bar.left + 1), (int16_t)bar.bottom};
  gdi::FillRectColor(dc, ToRECT(bar), GetSysColor(COLOR_SCROLLBAR));
  gdi::FillRectColor(dc, edge, GetSysColor(COLOR_WINDOWFRAME));
  // The first pixel column is the dividing line, so buttons and thumb start one pixel further in.
  Rect inside{bar.left + 1, bar.top, bar.right, bar.bottom};
  DrawArrowButton(dc, {inside.left, inside.top, inside.right, inside.top + arrow}, true,
                  s->pressed == BarPart::UpArrow);
  DrawArrowButton(dc, {inside.left, inside.bottom - arrow, inside.right, inside.bottom}, false,
                  s->pressed == BarPart::DownArrow);
  Rect thumb = ThumbRect(w, s);
  DrawRaisedEdge(dc, ToRECT({inside.left, thumb.top, inside.right, thumb.bottom}), false);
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
  ListState *s = ControlStateOf<ListState>(w);
  Rect c = ClientRect(w);
  // In a pop-up list the frame colour fills everything first, and the inner fill then leaves one
  // pixel of it showing as the border.
  gdi::FillRectColor(dc, ToRECT(c), GetSysColor(IsTopLevel(w) ? COLOR_WINDOWFRAME : COLOR_WINDOW));
  Rect area = TextArea(w, s);
  gdi::FillRectColor(dc, ToRECT(Inner(w)), GetSysColor(COLOR_WINDOW));
  int h = RowHeight(w);
  // Runs while a row starts inside the area, so a last row that fits partly is still drawn, cut
  // off.
  for (int i = s->top, y = area.top; i < (int)s->items.size() && y < area.bottom; ++i, y += h) {
    RECT r{(int16_t)area.left, (int16_t)y, (int16_t)area.right, (int16_t)(y + h)};
    PaintText(dc, w, r, s->items[i], i == s->selection);
  }
  if (s->focused && s->selection >= s->top && s->selection < s->top + VisibleRows(w)) {
    int y = area.top + (s->selection - s->top) * h;
    RECT r{(int16_t)area.left, (int16_t)y, (int16_t)area.right, (int16_t)(y + h)};
    DrawFocusRect(dc, r);
  }
  if (HasBar(w, s))
    PaintBar(dc, w, s);
  EndPaint(w->handle, &ps);
}

// A new choice is kept in view and told to the parent.
void SelectInList(Window *w, ListState *s, int index) {
  if (!Choose(w, s, index))
    return;
  KeepInView(w, s);
  Notify(w, SelectionChanged);
}

// One step of a held arrow or page area.
void StepBar(Window *w, ListState *s) {
  // A page keeps one row of the old view: 6 visible rows move by 5.
  int page = std::max(1, VisibleRows(w) - 1);
  switch (s->pressed) {
  case BarPart::UpArrow:
    ScrollTo(w, s, s->top - 1);
    break;
  case BarPart::DownArrow:
    ScrollTo(w, s, s->top + 1);
    break;
  case BarPart::PageUp:
    ScrollTo(w, s, s->top - page);
    break;
  case BarPart::PageDown:
    ScrollTo(w, s, s->top + page);
    break;
  default:
    break;
  }
}

void DragThumb(Window *w, ListState *s, int y) {
  Rect bar = BarRect(w);
  int arrow = ArrowHeight(bar);
  int track = bar.Height() - 3 * arrow;
  // Bars under 51 pixels whose height divides by 3 have no travel, and the division below would be
  // by zero.
  if (track <= 0)
    return;
  int offset = std::max(0, std::min(y - s->thumbGrip - (bar.top + arrow), track));
  // The inverse of ThumbRect, rounded to the nearest row: offset 24 of 49 with 14 rows of range
  // gives (336 + 24) / 49 = 7.
  ScrollTo(w, s, (int)(((long long)offset * MaxTop(w, s) + track / 2) / track));
}

void PressBar(Window *w, ListState *s, BarPart part, int y) {
  s->pressed = part;
  // With the capture, moves and the release arrive even when the pointer leaves the list.
  SetCapture(w->handle);
  if (part == BarPart::Thumb) {
    // Remembering the grip keeps the thumb from jumping to the pointer on the first move.
    s->thumbGrip = y - ThumbRect(w, s).top;
  } else {
    StepBar(w, s);
    SetTimer(w->handle, RepeatTimer, FirstRepeatDelay, nullptr);
  }
  InvalidateRect(w->handle, nullptr, FALSE);
}

void ReleaseBar(Window *w, ListState *s) {
  s->pressed = BarPart::None;
  KillTimer(w->handle, RepeatTimer);
  // The capture may have passed to another window meanwhile, and that one must keep it.
  if (GetCapture() == w->handle)
    ReleaseCapture();
  InvalidateRect(w->handle, nullptr, FALSE);
}

void CloseDrop(Window *combo, bool choose);

void ClickItem(Window *w, ListState *s, UINT message, int y) {
  if (!s->combo)
    SetFocus(w->handle);
  Rect area = TextArea(w, s);
  if (y < area.top)
    return;
  int index = s->top + (y - area.top) / RowHeight(w);
  if (index >= (int)s->items.size())
    return;
  SelectInList(w, s, index);
  if (message == WM_LBUTTONDBLCLK)
    Notify(w, DoubleClicked);
}

void ListKey(Window *w, ListState *s, WPARAM key) {
  int rows = VisibleRows(w);
  switch (key) {
  case VK_UP:
    SelectInList(w, s, s->selection - 1);
    break;
  case VK_DOWN:
    SelectInList(w, s, s->selection + 1);
    break;
  case VK_PRIOR:
    SelectInList(w, s, s->selection - rows);
    break;
  case VK_NEXT:
    SelectInList(w, s, s->selection + rows);
    break;
  case VK_HOME:
    SelectInList(w, s, 0);
    break;
  case VK_END:
    SelectInList(w, s, (int)s->items.size() - 1);
    break;
  }
}

LRESULT CALLBACK ListWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = GetWindow(window);
  if (!w)
    return 0;
  ListState *s = ControlStateOf<ListState>(w);
  int x = (int16_t)LOWORD(lParam), y = (int16_t)HIWORD(lParam);
  switch (message) {
  case WM_PAINT:
    PaintList(w);
    return 0;
  case WM_ERASEBKGND:
    return 1;
  case WM_GETDLGCODE:
    return DLGC_WANTARROWS | DLGC_WANTCHARS;
  case WM_SIZE:
    if (!s->fitting)
      s->madeHeight = w->rect.Height();
    FitWholeRows(w, s);
    KeepInView(w, s);
    return 0;
  case WM_SETFONT:
    w->font = wParam;
    FitWholeRows(w, s);
    KeepInView(w, s);
    if (lParam)
      InvalidateRect(window, nullptr, FALSE);
    return 0;
  case WM_LBUTTONDOWN:
  case WM_LBUTTONDBLCLK:
    if (BarPart part = BarPartAt(w, s, x, y); part != BarPart::None) {
      if (!s->combo)
        SetFocus(window);
      PressBar(w, s, part, y);
    } else {
      ClickItem(w, s, message, y);
    }
    return 0;
  case WM_MOUSEMOVE:
    if (s->pressed == BarPart::Thumb)
      DragThumb(w, s, y);
    return 0;
  case WM_LBUTTONUP:
    if (s->pressed != BarPart::None) {
      ReleaseBar(w, s);
      return 0;
    }
    if (s->combo && BarPartAt(w, s, x, y) == BarPart::None)
      CloseDrop(GetWindow(s->combo), true);
    return 0;
  case WM_TIMER:
    if (wParam == RepeatTimer && s->pressed != BarPart::None && s->pressed != BarPart::Thumb) {
      StepBar(w, s);
      SetTimer(window, RepeatTimer, RepeatInterval, nullptr);
    }
    return 0;
  case WM_KEYDOWN:
    ListKey(w, s, wParam);
    return 0;
  case WM_SETFOCUS:
  case WM_KILLFOCUS:
    FocusChanged(w, s, message);
    return 0;
  case WM_DESTROY:
    KillTimer(window, RepeatTimer);
    if (GetCapture() == window)
      ReleaseCapture();
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

void PaintCombo(Window *w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w->handle, &ps);
  ComboState *s = ControlStateOf<ComboState>(w);
  Rect c = ClientRect(w);
  int button = std::min(c.Height(), ScrollBarWidth);
  RECT frame{0, 0, (int16_t)c.right, (int16_t)c.bottom};
  gdi::FillRectColor(dc, frame, GetSysColor(COLOR_WINDOWFRAME));
  // The box stops one pixel short of the button, so the frame colour shows between them as a line.
  RECT box{1, 1, (int16_t)(c.right - button - 1), (int16_t)(c.bottom - 1)};
  std::string text = s->selection >= 0 ? s->items[s->selection] : "";
  PaintText(dc, w, box, text, s->focused);
  DrawArrowButton(dc, {c.right - button, 1, c.right - 1, c.bottom - 1}, false, s->drop != 0);
  EndPaint(w->handle, &ps);
}

void SelectInCombo(Window *w, ComboState *s, int index) {
  if (Choose(w, s, index))
    Notify(w, SelectionChanged);
}

// The list opens as a pop-up window of its own below the box, so it may
// reach beyond the dialog; the host keeps it on the screen (above the box
// when there is no room below).
void OpenDrop(Window *w) {
  ComboState *s = ControlStateOf<ComboState>(w);
  Window *top = TopLevelOf(w);
  if (s->drop || !top)
    return;
  // Done before this list exists, so no more than one is open at a time.
  CloseDropDowns();
  int rows = std::max(1, std::min(DropRows, (int)s->items.size()));
  // Two pixels are for the frame: 12 items show 8 rows, and 17-pixel rows make 138. An empty list
  // still opens one row high.
  int height = rows * RowHeight(w) + 2;
  DWORD style = WS_POPUP | WS_BORDER | ((int)s->items.size() > rows ? WS_VSCROLL : 0);
  HWND drop =
      CreateWindow("LISTBOX", "", style, 0, 0, w->rect.Width(), height, top->handle, 0, 0, nullptr);
  if (!drop)
    return;
  SendMessage(drop, WM_SETFONT, FontOf(w), 0);
  ListState *list = List(drop);
  // The list works on a copy, so moving through it leaves the combo box unchanged until CloseDrop
  // accepts the choice.
  list->items = s->items;
  list->combo = w->handle;
  list->selection = s->selection;
  KeepInView(GetWindow(drop), list);
  s->drop = drop;
  DroppedCombo = w->handle;
  Rect box = OuterRectOnSurface(w);
  // Placed before it is shown; the box's bottom and top edges serve for opening below or above.
  if (Window *d = GetWindow(drop))
    Backend()->PlacePopup(d->backendId, box.left, box.bottom, box.top);
  ShowWindow(drop, SW_SHOW);
  InvalidateRect(w->handle, nullptr, FALSE);
}

void CloseDrop(Window *combo, bool choose) {
  if (!combo)
    return;
  ComboState *s = ControlStateOf<ComboState>(combo);
  if (!s->drop)
    return;
  HWND drop = s->drop;
  s->drop = 0;
  if (DroppedCombo == combo->handle)
    DroppedCombo = 0;
  if (ListState *list = List(drop); list && choose)
    SelectInCombo(combo, s, list->selection);
  DestroyWindow(drop);
  InvalidateRect(combo->handle, nullptr, FALSE);
}

LRESULT CALLBACK ComboWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = GetWindow(window);
  if (!w)
    return 0;
  ComboState *s = ControlStateOf<ComboState>(w);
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
      SelectInCombo(w, s, s->selection - 1);
    else if (wParam == VK_DOWN || wParam == VK_RIGHT)
      SelectInCombo(w, s, s->selection + 1);
    return 0;
  case WM_SYSKEYDOWN:
    // Alt with an arrow opens the list or closes it with the choice.
    if (wParam == VK_DOWN || wParam == VK_UP) {
      if (s->drop)
        CloseDrop(w, true);
      else
        OpenDrop(w);
      return 0;
    }
    break;
  case WM_CHAR:
    return 0;
  case WM_SETFOCUS:
    FocusChanged(w, s, message);
    return 0;
  case WM_KILLFOCUS:
    FocusChanged(w, s, message);
    if (s->drop && (HWND)wParam != s->drop)
      CloseDrop(w, false);
    return 0;
  case WM_DESTROY:
    if (s->drop && GetWindow(s->drop))
      DestroyWindow(s->drop);
    s->drop = 0;
    if (DroppedCombo == window)
      DroppedCombo = 0;
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

// The names must match those that List and Combo compare with.
void RegisterListClasses() {
  RegisterBuiltinClass("LISTBOX", ListWndProc, CS_DBLCLKS);
  RegisterBuiltinClass("COMBOBOX", ComboWndProc, CS_DBLCLKS);
}

void ListSetItems(HWND list, const std::vector<std::string> &items, int selection) {
  Choices *c = ChoicesOf(list);
  if (!c)
    return;
  c->items = items;
  // Clamped to the new items, with -1 allowed: 9 in a list of 3 becomes 2. The parent is not
  // notified.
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

int ListTopIndex(HWND list) {
  ListState *s = List(list);
  return s ? s->top : 0;
}

void CloseDropDowns(HWND except) {
  if (DroppedCombo && DroppedCombo != except)
    CloseDrop(GetWindow(DroppedCombo), false);
}

} // namespace user
