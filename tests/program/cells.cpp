// The list's cells on screen, pixel for pixel: the background from two
// pixels left of cellX to cellX + 100 and 14 rows down, the icon copied
// unchanged from the strip at (cellX, cellY + 1), the name from cellX + 20
// up to where the next column's cell begins, black on white or white on
// black for the selected cell; a name too long for its cell is cut in the
// middle, between two characters, keeping its start and its end with the
// extension, an ellipsis where it is cut.
#include "program_test.h"

#include <cstring>

namespace {

constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF White = RGB(255, 255, 255);
const char Ellipsis[] = "\xE2\x80\xA6";

class CellTest : public ProgramTest {
protected:
  // From cellX + 20 to two pixels before the next column: 78 in the
  // period's 100-pixel columns.
  int NameRoom() const { return ColumnWidth() - 22; }

  // The strip's pixel of a kind's icon, read from the strip itself.
  COLORREF StripPixel(int kind, int x, int y) { return GetPixel(IconStripDC, 16 * kind + x, y); }

  int Width(const std::string &text) {
    return LOWORD(GetTextExtent(MainDC, text.c_str(), (int)text.size()));
  }

  // The longest start (or end) of a name, cut between two characters, that
  // fits in room pixels; every place is tried.
  std::string LongestStart(const std::string &name, int room) {
    std::string best;
    for (size_t end = 0; end <= name.size(); ++end)
      if ((end == name.size() || ((unsigned char)name[end] & 0xC0) != 0x80) &&
          Width(name.substr(0, end)) <= room)
        best = name.substr(0, end);
    return best;
  }
  std::string LongestEnd(const std::string &name, int room) {
    std::string best;
    for (size_t start = name.size() + 1; start-- > 0;)
      if ((start == name.size() || ((unsigned char)name[start] & 0xC0) != 0x80) &&
          Width(name.substr(start)) <= room)
        best = name.substr(start);
    return best;
  }

  // What the cell should show of a name: all of it; or a third of the room
  // for its start and the rest for its end, which holds the extension
  // whole (the start gives way to it); or, where not even the extension
  // fits, the start alone.
  std::string ShownName(const std::string &name) {
    if (Width(name) <= NameRoom())
      return name;
    int kept = NameRoom() - Width(Ellipsis);
    size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    if (Width(extension) > kept)
      return LongestStart(name, kept) + Ellipsis;
    std::string head = LongestStart(name, kept / 3);
    std::string tail = LongestEnd(name, kept - Width(head));
    if (tail.size() < extension.size()) {
      tail = extension;
      head = LongestStart(name, kept - Width(tail));
    }
    return head + Ellipsis + tail;
  }

  Ink InkOfShownName(const std::string &name) {
    return InkOfListText(ShownName(name), NameRoom(), 14);
  }

  COLORREF BackgroundOf(int index) { return index == SelectedIndex ? Black : White; }

  // The entry shown in the same row one column over, or -1.
  int Neighbour(int index, int columns) {
    int other = index + columns * RowsPerColumn;
    if (other < TopIndex || other >= EntryCount || RowsPerColumn <= 0)
      return -1;
    int column = (other - TopIndex) / RowsPerColumn;
    return column >= 0 && column < ListColumns ? other : -1;
  }

  // Checks one cell: its icon is exactly the strip's, its name exactly what
  // it should show, and every other pixel its background. The two pixels
  // it shares with a neighbour hold one of the two backgrounds.
  void CheckCell(int32_t index) {
    SCOPED_TRACE(std::string("cell ") + std::to_string(index) + " " + EntryTable[index].name);
    const FileEntry &e = EntryTable[index];
    COLORREF background = BackgroundOf(index), ink = index == SelectedIndex ? White : Black;
    int left = Neighbour(index, -1), right = Neighbour(index, 1);
    Ink name;
    int width = ColumnWidth();
    for (int y = e.cellY; y < e.cellY + 14; ++y)
      for (int x = e.cellX - 2; x < e.cellX + width; ++x) {
        COLORREF got = GetPixel(MainDC, x, y);
        int ix = x - e.cellX, iy = y - e.cellY - 1;
        if (ix < 0 || ix >= width - 2) {
          int other = ix < 0 ? left : right;
          if (got != background && other >= 0)
            ASSERT_EQ(got, BackgroundOf(other)) << "shared pixel " << x << "," << y;
          else
            ASSERT_EQ(got, background) << "edge pixel " << x << "," << y;
        } else if (ix < 16 && iy >= 0 && iy < 12) {
          ASSERT_EQ(got, StripPixel(e.kind, ix, iy)) << "icon pixel " << ix << "," << iy;
        } else if (ix >= 20 && got == ink) {
          name.insert({ix - 20, y - e.cellY});
        } else {
          ASSERT_EQ(got, background) << "background pixel " << x << "," << y;
        }
      }
    EXPECT_EQ(name, InkOfShownName(e.name));
  }

  // Every cell of the list area, and white where no cell is.
  void CheckList() {
    int shown = std::min<int>(EntryCount - TopIndex, RowsPerColumn * ListColumns);
    for (int i = 0; i < shown; ++i) {
      CheckCell(TopIndex + i);
      if (HasFailure())
        return;
    }
    int listLeft = MainClient.right - ListAreaWidth(), width = ColumnWidth();
    for (int p = std::max(shown, 0); p < RowsPerColumn * ListColumns; ++p) {
      int x = listLeft + width * (p / RowsPerColumn), y = 14 * (p % RowsPerColumn);
      EXPECT_EQ(GetPixel(MainDC, x + width / 2, y + 7), White) << "empty cell " << p;
    }
    for (int y = RowsPerColumn * 14; y < MainClient.bottom; ++y)
      ASSERT_EQ(GetPixel(MainDC, listLeft + width * 3 / 2, y), White) << "below the rows, y " << y;
  }
};

TEST_F(CellTest, CellsAreDrawnAtTheirPlacesWithIconAndName) {
  MakeDir("folder");
  Write("picture.gif", "GIF89a not really");
  Write("notes.txt", "x");
  StartMain("", 640, 300);
  ASSERT_EQ(EntryCount, 3);
  DrawList();
  // The first cell stands at x = right - 300, the selected one, inverted.
  EXPECT_EQ(EntryTable[0].cellX, 340);
  EXPECT_EQ(EntryTable[1].cellY, 14);
  CheckList();
  // The inverted background reaches two pixels left of cellX, over the
  // strip between the pane and the list; the next row's stays white.
  EXPECT_EQ(GetPixel(MainDC, 338, 5), Black);
  EXPECT_EQ(GetPixel(MainDC, 338, 14 + 5), White);
}

TEST_F(CellTest, SelectedCellOfTheNextColumnOverlapsTheOneBeforeByTwoPixels) {
  for (int i = 0; i < 25; ++i)
    Write("f" + std::to_string(100 + i) + ".txt", "x");
  StartMain("", 640, 300); // 21 rows a column
  ASSERT_EQ(RowsPerColumn, 21);
  SelectedIndex = 21; // top of the second column
  DrawList();
  CheckCell(21);
  const FileEntry &second = EntryTable[21];
  EXPECT_EQ(second.cellX, 440);
  EXPECT_EQ(GetPixel(MainDC, 438, 5), Black);
  EXPECT_EQ(GetPixel(MainDC, 439, 5), Black);
}

struct NameCase {
  const char *name;
  const char *file;
  bool cut;
};

// Names of every length and script: the cell shows the name whole, or cut
// between two characters with the ellipsis after the cut.
TEST_F(CellTest, LongNamesAreCutBetweenCharactersAndMarked) {
  const NameCase cases[] = {
      {"short", "a.jpg", false},
      {"an ampersand is a letter like any other", "Tom & Jo.gif", false},
      {"camera", "IMG_20240612_181502_holiday-at-the-lake.jpg", true},
      {"spaces and capitals", "Screenshot from 2024-03-05 14-22-10.png", true},
      {"punctuation", "Grandma's 90th birthday (family photo).gif", true},
      {"accented", "caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\xC3\xA9 \xC3\xA9t\xC3\xA9.bmp",
       true},
      {"Greek",
       "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 \xCE\xB8\xCE\xAC\xCE\xBB\xCE\xB1"
       "\xCF\x83\xCF\x83\xCE\xB1 \xCE\xBA\xCE\xB1\xCE\xBB\xCE\xBF\xCE\xBA\xCE\xB1\xCE\xAF"
       "\xCF\x81\xCE\xB9.jpg",
       true},
      {"Cyrillic",
       "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \xD0\xB7\xD0\xB8\xD0\xBC"
       "\xD0\xBE\xD0\xB9 \xD1\x84\xD0\xBE\xD1\x82\xD0\xBE\xD0\xB3\xD1\x80\xD0\xB0"
       "\xD1\x84\xD0\xB8\xD0\xB8.jpg",
       true},
      {"CJK",
       "\xE5\xAE\xB6\xE6\x97\x8F\xE5\x86\x99\xE7\x9C\x9F\xE4\xBA\xAC\xE9\x83\xBD\xE6\x97"
       "\x85\xE8\xA1\x8C\xE5\xA4\x8F.jpg",
       true},
  };
  for (const NameCase &c : cases)
    Write(c.file, "x");
  StartMain("", 640, 300);
  DrawList();
  for (const NameCase &c : cases) {
    SCOPED_TRACE(c.name);
    int32_t index = FindEntryByDiskName(c.file);
    ASSERT_GE(index, 0);
    EXPECT_EQ(ShownName(c.file) != c.file, c.cut);
    CheckCell(index);
  }
}

// Sixty long names in a window that shows 51: the cells stay exact from
// start-up, through every move of the selection (which scrolls the list a
// column at a time), and after a resize.
TEST_F(CellTest, LongNamesStayInTheirCellsWhateverIsDrawnAfter) {
  const char *const stems[] = {"IMG_20240612_1815", "Screenshot from 2024-03-05 14-22-",
                               "Grandma's 90th birthday (family photo) ", "caf\xC3\xA9 ",
                               "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1 "};
  const char *const extensions[] = {".jpg", ".png", ".gif", ".bmp", ".txt"};
  for (int i = 0; i < 60; ++i)
    Write(stems[i % 5] + std::to_string(10 + i) + "_holiday-at-the-lake" + extensions[i % 5], "x");
  StartMain("", 640, 250);
  ASSERT_EQ(RowsPerColumn, 17);
  RunQueue();
  CheckList();
  for (int step = 0; step < 59 && !HasFailure(); ++step) {
    SCOPED_TRACE("after Down number " + std::to_string(step + 1));
    Press(VK_DOWN);
    CheckList();
  }
  EXPECT_EQ(TopIndex, 17); // scrolled by a column
  for (int step = 0; step < 3 && !HasFailure(); ++step) {
    SCOPED_TRACE("after Left number " + std::to_string(step + 1));
    Press(VK_LEFT);
    CheckList();
  }
  EXPECT_EQ(TopIndex, 0); // and back, as the third Left left the columns shown
  SetWindowPos(MainWindow, 0, 0, 0, 700, 200, SWP_NOMOVE | SWP_NOZORDER);
  RunQueue();
  SCOPED_TRACE("after a resize");
  CheckList();
}

// A phone's camera folder: the names share their first 13 characters, and
// in the period's columns every plain shot's cell still shows another
// name; with the list widened by the divider, every name shows whole.
TEST_F(CellTest, CameraNamesStayApartAndShowWholeInWiderColumns) {
  for (int i = 0; i < 40; ++i)
    Write("IMG_20240612_1830" + std::to_string(10 + i) + (i % 4 ? "" : "_HDR") + ".jpg", "x");
  StartMain("", 640, 300);
  RunQueue();
  auto inkOfName = [](int i) {
    const FileEntry &e = EntryTable[i];
    RECT name{(int16_t)(e.cellX + 20), e.cellY, (int16_t)(e.cellX + ColumnWidth() - 2),
              (int16_t)(e.cellY + 14)};
    return InkIn(MainDC, name, i == SelectedIndex ? White : Black, e.cellX, e.cellY);
  };
  std::set<Ink> plain;
  for (int i = 0; i < 40; ++i)
    if (!strstr(EntryTable[i].name, "HDR"))
      plain.insert(inkOfName(i));
  EXPECT_EQ(plain.size(), 30u) << "cells that look alike";
  CheckList();
  ListWidth = 750;
  SetWindowPos(MainWindow, 0, 0, 0, 1000, 300, SWP_NOMOVE | SWP_NOZORDER);
  RunQueue();
  ASSERT_EQ(ColumnWidth(), 250);
  std::set<Ink> all;
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(ShownName(EntryTable[i].name), EntryTable[i].name);
    all.insert(inkOfName(i));
  }
  EXPECT_EQ(all.size(), 40u);
  CheckList();
}

} // namespace
