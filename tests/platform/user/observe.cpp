// What quilvo-script sees of the windows: which are the main window and the
// top dialog, where a window's client area lies on its surface, and what a
// control shows.
#include "recorder.h"
#include "user/listbox.h"

#include <string>
#include <vector>

namespace {

using namespace recorder;

// The main window carries a menu bar, so client coordinates and surface coordinates differ. It
// also owns each window made by Dialog, which is a plain captioned pop-up with the recorder
// procedure.
class Observe : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    RegisterRecorder("Recorder");
    WNDCLASS wc{};
    wc.lpfnWndProc = Recorder;
    wc.lpszClassName = "WithMenu";
    // A name of this form stands for the numeric resource id 104, the same as
    // MAKEINTRESOURCE(104).
    wc.lpszMenuName = "#104"; // the program's menu, built in
    RegisterClass(&wc);
    main = CreateWindow("WithMenu", "Main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 0, 0);
    ShowWindow(main, SW_SHOW);
  }
  // Created without WS_VISIBLE, so the window stays hidden unless visible is true.
  HWND Dialog(const char *title, bool visible) {
    HWND d = CreateWindow("Recorder", title, WS_POPUP | WS_CAPTION, 0, 0, 120, 80, main, 0, 0, 0);
    if (visible)
      ShowWindow(d, SW_SHOW);
    return d;
  }
  HWND main = 0;
};

TEST_F(Observe, TheMainWindowIsTheOldestThatNoneOwnsAndTheTopDialogTheNewestShown) {
  EXPECT_EQ(platform::MainWindowHandle(), main);
  // The main window itself does not count as a dialog, though it is shown.
  EXPECT_EQ(platform::TopDialog(), 0);
  HWND first = Dialog("First", true);
  HWND second = Dialog("Second", true);
  HWND hidden = Dialog("Hidden", false);
  EXPECT_EQ(platform::MainWindowHandle(), main);
  // The hidden window is newer but is passed over. The full list below still holds it, in order of
  // creation.
  EXPECT_EQ(platform::TopDialog(), second);
  EXPECT_EQ(platform::WindowText(platform::TopDialog()), "Second");
  std::vector<HWND> all = platform::TopLevelWindows();
  EXPECT_EQ(all, (std::vector<HWND>{main, first, second, hidden}));
  DestroyWindow(second);
  // With the second gone the answer falls back to the first, again skipping the hidden one.
  EXPECT_EQ(platform::TopDialog(), first);
  DestroyWindow(main); // its owned windows go with it
  EXPECT_EQ(platform::MainWindowHandle(), 0);
  EXPECT_EQ(platform::TopDialog(), 0);
  EXPECT_TRUE(platform::TopLevelWindows().empty());
}

TEST_F(Observe, AClientAreaLiesOnItsTopLevelSurfaceBelowTheMenuBar) {
  // At 10, 20 with a one-pixel border, its client area starts at 11 and bar + 21. It ends at 10 +
  // 50 - 1 = 59 and bar + 20 + 40 - 1 = bar + 59.
  HWND bordered = CreateWindow("Recorder", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 20, 50, 40,
                               main, 0, 0, 0);
  // Placed from its parent's client corner: 11 + 3 = 14 and bar + 21 + 4 = bar + 25. Without a
  // border, the full 10 by 10 is client area.
  HWND inner = CreateWindow("Recorder", "", WS_CHILD | WS_VISIBLE, 3, 4, 10, 10, bordered, 0, 0, 0);
  int bar = user::MenuBarHeight();
  // With a bar of no height, the cases below could not show that the menu bar is counted.
  ASSERT_GT(bar, 0);
  struct Case {
    const char *name;
    HWND window;
    display::Rect client;
  } cases[] = {
      {"the main window, below its menu bar", main, {0, bar, 300, 200}},
      {"a bordered child, inside its border", bordered, {11, bar + 21, 59, bar + 59}},
      {"a child of a child", inner, {14, bar + 25, 24, bar + 35}},
  };
  const display::Surface *surface = platform::SurfaceOf(main);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->width, 300);
  EXPECT_EQ(surface->height, 200);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    display::Rect r = platform::ClientOnSurface(c.window);
    EXPECT_EQ(r.left, c.client.left);
    EXPECT_EQ(r.top, c.client.top);
    EXPECT_EQ(r.right, c.client.right);
    EXPECT_EQ(r.bottom, c.client.bottom);
    // The pointers must be equal: children draw on the surface of their top-level window and have
    // none of their own.
    EXPECT_EQ(platform::SurfaceOf(c.window), surface);
    EXPECT_EQ(platform::HostWindowOf(c.window), user::GetWindow(main)->backendId);
  }
  // Only direct children are listed, so the inner window appears under the bordered one and not
  // under main.
  EXPECT_EQ(platform::ChildWindows(main), std::vector<HWND>{bordered});
  EXPECT_EQ(platform::ChildWindows(bordered), std::vector<HWND>{inner});
  // Destroying a window destroys its children too, so inner is now a dead handle, and each query
  // must give an empty answer for it.
  DestroyWindow(bordered);
  EXPECT_TRUE(platform::ClientOnSurface(inner).Empty()); // a stale handle
  EXPECT_EQ(platform::SurfaceOf(inner), nullptr);
  EXPECT_EQ(platform::HostWindowOf(inner), 0);
  EXPECT_TRUE(platform::ChildWindows(inner).empty());
}

TEST_F(Observe, AControlShowsItsTextOrItsSelectedItemAndOnlyAButtonIsChecked) {
  HWND dialog = Dialog("Controls", true);
  // For a child window the menu argument of CreateWindow carries the control id.
  auto make = [&](const char *kind, const char *text, DWORD style, int id) {
    return CreateWindow(kind, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 60, dialog,
                        (HMENU)(WORD)id, 0, 0);
  };
  HWND check = make("BUTTON", "&Check", BS_AUTOCHECKBOX, 1);
  HWND edit = make("EDIT", "typed text", ES_AUTOHSCROLL, 2);
  HWND list = make("LISTBOX", "", WS_BORDER, 3);
  user::ListSetItems(list, {"first", "second", "third"}, 1);
  // In 16-bit Windows BM_GETCHECK and EM_GETSEL share one message number. An edit control asked
  // for its check state would answer with this selection, so the class has to be looked at first.
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(2, 5)); // EM_GETSEL would answer not 0
  SendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
  struct Case {
    const char *name;
    HWND control;
    std::string text;
    bool checked;
  } cases[] = {
      {"a check box", check, "&Check", true},
      {"an edit control", edit, "typed text", false},
      {"a list", list, "second", false},
      {"no control", 0, "", false},
  };
  // The button's text keeps its ampersand, the list answers with the item at index 1, and a zero
  // handle gives empty text and no check.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::ControlText(c.control), c.text);
    EXPECT_EQ(platform::ControlChecked(c.control), c.checked);
  }
  EXPECT_EQ(platform::WindowClass(edit), "EDIT");
  // Clearing the check shows that the earlier true came from the button's state and not merely
  // from its class.
  SendMessage(check, BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_FALSE(platform::ControlChecked(check));
}

} // namespace
