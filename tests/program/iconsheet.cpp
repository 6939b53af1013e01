// The icon sheet: the icons of program and icon files in 40-pixel cells,
// wrapped at the pane's right edge, rebuilt from the file at every repaint
// without keeping a handle.
#include "image_test.h"

#include "icon_files.h"

namespace {

using namespace iconfiles;
using imagetest::PaneGrey;

constexpr int Cell = 40;

// Icon i of the sheet's program is one solid colour of its own.
COLORREF IconColour(int i) {
  return RGB(40 * i, 255 - 30 * i, 128 + 16 * i);
}

Bytes ProgramOfIcons(int count) {
  std::vector<std::vector<Image>> groups;
  for (int i = 0; i < count; ++i)
    groups.push_back({SolidIcon(32, 4, IconColour(i))});
  return PeFile(IconResources(groups), false);
}

class IconSheetTest : public ImageTest {
protected:
  void SetUp() override {
    ImageTest::SetUp();
    heldIcons = LiveIcons(); // the program's own: its class icon, for one
  }

  static int LiveIcons() { return kernel::CountHandles(kernel::HandleKind::Icon); }

  // Sizes the main window so that the view pane's client area is `width` wide.
  void SetPaneWidth(int width) {
    RECT frame;
    GetWindowRect(MainWindow, &frame);
    SetWindowPos(MainWindow, 0, 0, 0, frame.right - frame.left + width - ViewClient.right,
                 frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_EQ(ViewClient.right, width);
  }

  // Whether the pane shows icon i at (x, y): its colour inside the icon,
  // the pane's grey in the 8-pixel gap to its right.
  bool IconAt(int i, int x, int y) const {
    return Pane(x + 16, y + 16) == IconColour(i) && Pane(x + 4, y + 28) == IconColour(i) &&
           (x + 36 >= ViewClient.right || Pane(x + 36, y + 16) == PaneGrey);
  }

  bool PaneIsClear() const {
    for (int y = 0; y < ViewClient.bottom; y += 3)
      for (int x = 0; x < ViewClient.right; x += 3)
        if (Pane(x, y) != PaneGrey)
          return false;
    return true;
  }

  int heldIcons = 0;
};

TEST_F(IconSheetTest, IconsWrapAtThePanesRightEdge) {
  Write("seven.exe", ProgramOfIcons(7));
  struct Case {
    int paneWidth;
    int perRow;
  };
  const Case cases[] = {{100, 2}, {200, 5}, {239, 5}, {30, 1}, {280, 7}};
  for (const Case &row : cases) {
    SCOPED_TRACE("pane " + std::to_string(row.paneWidth));
    SetPaneWidth(row.paneWidth);
    Show("seven.exe");
    EXPECT_EQ(ShownType, Icons);
    for (int i = 0; i < 7; ++i)
      EXPECT_TRUE(IconAt(i, i % row.perRow * Cell, i / row.perRow * Cell)) << "icon " << i;
    // Where an eighth icon would go, the pane stays grey.
    EXPECT_EQ(Pane(7 % row.perRow * Cell + 16, 7 / row.perRow * Cell + 16), PaneGrey);
  }
  EXPECT_EQ(LiveIcons(), heldIcons);
}

TEST_F(IconSheetTest, FilesWithOneIconOrNone) {
  Write("one.ico", IcoFile({SolidIcon(32, 8, IconColour(0))}));
  Show("one.ico");
  EXPECT_EQ(ShownType, Icons);
  EXPECT_TRUE(IconAt(0, 0, 0));
  EXPECT_EQ(Pane(Cell + 16, 16), PaneGrey);

  struct Case {
    const char *name;
    Bytes file;
  };
  const Case cases[] = {
      {"none.exe", PeFile(IconResources({}), false)},
      {"dos.exe", DosProgram()},
      {"broken.ico", {0, 0, 1, 0, 1, 0}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Write(row.name, row.file);
    Show(row.name);
    EXPECT_EQ(ShownType, Icons);
    EXPECT_TRUE(PaneIsClear());
  }
  EXPECT_EQ(LiveIcons(), heldIcons);
}

// Each repaint extracts the icons anew and releases every one: the sheet
// stays the same and no handle or block is left over.
TEST_F(IconSheetTest, RepaintingKeepsTheSheetAndLeaksNothing) {
  Write("five.exe", ProgramOfIcons(5));
  SetPaneWidth(200);
  Show("five.exe");
  imagetest::RgbPicture first = PaneRgb(ViewClient.right, ViewClient.bottom);
  int globals = kernel::CountHandles(kernel::HandleKind::Global);
  for (int i = 0; i < 50; ++i) {
    InvalidateRect(ViewWindow, nullptr, TRUE);
    UpdateWindow(ViewWindow);
    if (i % 10 == 0) {
      InvalidateRect(MainWindow, nullptr, TRUE);
      UpdateWindow(MainWindow);
    }
  }
  EXPECT_EQ(PaneRgb(ViewClient.right, ViewClient.bottom), first);
  for (int i = 0; i < 5; ++i)
    EXPECT_TRUE(IconAt(i, i * Cell, 0)) << "icon " << i;
  EXPECT_EQ(LiveIcons(), heldIcons);
  EXPECT_EQ(kernel::CountHandles(kernel::HandleKind::Global), globals);
  EXPECT_EQ(OpenFiles(), 0);
}

} // namespace
