// The list's cells, its scrolling by columns, the hit test, the arrow keys
// and the clicks. A client area of 600 x 300 gives 21 rows per column and
// 63 visible entries, with the list from x = 300.
#include "program_test.h"

namespace {

class ListTest : public ProgramTest {
protected:
  void SetUp() override {
    ProgramTest::SetUp();
    UseEntryTable();
    MainClient = RECT{0, 0, 600, 300};
  }

  void FillFiles(int count) {
    EntryCount = 0;
    for (int i = 0; i < count; ++i)
      AddEntry("f" + std::to_string(1000 + i));
    LayoutEntries();
  }
};

TEST_F(ListTest, CellsFillColumnsTopToBottom) {
  FillFiles(70);
  EXPECT_EQ(RowsPerColumn, 21);
  const struct {
    int index, x, y;
  } cells[] = {{0, 300, 0},    {1, 300, 14}, {20, 300, 280}, {21, 400, 0},
               {62, 500, 280}, {63, 600, 0}}; // the fourth column lies right of the client area
  for (const auto &c : cells) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(EntryTable[c.index].cellX, c.x);
    EXPECT_EQ(EntryTable[c.index].cellY, c.y);
  }
  TopIndex = 21;
  LayoutEntries();
  EXPECT_EQ(EntryTable[21].cellX, 300);
  EXPECT_EQ(EntryTable[21].cellY, 0);
  EXPECT_EQ(EntryTable[42].cellX, 400);
}

// One row per column: the 1251st entry's column is far beyond 16 bits,
// and no cell may wrap round into view.
TEST_F(ListTest, FarColumnsStayOutOfView) {
  MainClient = RECT{0, 0, 600, 20};
  FillFiles(ExactSortEntries);
  ASSERT_EQ(RowsPerColumn, 1);
  for (int i = 3; i < EntryCount; ++i)
    ASSERT_GE(EntryTable[i].cellX, 600) << i;
}

struct MoveCase {
  const char *name;
  int count;
  int16_t selected, top;
  WORD key;
  int16_t expectSelected, expectTop;
};

TEST_F(ListTest, ArrowKeysMoveAndScrollByColumns) {
  const MoveCase cases[] = {
      {"down to the next column without scrolling", 100, 20, 0, VK_DOWN, 21, 0},
      {"down past the last visible scrolls a column", 100, 62, 0, VK_DOWN, 63, 21},
      {"right keeps the row", 100, 5, 0, VK_RIGHT, 26, 0},
      {"right with no entry in the row takes the last", 30, 15, 0, VK_RIGHT, 29, 0},
      {"left from the first column at the top", 100, 5, 0, VK_LEFT, 0, 0},
      {"left before the top scrolls back", 100, 25, 21, VK_LEFT, 4, 0},
      {"up at the first entry stays", 10, 0, 0, VK_UP, 0, 0},
      {"down at the last entry stays", 10, 9, 0, VK_DOWN, 9, 0},
      {"home goes to the first entry and the first column", 100, 70, 21, VK_HOME, 0, 0},
      {"end goes to the last entry's column", 100, 3, 0, VK_END, 99, 42},
      {"page down moves the list and the selection a page", 300, 5, 0, VK_NEXT, 68, 63},
      {"page down near the end stops at the last page", 100, 40, 21, VK_NEXT, 99, 42},
      {"page up at the first page goes to the first entry", 100, 40, 0, VK_PRIOR, 0, 0},
      {"page up moves a page back", 300, 70, 63, VK_PRIOR, 7, 0},
      {"other keys do nothing", 10, 3, 0, VK_F1, 3, 0},
  };
  for (const MoveCase &c : cases) {
    SCOPED_TRACE(c.name);
    TopIndex = c.top;
    FillFiles(c.count);
    SelectedIndex = c.selected;
    MoveSelection(c.key);
    EXPECT_EQ(SelectedIndex, c.expectSelected);
    EXPECT_EQ(TopIndex, c.expectTop);
  }
}

TEST_F(ListTest, ScrollToSelectionReportsAChange) {
  FillFiles(200);
  SelectedIndex = 130;
  EXPECT_EQ(ScrollToSelection(), 1);
  EXPECT_EQ(TopIndex, 84); // four columns on: 130 is in the third visible one
  EXPECT_EQ(ScrollToSelection(), 0);
  SelectedIndex = 0;
  EXPECT_EQ(ScrollToSelection(), 1);
  EXPECT_EQ(TopIndex, 0);
}

// Less than one row high: nowhere to scroll, and every operation ends.
TEST_F(ListTest, NoWholeRowEndsEveryOperation) {
  MainClient = RECT{0, 0, 600, 10};
  FillFiles(20);
  ASSERT_EQ(RowsPerColumn, 0);
  SelectedIndex = 15;
  EXPECT_EQ(ScrollToSelection(), 0);
  EXPECT_EQ(TopIndex, 0);
  for (WORD key : {VK_DOWN, VK_RIGHT, VK_LEFT, VK_UP})
    MoveSelection(key);
  EXPECT_EQ(SelectedIndex, 15); // down, right and left by 0 rows, up
}

TEST_F(ListTest, EmptyListKeepsIndexZeroAndSelectsNothing) {
  EntryCount = 0;
  LayoutEntries();
  for (WORD key : {VK_DOWN, VK_RIGHT, VK_UP, VK_LEFT}) {
    MoveSelection(key);
    EXPECT_EQ(SelectedIndex, 0);
    EXPECT_FALSE(HasSelection());
  }
  ClickEntry(310, 5);
  DoubleClickEntry(310, 5);
  EXPECT_EQ(SelectedIndex, 0);
  EXPECT_STREQ(SelectedPath, "c:\\");
}

struct HitCase {
  const char *name;
  int16_t x, y;
  int16_t expected;
};

TEST_F(ListTest, HitTestTakesTheLaterCellOnSharedEdges) {
  FillFiles(25); // column 0 full, column 1 holds entries 21 to 24
  const HitCase cases[] = {
      {"inside the first cell", 310, 5, 0},
      {"on the line between two rows", 310, 14, 1},
      {"on the line between two columns", 400, 5, 21},
      {"the bottom edge of the last row", 310, 294, 20},
      {"below the last entry of a column", 410, 100, 7},
      {"left of the list", 100, 5, 7},
      {"the right edge of the second column", 500, 5, 21},
      {"right of the last column", 599, 5, 7},
  };
  for (const HitCase &c : cases) {
    SCOPED_TRACE(c.name);
    SelectedIndex = 7;
    HitTestEntry(c.x, c.y);
    EXPECT_EQ(SelectedIndex, c.expected);
  }
}

class ListOnDiskTest : public ListTest {
protected:
  void SetUp() override {
    ListTest::SetUp();
    MakeDir("Sub");
    Write("Alpha.TXT", "x");
    Write("beta.txt", "x");
    EntryCount = ScanDirectory();
    SortEntries(0); // Sub, Alpha.TXT, beta.txt
  }
};

// Onto a file: its name as on disk goes to SelectedPath to be shown; onto a
// directory: the title path stays.
TEST_F(ListOnDiskTest, MovingOntoAFileNamesItForShowing) {
  ASSERT_EQ(Names(), (std::vector<std::string>{"Sub", "Alpha.TXT", "beta.txt"}));
  MoveSelection(VK_DOWN);
  EXPECT_STREQ(SelectedPath, "Alpha.TXT");
  MoveSelection(VK_UP);
  EXPECT_STREQ(SelectedPath, "c:\\Sub");
  MoveSelection(VK_UP); // did not move: the title again, nothing shown
  EXPECT_STREQ(SelectedPath, "c:\\Sub");
}

TEST_F(ListOnDiskTest, ClickSelectsAndDoubleClickEnters) {
  ClickEntry(310, 20);
  EXPECT_EQ(SelectedIndex, 1);
  EXPECT_STREQ(SelectedPath, "Alpha.TXT");
  ClickEntry(310, 20); // the same entry: nothing more
  EXPECT_STREQ(SelectedPath, "Alpha.TXT");
  ClickEntry(310, 5);
  EXPECT_EQ(SelectedIndex, 0);
  EXPECT_STREQ(SelectedPath, "c:\\Sub");
  DoubleClickEntry(310, 5);
  EXPECT_EQ(CurrentDirectory(), "c:\\Sub");
  EXPECT_EQ(Names(), (std::vector<std::string>{".."}));
}

TEST_F(ListOnDiskTest, DoubleClickOnNothingEntersTheSelectedDirectory) {
  SelectedIndex = 0;
  DoubleClickEntry(100, 100);
  EXPECT_EQ(CurrentDirectory(), "c:\\Sub");
}

} // namespace
