// The list area: three columns of 100 x 14 cells along the right side of
// the main window, filled top to bottom from TopIndex, scrolled by whole
// columns; the arrow keys and the mouse move the selection in it.
#include "browser/browser.h"

#include "image/image.h"
#include "shell/shell.h"

#include <algorithm>
#include <cstring>

int16_t RowsPerColumn = 0;

namespace {

constexpr int CellWidth = 100;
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
// The name stops where the next column's cell begins, two pixels before
// this cell's edge, so no ink of it ever lies in another cell.
constexpr int NameRight = CellWidth - 2;
// A name cut to fit ends in an ellipsis, one glyph.
const char CutMark[] = "\xE2\x80\xA6";
constexpr int CutMarkLength = sizeof CutMark - 1;
// Columns far right of the client area are never seen; their cells stop
// here so that a long list of one-row columns cannot wrap the 16-bit
// coordinate round into view.
constexpr int FarRight = 32000;

int ListLeft() {
  return MainClient.right - ListColumns * CellWidth;
}

// Entries before TopIndex are not laid out, so nothing reads their cells.
int16_t FirstShownIndex() {
  return TopIndex > 0 ? TopIndex : 0;
}

bool IsListed(int index) {
  return EntryTable && index >= FirstShownIndex() && index < EntryCount;
}

// One entry down or up, one column of RowsPerColumn entries right or left.
int StepOfKey(WORD vk) {
  switch (vk) {
  case VK_DOWN:
    return 1;
  case VK_UP:
    return -1;
  case VK_RIGHT:
    return RowsPerColumn;
  case VK_LEFT:
    return -RowsPerColumn;
  default:
    return 0;
  }
}

int TextWidth(const char *text, int length) {
  return LOWORD(GetTextExtent(MainDC, text, length));
}

// The start of the character that holds byte at: a cut never splits a
// UTF-8 sequence.
int CharacterStart(const char *text, int at) {
  while (at > 0 && ((unsigned char)text[at] & 0xC0) == 0x80)
    --at;
  return at;
}

// The longest start of a name too wide for width pixels that fits in them
// and ends between two characters. The width of the start up to the
// character at a byte grows with the byte's place, so a binary search over
// the places finds it.
int FittingLength(const char *name, int length, int width) {
  int fits = 0, tooWide = length;
  while (tooWide - fits > 1) {
    int middle = (fits + tooWide) / 2;
    if (TextWidth(name, CharacterStart(name, middle)) <= width)
      fits = middle;
    else
      tooWide = middle;
  }
  return CharacterStart(name, fits);
}

// The name from cellX + 20, clipped to its cell; one that does not fit is
// cut and marked.
void DrawName(const FileEntry &entry) {
  RECT box = {(int16_t)(entry.cellX + NameLeft), entry.cellY, (int16_t)(entry.cellX + NameRight),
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
  int kept = FittingLength(entry.name, length, room - TextWidth(CutMark, CutMarkLength));
  memcpy(shown, entry.name, (size_t)kept);
  memcpy(shown + kept, CutMark, (size_t)CutMarkLength);
  DrawText(MainDC, shown, kept + CutMarkLength, &box, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}

} // namespace

void LayoutEntries() {
  RowsPerColumn = (int16_t)std::max(0, MainClient.bottom / RowHeight);
  if (!EntryTable)
    return;
  int column = 0;
  int row = 0;
  for (int i = FirstShownIndex(); i < EntryCount; ++i) {
    EntryTable[i].cellX = (int16_t)std::min(column * CellWidth + ListLeft(), FarRight);
    EntryTable[i].cellY = (int16_t)(row * RowHeight);
    if (++row == RowsPerColumn) {
      row = 0;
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
    TopIndex = (int16_t)std::max(0, TopIndex - RowsPerColumn);
    changed = 1;
  }
  while (SelectedIndex >= TopIndex + RowsPerColumn * ListColumns) {
    TopIndex = (int16_t)(TopIndex + RowsPerColumn);
    changed = 1;
  }
  return changed;
}

// Bounds are inclusive and the search goes on past a match, so on the line
// between two cells the later entry wins.
void HitTestEntry(int16_t x, int16_t y) {
  if (!EntryTable)
    return;
  for (int i = FirstShownIndex(); i < EntryCount; ++i) {
    const FileEntry &entry = EntryTable[i];
    if (entry.cellX <= x && x <= entry.cellX + CellWidth && entry.cellY <= y &&
        y <= entry.cellY + RowHeight)
      SelectedIndex = (int16_t)i;
  }
}

void DrawEntry(int16_t index) {
  if (!IsListed(index))
    return;
  const FileEntry &entry = EntryTable[index];
  bool selected = index == SelectedIndex;
  RECT cell = {(int16_t)(entry.cellX - 2), entry.cellY, (int16_t)(entry.cellX + CellWidth),
               (int16_t)(entry.cellY + RowHeight)};
  FillRect(MainDC, &cell, GetStockObject(selected ? BLACK_BRUSH : WHITE_BRUSH));
  SetTextColor(MainDC, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
  DrawName(entry);
  int kind = IconCellOf(entry.kind);
  BitBlt(MainDC, entry.cellX, entry.cellY + 1, IconWidth, IconHeight, IconStripDC, kind * IconWidth,
         0, SRCCOPY);
}

void DrawList() {
  RECT area = {(int16_t)ListLeft(), 0, MainClient.right, MainClient.bottom};
  FillRect(MainDC, &area, GetStockObject(WHITE_BRUSH));
  for (int i = FirstShownIndex(); i < EntryCount; ++i)
    DrawEntry((int16_t)i);
}

void MoveSelection(WORD vk) {
  if (vk != VK_DOWN && vk != VK_UP && vk != VK_RIGHT && vk != VK_LEFT)
    return;
  PreviousIndex = SelectedIndex;
  // No wrap-around; an empty list keeps index 0, which HasSelection refuses.
  int index = SelectedIndex + StepOfKey(vk);
  index = std::min(index, EntryCount - 1);
  index = std::max(index, 0);
  SelectedIndex = (int16_t)index;
  FollowSelection();
}

void FollowSelection() {
  if (ScrollToSelection()) {
    LayoutEntries();
    DrawList();
  } else {
    DrawEntry(PreviousIndex);
    DrawEntry(SelectedIndex);
  }
  UpdateSelectedPath();
  if (HasSelection() && EntryTable[SelectedIndex].kind != Directory &&
      SelectedIndex != PreviousIndex)
    ShowSelectedEntry();
}

void ClickEntry(int16_t x, int16_t y) {
  PreviousIndex = SelectedIndex;
  HitTestEntry(x, y);
  if (SelectedIndex == PreviousIndex)
    return;
  DrawEntry(PreviousIndex);
  DrawEntry(SelectedIndex);
  UpdateSelectedPath();
  if (HasSelection() && EntryTable[SelectedIndex].kind != Directory)
    ShowSelectedEntry();
}

// The first click of the pair has already selected and shown the entry.
void DoubleClickEntry(int16_t x, int16_t y) {
  HitTestEntry(x, y);
  DrawList();
  EnterSelectedEntry();
}
