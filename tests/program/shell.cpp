// The start-up sequence, the main window's dispatch of keys, commands,
// timer ticks and mouse clicks, its layout and painting, the end of the
// program and the recovery after a JPEG library error.
#include "program_test.h"

#include "user/user.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF LightGrey = RGB(192, 192, 192);

class ShellTest : public ProgramTest {
protected:
  void WriteFiles(int count) {
    for (int i = 0; i < count; ++i) {
      char name[16];
      snprintf(name, sizeof name, "f%04d.txt", i);
      Write(name, "x");
    }
  }
  LRESULT Key(WPARAM key) { return SendMessage(MainWindow, WM_KEYDOWN, key, 1); }
  LRESULT Command(WPARAM id, HWND control = 0, WORD code = 0) {
    return SendMessage(MainWindow, WM_COMMAND, id, MAKELPARAM(control, code));
  }
  LRESULT Tick() { return SendMessage(MainWindow, WM_TIMER, DecodeTimer, 0); }
  // The user drags the main window to a client area of width x height, and
  // everything the change queued is handled.
  void ResizeTo(int width, int height) {
    user::Window *main = user::GetWindow(MainWindow);
    ASSERT_NE(main, nullptr);
    display::InputEvent size;
    size.type = display::InputEvent::Resized;
    size.window = main->backendId;
    size.width = width;
    size.height = height + main->menuBarHeight;
    user::HandleInputEvent(size);
    MSG msg;
    for (int i = 0; i < 50 && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++i)
      DispatchMessage(&msg);
    ASSERT_EQ(MainClient.right, width);
  }
};

TEST_F(ShellTest, StartsWithTheFirstEntrySelectedAndTheDrawingResourcesMade) {
  Write("b.txt", "x");
  Write("a.txt", "x");
  StartMain();
  EXPECT_EQ(EntryCount, 2);
  EXPECT_EQ(SelectedIndex, 0);
  EXPECT_EQ(Title(), "c:\\a.txt");
  EXPECT_STREQ(SelectedPath, "c:\\a.txt");
  EXPECT_NE(MainDC, 0);
  EXPECT_NE(IconStripDC, 0);
  EXPECT_NE(IconStripBitmap, 0);
  EXPECT_NE(ListFont, 0);
  ASSERT_NE(ImageBufferPtr, nullptr);
  EXPECT_EQ(GlobalSize(ImageBufferHandle), 1064u);
  const BITMAPINFOHEADER *header = ImageHeader();
  EXPECT_EQ(header->biSize, 40u);
  EXPECT_EQ(header->biPlanes, 1);
  EXPECT_EQ(header->biWidth, 0);
  EXPECT_EQ(header->biHeight, 0);
  EXPECT_EQ(header->biBitCount, 0);
  EXPECT_EQ(header->biCompression, 0u);
  EXPECT_NE(EntryTable, nullptr);
  EXPECT_NE(EntryNames, nullptr);
}

// 640 x 300: 21 rows a column, so entry 70 lies in the fourth column and
// the list scrolls by one column to show it.
TEST_F(ShellTest, CommandLineFileIsSelectedAndScrolledIntoView) {
  WriteFiles(80);
  StartMain("f0070.txt", 640, 300);
  EXPECT_EQ(SelectedIndex, 70);
  EXPECT_EQ(TopIndex, 21);
  EXPECT_EQ(Title(), "c:\\f0070.txt");
}

TEST_F(ShellTest, CommandLineFileElsewhereSelectsTheEntryOfTheSameName) {
  MakeDir("other");
  Write("other/b.txt", "x");
  Write("a.txt", "x");
  Write("b.txt", "x");
  StartMain("c:\\other\\b.txt"); // the list: other, a.txt, b.txt
  EXPECT_EQ(SelectedIndex, 2);
  EXPECT_EQ(Title(), "c:\\b.txt");
}

TEST_F(ShellTest, CommandLineFileElsewhereWithoutANamesakeSelectsTheFirst) {
  MakeDir("other");
  Write("other/zz.txt", "x");
  Write("a.txt", "x");
  Write("b.txt", "x");
  StartMain("c:\\other\\zz.txt");
  EXPECT_EQ(SelectedIndex, 0);
  EXPECT_EQ(Title(), "c:\\other");
}

// A tail longer than any path is not cut into the name of another file.
TEST_F(ShellTest, OverlongCommandTailIsNotTaken) {
  Write("a.txt", "x");
  StartMain(std::string(PathSize + 10, 'a'));
  EXPECT_EQ(Title(), "c:\\a.txt");
}

TEST_F(ShellTest, KeysOutsideTheTableChangeNothing) {
  WriteFiles(5);
  StartMain();
  for (WPARAM key : std::initializer_list<WPARAM>{VK_INSERT, VK_F1, 'A', VK_SPACE, VK_TAB}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(Key(key), 0);
    EXPECT_EQ(SelectedIndex, 0);
    EXPECT_EQ(Title(), "c:\\f0000.txt");
  }
  Key(VK_DOWN);
  EXPECT_EQ(SelectedIndex, 1);
  Key(VK_RIGHT);
  EXPECT_EQ(SelectedIndex, 4);
  Key(VK_UP);
  Key(VK_LEFT);
  EXPECT_EQ(SelectedIndex, 0);
}

TEST_F(ShellTest, EscapeStopsADecodeAndOtherwiseDoesNothing) {
  Write("a.txt", "x");
  StartMain();
  Key(VK_ESCAPE);
  GifActive = 1;
  ImageFile = HFILE_ERROR;
  Key(VK_ESCAPE);
  EXPECT_EQ(GifActive, 0);
}

TEST_F(ShellTest, TimerTicksDriveOnlyARunningGifOrJpeg) {
  StartMain();
  ShownType = Bmp;
  GifActive = 1;
  ImageFile = HFILE_ERROR;
  EXPECT_EQ(Tick(), 0);
  EXPECT_EQ(GifActive, 1); // the flag of a GIF is no business of a BMP's tick
  ShownType = Gif;
  GifActive = 0;
  Tick();
  EXPECT_EQ(GifActive, 0);
  // Every row there (0 of 0): the tick finishes the decode.
  ShownType = Gif;
  GifActive = 1;
  CurrentRow = 0;
  Tick();
  EXPECT_EQ(GifActive, 0);
}

TEST_F(ShellTest, MenuCommandsOutsideTheTableDoNothing) {
  Write("a.txt", "x");
  StartMain();
  for (WPARAM id : {0, 40000, 40005, 40007, 1}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Command(id), 0);
    EXPECT_TRUE(IsWindow(MainWindow));
  }
  EXPECT_EQ(Title(), "c:\\a.txt");
}

TEST_F(ShellTest, DriveButtonCommandChangesTheDrive) {
  std::string d = root + "/d";
  mkdir(d.c_str(), 0755);
  testsupport::WriteFile(d + "/on-d.txt", "x");
  testsupport::WriteFile(windir + "/system.ini", "[drives]\nc=" + driveC + "\nd=" + d + "\n");
  Restart(24);
  Write("on-c.txt", "x");
  StartMain();
  ASSERT_NE(DriveButtons[3], 0);
  Command(0, DriveButtons[3], 0x1234); // whatever the notification
  EXPECT_EQ(Title(), "d:\\on-d.txt");
  Command(0, DriveButtons[2], BN_CLICKED);
  EXPECT_EQ(Title(), "c:\\on-c.txt");
}

// The box's notifications end nothing, not even EN_MAXTEXT (a full box
// refuses a key and the edit goes on); F2 while it is open does nothing.
TEST_F(ShellTest, NoNotificationOfTheRenameBoxEndsIt) {
  Write("a.txt", "x");
  StartMain();
  Key(VK_F2);
  ASSERT_EQ(RenameActive, 1);
  HWND edit = RenameEdit;
  Key(VK_F2);
  EXPECT_EQ(RenameEdit, edit);
  for (WORD code : {EN_CHANGE, EN_UPDATE, EN_KILLFOCUS, EN_ERRSPACE, EN_MAXTEXT}) {
    Command(0, edit, code);
    EXPECT_EQ(RenameActive, 1) << code;
  }
}

struct LoopKey {
  const char *name;
  UINT message;
  WPARAM key;
  bool toTheBox;
  bool taken;
  bool renamed;
};

// Return and Escape, as the loop meets them on their way to the box: Return
// renames (the text was typed into), Escape closes the box; other keys,
// other messages and keys for other windows go on as usual.
TEST_F(ShellTest, TheLoopTakesReturnAndEscapeForTheRenameBox) {
  const LoopKey cases[] = {
      {"Return", WM_KEYDOWN, VK_RETURN, true, true, true},
      {"Escape", WM_KEYDOWN, VK_ESCAPE, true, true, false},
      {"another key", WM_KEYDOWN, VK_LEFT, true, false, false},
      {"the character of Return", WM_CHAR, '\r', true, false, false},
      {"Return for the main window", WM_KEYDOWN, VK_RETURN, false, false, false},
  };
  StartMain();
  for (const LoopKey &c : cases) {
    SCOPED_TRACE(c.name);
    Write("a.txt", "x");
    ReloadList();
    Key(VK_F2);
    ASSERT_NE(RenameEdit, 0);
    SendMessage(RenameEdit, WM_CHAR, 'b', 1);
    MSG msg{c.toTheBox ? RenameEdit : MainWindow, c.message, c.key, 1, 0, {0, 0}};
    EXPECT_EQ(FilterRenameKey(&msg), c.taken);
    EXPECT_EQ(RenameActive, c.taken ? 0 : 1);
    EXPECT_EQ(testsupport::FileExists(Host("a.txt")), !c.renamed);
    EXPECT_EQ(testsupport::FileExists(Host("a.txtb")), c.renamed);
    CancelRename();
    unlink(Host("a.txtb").c_str());
  }
  MSG none{MainWindow, WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
  EXPECT_FALSE(FilterRenameKey(&none)); // no box open
}

TEST_F(ShellTest, ResizeLaysOutTheListAgainAndKeepsTitleAndPicture) {
  WriteFiles(100);
  StartMain("", 640, 300);
  for (int i = 0; i < 70; ++i)
    Key(VK_DOWN);
  ASSERT_EQ(TopIndex, 21);
  std::string title = Title();
  ScrollX = -10;
  ScrollY = -20;
  ShownType = 42; // not shown again
  SendMessage(MainWindow, WM_SIZE, 0, MAKELPARAM(640, 300));
  EXPECT_EQ(SelectedIndex, 70);
  EXPECT_EQ(TopIndex, 21);
  EXPECT_EQ(ScrollX, 0);
  EXPECT_EQ(ScrollY, 0);
  EXPECT_EQ(EntryTable[21].cellX, 340);
  EXPECT_EQ(EntryTable[21].cellY, 0);
  EXPECT_EQ(Title(), title);
  EXPECT_EQ(ShownType, 42);
}

TEST_F(ShellTest, ViewPaneSitsBelowTheDriveBarLeftOfTheList) {
  StartMain("", 640, 480);
  EXPECT_EQ(MainClient.right, 640);
  EXPECT_EQ(MainClient.bottom, 480);
  RECT pane;
  GetWindowRect(ViewWindow, &pane);
  EXPECT_EQ(pane.right - pane.left, 640 - 304);
  EXPECT_EQ(pane.bottom - pane.top, 480 - 24);
  EXPECT_GT(ViewClient.right, 0);
  EXPECT_LE(ViewClient.right, 640 - 304);
  EXPECT_LE(ViewClient.bottom, 480 - 24);
}

// The pane's new part is light grey after the user made the window larger,
// once every paint that the resize left due has been handled.
TEST_F(ShellTest, GrownPaneIsClearedWhole) {
  StartMain("", 640, 480);
  ResizeTo(940, 680);
  EXPECT_EQ(GetPixel(ViewDC, ViewClient.right - 1, ViewClient.bottom - 1), LightGrey);
  EXPECT_EQ(GetPixel(ViewDC, 1, 1), LightGrey);
}

// After a resize the highlight stays on the entry the title and the pane
// show, scrolled into the new layout, so Delete and F2 act on the file the
// user sees. 80 entries, entry 70 selected; 14-pixel rows.
struct ResizeCase {
  const char *name;
  int height;
  int16_t topIndex; // the first entry of the first column shown
};

class ShellResizeTest : public ShellTest, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ShellResizeTest, KeepsTheSelectionInView) {
  const ResizeCase &row = GetParam();
  WriteFiles(80);
  StartMain("f0070.txt", 640, 300);
  ASSERT_EQ(SelectedIndex, 70);
  ResizeTo(640, row.height);
  EXPECT_EQ(SelectedIndex, 70);
  EXPECT_EQ(TopIndex, row.topIndex);
  EXPECT_EQ(Title(), "c:\\f0070.txt");
  const FileEntry &selected = EntryTable[70], &first = EntryTable[row.topIndex];
  EXPECT_EQ(GetPixel(MainDC, selected.cellX + 95, selected.cellY + 5), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(MainDC, first.cellX + 95, first.cellY + 5), White);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShellResizeTest,
                         ::testing::Values(ResizeCase{"taller: 42 rows, all 80 in view", 600, 0},
                                           ResizeCase{"lower: 10 rows, 30 in view", 150, 50}),
                         [](const ::testing::TestParamInfo<ResizeCase> &info) {
                           return info.param.height == 600 ? std::string("Taller")
                                                           : std::string("Lower");
                         });

// Narrower than the list and the margins, lower than the bar: a pane of no
// size, and no drive bar.
TEST_F(ShellTest, TinyWindowGetsAnEmptyPane) {
  StartMain("", 250, 20);
  RECT pane;
  GetWindowRect(ViewWindow, &pane);
  EXPECT_EQ(pane.right - pane.left, 0);
  EXPECT_EQ(pane.bottom - pane.top, 0);
  EXPECT_EQ(RowsPerColumn, 1);
  EXPECT_NE(GetPixel(MainDC, 5, 10), LightGrey);
}

TEST_F(ShellTest, PaintDrawsDriveBarListAndPane) {
  StartMain("", 640, 480);
  SendMessage(MainWindow, WM_PAINT, 0, 0);
  // Only drive c: has a button (x 60 to 90); left of it the bar shows.
  EXPECT_EQ(GetPixel(MainDC, 5, 0), White);
  EXPECT_EQ(GetPixel(MainDC, 5, 10), LightGrey);
  EXPECT_EQ(GetPixel(MainDC, 337, 10), LightGrey); // the bar ends at W - 302
  EXPECT_EQ(GetPixel(MainDC, 345, 470), White);    // the list area
  EXPECT_EQ(GetPixel(ViewDC, 10, 10), LightGrey);  // the cleared pane
}

// The highlighted cell is black with white text; others white.
TEST_F(ShellTest, SelectedCellIsDrawnInverted) {
  Write("a.txt", "x");
  Write("b.txt", "x");
  StartMain("", 640, 480);
  DrawList();
  EXPECT_EQ(GetPixel(MainDC, 340 + 95, 5), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(MainDC, 340 + 95, 14 + 5), White);
  // The icon cell of kind Other is a page outlined in black on white.
  EXPECT_EQ(GetPixel(MainDC, 340 + 3, 1 + 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(MainDC, 340 + 0, 1 + 0), White);
}

TEST_F(ShellTest, MouseClicksSelectAndDoubleClicksEnter) {
  MakeDir("sub");
  Write("a.txt", "x");
  StartMain("", 640, 480);
  SendMessage(MainWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(350, 20));
  EXPECT_EQ(SelectedIndex, 1);
  EXPECT_STREQ(SelectedPath, "a.txt");
  SendMessage(MainWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(350, 5));
  SendMessage(MainWindow, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(350, 5));
  EXPECT_EQ(CurrentDirectory(), "c:\\sub");
}

class ShellEndTest : public ShellTest, public ::testing::WithParamInterface<bool> {};

// File > Exit and the close box end the same way.
TEST_P(ShellEndTest, EndsTheProgramAndSavesThePreferences) {
  StartMain();
  SortMode = 3;
  if (GetParam())
    Command(CommandExit);
  else
    SendMessage(MainWindow, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(MainWindow));
  EXPECT_EQ(EntryTable, nullptr);
  EXPECT_EQ(ImageBufferPtr, nullptr);
  bool quit = false;
  MSG msg;
  for (int i = 0; i < 100 && !quit && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++i)
    quit = msg.message == WM_QUIT;
  EXPECT_TRUE(quit);
  std::string profile = testsupport::ReadFile(windir + "/quilvo.ini");
  EXPECT_NE(profile.find("SortMode=3"), std::string::npos);
  for (const char *key :
       {"DitherMode=", "IdentifyFlag=", "FancyUpFlag=", "SlowDctFlag=", "TwoPassFlag="})
    EXPECT_NE(profile.find(key), std::string::npos) << key;
}

INSTANTIATE_TEST_SUITE_P(ExitOrClose, ShellEndTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Exit" : "Close"; });

// WinMain as the launcher runs it: to the end of its loop, status 0.
TEST_F(ShellTest, WinMainRunsUntilExit) {
  Write("a.txt", "x");
  bool posted = false;
  platform::SetIdleHook([&] {
    if (posted)
      return platform::Idle::Abandon;
    posted = true;
    PostMessage(MainWindow, WM_COMMAND, CommandExit, 0);
    return platform::Idle::Continue;
  });
  platform::RunResult result = platform::RunProgram("");
  EXPECT_FALSE(result.abandoned);
  EXPECT_FALSE(result.exited);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(testsupport::FileExists(windir + "/quilvo.ini"));
}

// After a library error the JPEG unit has released its decode; the shell
// lists afresh and selects by SelectedPath, and shows nothing again.
TEST_F(ShellTest, RecoveryAfterAJpegErrorListsAfreshWithoutShowing) {
  Write("a.txt", "x");
  Write("b.jpg", "x");
  StartMain();
  Write("c.txt", "x");
  lstrcpyn(SelectedPath, "b.jpg", PathSize);
  ShownType = 42;
  RecoverFromJpegError();
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt", "b.jpg", "c.txt"}));
  EXPECT_EQ(SelectedIndex, 1);
  EXPECT_EQ(Title(), "c:\\b.jpg");
  EXPECT_EQ(ShownType, 42);
  // With nothing named and the old selection gone, the first entry.
  remove(Host("c.txt").c_str());
  SelectedIndex = 2;
  SelectedPath[0] = 0;
  RecoverFromJpegError();
  EXPECT_EQ(SelectedIndex, 0);
  EXPECT_EQ(Title(), "c:\\a.txt");
}

} // namespace
