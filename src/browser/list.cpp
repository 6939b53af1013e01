// The list area: three columns of cells along the right side of the main
// window, 14 pixels a row, filled top to bottom from TopIndex and scrolled
// by whole columns; the keys, the wheel and the mouse move the selection or
// the list. The columns share the list's width, which the user sets with
// the divider (ListAreaWidth); a name too long for its cell is cut in the
// middle, so that names which share a start stay apart.
#include "browser/browser.h"

#include "image/image.h"
#include "shell/shell.h"

#include <algorithm>
#include <cstring>

int16_t RowsPerColumn = 0;

namespace {

constexpr int RowHeight = 14;
constexpr int IconWidth = 16;
constexpr int IconHeight = 12;
// Other, Directory and Parent have the strip's first cells; each reader's
// row names its own.
constexpr int IconStripCells = 10;

int IconCellOf(int16_t kind) {
  if (kind >= Other && kind <= Parent)
    return kind;
  const Reader *reader = ReaderOf(kind);
  return reader && reader->iconCell < IconStripCells ? reader->iconCell : (int)Other;
}
constexpr int NameLeft = 20;
// A cell's background begins this far left of cellX, over the end of the
// cell to its left (or, in the first column, the strip beside the pane).
constexpr int CellOverlap = 2;
// The name stops where the next column's cell begins, two pixels before
// this cell's edge, so no ink of it ever lies in another cell.
constexpr int NameRightInset = 2;
// Where a name is cut, one glyph marks it.
const char CutMark[] = "\xE2\x80\xA6";
constexpr int CutMarkLength = sizeof CutMark - 1;
// Columns far right of the client area are never seen; their cells stop
// here so that a long list of one-row columns cannot wrap the 16-bit
// coordinate round into view.
constexpr int FarRight = 32000;
// A name cut in the middle keeps about a third of the room for its start
// and the rest for its end: names of one camera or one download folder
// share their start and differ at the end, where the counter or the time
// stands before the extension.
constexpr int HeadShare = 3;
// One notch of the wheel, as the wheel's message counts it.
constexpr int WheelNotch = 120;
int WheelRest = 0; // the part of a notch a fine wheel has turned so far

int ListLeft() {
  return MainClient.right - ListAreaWidth();
}

int CellWidth() {
  return ColumnWidth();
}

// Entries before TopIndex are not laid out, so nothing reads their cells.
int32_t FirstShownIndex() {
  return TopIndex > 0 ? TopIndex : 0;
}

// The entries that lie in the visible columns; those after them are laid
// out right of the client area, where nothing of them shows.
int32_t ShownEnd() {
  int32_t shown = std::max<int32_t>(RowsPerColumn, 1) * ListColumns;
  return std::min<int32_t>(EntryCount, FirstShownIndex() + shown);
}

bool IsListed(int32_t index) {
  return EntryTable && index >= FirstShownIndex() && index < EntryCount;
}

int32_t PageOfEntries() {
  return (int32_t)RowsPerColumn * ListColumns;
}

// The largest TopIndex that the wheel and the page keys scroll to: the last
// entry's column is then the last one in view.
int32_t LastTopIndex() {
  if (RowsPerColumn <= 0 || EntryCount <= 0)
    return 0;
  int32_t lastColumn = (EntryCount - 1) / RowsPerColumn;
  return std::max<int32_t>(0, (lastColumn - (ListColumns - 1)) * RowsPerColumn);
}

// One entry down or up, one column of RowsPerColumn entries right or left,
// a page of columns, or to either end.
int32_t TargetOfKey(WORD vk) {
  switch (vk) {
  case VK_DOWN:
    return SelectedIndex + 1;
  case VK_UP:
    return SelectedIndex - 1;
  case VK_RIGHT:
    return SelectedIndex + RowsPerColumn;
  case VK_LEFT:
    return SelectedIndex - RowsPerColumn;
  case VK_NEXT:
    return SelectedIndex + PageOfEntries();
  case VK_PRIOR:
    return SelectedIndex - PageOfEntries();
  case VK_HOME:
    return 0;
  case VK_END:
    return EntryCount - 1;
  default:
    return SelectedIndex;
  }
}

int TextWidth(const char *text, int length) {
  return LOWORD(GetTextExtent(MainDC, text, length));
}

// The places where the name's characters begin, and its end: a cut is only
// ever made at one of them.
int CharacterStarts(const char *name, int length, int *starts) {
  int count = 0;
  for (const char *at = name; at < name + length; at = AnsiNext(at))
    starts[count++] = (int)(at - name);
  starts[count++] = length;
  return count;
}

// The longest start of name, ending between two characters, that fits in
// width pixels. The width of a start grows with its length, so a binary
// search over the character places finds it.
int FittingHead(const char *name, const int *starts, int count, int width) {
  int fits = 0, tooWide = count;
  while (tooWide - fits > 1) {
    int middle = (fits + tooWide) / 2;
    if (TextWidth(name, starts[middle]) <= width)
      fits = middle;
    else
      tooWide = middle;
  }
  return starts[fits];
}

// Likewise the longest end of name that fits, by where it begins.
int FittingTail(const char *name, const int *starts, int count, int width) {
  int length = starts[count - 1];
  int fits = count - 1, tooWide = -1;
  while (fits - tooWide > 1) {
    int middle = (fits + tooWide) / 2;
    if (TextWidth(name + starts[middle], length - starts[middle]) <= width)
      fits = middle;
    else
      tooWide = middle;
  }
  return starts[fits];
}

// What a cell shows of a name too wide for room pixels: its start, the mark
// and its end with the extension whole; where even the extension does not
// fit, the start alone and the mark. The result lies in shown.
int CutName(const FileEntry &entry, int room, char *shown) {
  const char *name = entry.name;
  int length = lstrlen(name);
  int starts[NameSize + 1];
  int count = CharacterStarts(name, std::min(length, NameSize - 1), starts);
  length = starts[count - 1];
  int kept = std::max(0, room - TextWidth(CutMark, CutMarkLength));
  int extensionAt = (int)(entry.extension - name);
  int head = 0, tail = length;
  if (extensionAt < length && TextWidth(name + extensionAt, length - extensionAt) > kept) {
    head = FittingHead(name, starts, count, kept);
  } else {
    head = FittingHead(name, starts, count, kept / HeadShare);
    tail = FittingTail(name, starts, count, kept - TextWidth(name, head));
    if (tail > extensionAt && extensionAt < length) {
      tail = extensionAt; // the end always holds the whole extension
      head = FittingHead(name, starts, count, kept - TextWidth(name + tail, length - tail));
    }
  }
  memcpy(shown, name, (size_t)head);
  memcpy(shown + head, CutMark, (size_t)CutMarkLength);
  memcpy(shown + head + CutMarkLength, name + tail, (size_t)(length - tail));
  return head + CutMarkLength + (length - tail);
}

// The name from cellX + 20, clipped to its cell; one that does not fit is
// cut and marked.
void DrawName(const FileEntry &entry) {
  RECT box = {(int16_t)(entry.cellX + NameLeft), entry.cellY,
              (int16_t)(entry.cellX + CellWidth() - NameRightInset),
              (int16_t)(entry.cellY + RowHeight)};
  if (box.left >= MainClient.right)
    return; // a column right of the client area: nothing of it shows
  int length = lstrlen(entry.name);
  int room = box.right - box.left;
  if (TextWidth(entry.name, length) <= room) {
    DrawText(MainDC, entry.name, length, &box, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  char shown[NameSize + CutMarkLength];
  int shownLength = CutName(entry, room, shown);
  DrawText(MainDC, shown, shownLength, &box, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}

// Redraws the list after TopIndex changed, or the two cells otherwise.
void ShowSelectionMove(bool scrolled) {
  if (scrolled) {
    LayoutEntries();
    DrawList();
  } else {
    DrawEntry(PreviousIndex);
    DrawEntry(SelectedIndex);
  }
}

} // namespace

void LayoutEntries() {
  RowsPerColumn = (int16_t)std::max(0, MainClient.bottom / RowHeight);
  if (!EntryTable)
    return;
  int column = 0;
  int row = 0;
  for (int32_t i = FirstShownIndex(); i < EntryCount; ++i) {
    EntryTable[i].cellX = (int16_t)std::min(column * CellWidth() + ListLeft(), FarRight);
    EntryTable[i].cellY = (int16_t)(row * RowHeight);
    if (++row == RowsPerColumn) {
      row = 0;
      if (column * CellWidth() < FarRight)
        ++column;
    }
  }
}

// With no whole row in the client area there is nowhere to scroll to.
int16_t ScrollToSelection() {
  if (RowsPerColumn <= 0)
    return 0;
  int16_t changed = 0;
  while (SelectedIndex < TopIndex && TopIndex > 0) {
    TopIndex = std::max<int32_t>(0, TopIndex - RowsPerColumn);
    changed = 1;
  }
  while (SelectedIndex >= TopIndex + RowsPerColumn * ListColumns) {
    TopIndex += RowsPerColumn;
    changed = 1;
  }
  return changed;
}

// Bounds are inclusive and the search goes on past a match, so on the line
// between two cells the later entry wins. Only the columns in view can be
// under a point of the client area.
void HitTestEntry(int16_t x, int16_t y) {
  if (!EntryTable)
    return;
  for (int32_t i = FirstShownIndex(); i < ShownEnd(); ++i) {
    const FileEntry &entry = EntryTable[i];
    if (entry.cellX <= x && x <= entry.cellX + CellWidth() && entry.cellY <= y &&
        y <= entry.cellY + RowHeight)
      SelectedIndex = i;
  }
}

bool IsEntryInView(int32_t index) {
  return IsListed(index) && index < ShownEnd() &&
         EntryTable[index].cellY + RowHeight <= MainClient.bottom;
}

void DrawEntry(int32_t index) {
  if (!IsListed(index))
    return;
  const FileEntry &entry = EntryTable[index];
  if (entry.cellX - CellOverlap >= MainClient.right)
    return; // right of the client area: nothing of it shows
  bool selected = index == SelectedIndex;
  RECT cell = {(int16_t)(entry.cellX - CellOverlap), entry.cellY,
               (int16_t)(entry.cellX + CellWidth()), (int16_t)(entry.cellY + RowHeight)};
  FillRect(MainDC, &cell, GetStockObject(selected ? BLACK_BRUSH : WHITE_BRUSH));
  SetTextColor(MainDC, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
  DrawName(entry);
  int kind = IconCellOf(entry.kind);
  BitBlt(MainDC, entry.cellX, entry.cellY + 1, IconWidth, IconHeight, IconStripDC, kind * IconWidth,
         0, SRCCOPY);
}

// The fill takes in the strip left of the list too, where a highlighted cell
// of the first column reaches (its background starts 2 pixels left of
// cellX): a cell that is empty now leaves no black stub of the old one.
void DrawList() {
  PlaceRenameEdit();
  RECT area = {(int16_t)(ListLeft() - CellOverlap), 0, MainClient.right, MainClient.bottom};
  FillRect(MainDC, &area, GetStockObject(WHITE_BRUSH));
  for (int32_t i = FirstShownIndex(); i < ShownEnd(); ++i)
    DrawEntry(i);
}

bool IsMoveKey(WORD vk) {
  switch (vk) {
  case VK_DOWN:
  case VK_UP:
  case VK_RIGHT:
  case VK_LEFT:
  case VK_NEXT:
  case VK_PRIOR:
  case VK_HOME:
  case VK_END:
    return true;
  default:
    return false;
  }
}

void MoveSelection(WORD vk) {
  if (!IsMoveKey(vk))
    return;
  int32_t target = TargetOfKey(vk);
  PreviousIndex = SelectedIndex;
  // No wrap-around; an empty list keeps index 0, which HasSelection refuses.
  target = std::min(target, EntryCount - 1);
  SelectedIndex = std::max<int32_t>(target, 0);
  // A page moves the list with the selection, so the selection keeps its
  // place on screen.
  if (vk == VK_NEXT || vk == VK_PRIOR) {
    int32_t top = TopIndex + (vk == VK_NEXT ? PageOfEntries() : -PageOfEntries());
    top = std::min(top, LastTopIndex());
    top = std::max<int32_t>(top, 0);
    if (top != TopIndex) {
      TopIndex = top;
      ScrollToSelection();
      LayoutEntries();
      DrawList();
      UpdateSelectedPath();
      if (HasSelection() && EntryTable[SelectedIndex].kind != Directory &&
          SelectedIndex != PreviousIndex)
        ShowSelectedEntry();
      return;
    }
  }
  FollowSelection();
}

void FollowSelection() {
  ShowSelectionMove(ScrollToSelection() != 0);
  UpdateSelectedPath();
  if (HasSelection() && EntryTable[SelectedIndex].kind != Directory &&
      SelectedIndex != PreviousIndex)
    ShowSelectedEntry();
}

// One column per notch, the selection left where it is; a wheel that turns
// in finer steps adds them up to notches.
void WheelList(int delta) {
  if (RowsPerColumn <= 0)
    return;
  WheelRest += delta;
  int notches = WheelRest / WheelNotch;
  WheelRest -= notches * WheelNotch;
  int32_t top = TopIndex - notches * RowsPerColumn; // away from the user: back
  top = std::min(top, LastTopIndex());
  top = std::max<int32_t>(top, 0);
  if (top == TopIndex)
    return;
  TopIndex = top;
  LayoutEntries();
  DrawList();
}

// The entry under the pointer is in view, so following it never scrolls.
void ClickEntry(int16_t x, int16_t y) {
  PreviousIndex = SelectedIndex;
  HitTestEntry(x, y);
  if (SelectedIndex != PreviousIndex)
    FollowSelection();
}

// The first click of the pair has already selected and shown the entry.
void DoubleClickEntry(int16_t x, int16_t y) {
  HitTestEntry(x, y);
  DrawList();
  EnterSelectedEntry();
}

void ResetList() {
  RowsPerColumn = 0;
  WheelRest = 0;
}
