// The list's cells on screen, pixel for pixel: the background from two
// pixels left of cellX to cellX + 100 and 14 rows down, the icon copied
// unchanged from the strip at (cellX, cellY + 1), the name from cellX + 20,
// black on white or white on black for the selected cell.
#include "program_test.h"

namespace {

constexpr COLORREF Black = RGB(0, 0, 0);
constexpr COLORREF White = RGB(255, 255, 255);

class CellTest : public ProgramTest {
protected:
  // The strip's pixel of a kind's icon, read from the strip itself.
  COLORREF StripPixel(int kind, int x, int y) { return GetPixel(IconStripDC, 16 * kind + x, y); }

  // Checks one cell: every pixel of its background rectangle is the icon's,
  // the background colour, or (from cellX + 20 on) the text colour.
  void CheckCell(int16_t index, bool selected) {
    const FileEntry &e = EntryTable[index];
    COLORREF background = selected ? Black : White, ink = selected ? White : Black;
    int inkPixels = 0, firstInk = 10000;
    for (int y = e.cellY; y < e.cellY + 14; ++y)
      for (int x = e.cellX - 2; x < e.cellX + 100; ++x) {
        COLORREF got = GetPixel(MainDC, x, y);
        int ix = x - e.cellX, iy = y - e.cellY - 1;
        if (ix >= 0 && ix < 16 && iy >= 0 && iy < 12) {
          ASSERT_EQ(got, StripPixel(e.kind, ix, iy)) << "icon pixel " << ix << "," << iy;
          continue;
        }
        if (got == ink) {
          ++inkPixels;
          firstInk = std::min(firstInk, x - e.cellX);
          continue;
        }
        ASSERT_EQ(got, background) << "background pixel " << x << "," << y;
      }
    EXPECT_GT(inkPixels, 10) << "the name is drawn";
    EXPECT_GE(firstInk, 20) << "the name starts at cellX + 20";
    EXPECT_LE(firstInk, 22);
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
  CheckCell(0, true);
  CheckCell(1, false);
  CheckCell(2, false);
  // The inverted background reaches two pixels left of cellX, over the
  // strip between the pane and the list; the next row's stays white.
  EXPECT_EQ(GetPixel(MainDC, 338, 5), Black);
  EXPECT_EQ(GetPixel(MainDC, 338, 14 + 5), White);
  // Below the last cell the list area is white.
  EXPECT_EQ(GetPixel(MainDC, 400, 3 * 14 + 1), White);
}

TEST_F(CellTest, SelectedCellOfTheNextColumnOverlapsTheOneBeforeByTwoPixels) {
  for (int i = 0; i < 25; ++i)
    Write("f" + std::to_string(100 + i) + ".txt", "x");
  StartMain("", 640, 300); // 21 rows a column
  ASSERT_EQ(RowsPerColumn, 21);
  SelectedIndex = 21; // top of the second column
  DrawList();
  CheckCell(21, true);
  const FileEntry &second = EntryTable[21];
  EXPECT_EQ(second.cellX, 440);
  EXPECT_EQ(GetPixel(MainDC, 438, 5), Black);
  EXPECT_EQ(GetPixel(MainDC, 439, 5), Black);
}

} // namespace
