// The BUTTON class (button.cpp): what a click, a click taken back and the
// Space key tell the parent; how check boxes and radio buttons of a group
// change; the pushed and focused state; group boxes that take no click.
#include "recorder.h"

#include <string>
#include <vector>

namespace {

using namespace recorder;

constexpr WORD FirstId = 100;

class Buttons : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    RegisterRecorder("Parent");
    parent = CreateWindow("Parent", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, 0, 0, 0, 0);
    ShowWindow(parent, SW_SHOW);
    Drain();
    Log.clear();
  }
  // The next button down the parent, 100 x 20.
  HWND Make(DWORD kind, DWORD style = 0) {
    WORD id = (WORD)(FirstId + made);
    HWND b = CreateWindow("BUTTON", "Button", WS_CHILD | WS_VISIBLE | kind | style, 10,
                          10 + 30 * made, 100, 20, parent, (HMENU)id, 0, nullptr);
    ++made;
    Drain();
    Log.clear();
    return b;
  }
  // The parent hears of a click.
  Sequence Clicked(HWND button) {
    return {{parent, WM_COMMAND, sent | wparam | lparam, (WPARAM)GetDlgCtrlID(button),
             MAKELPARAM(button, BN_CLICKED)}};
  }
  UINT State(HWND b) { return (UINT)SendMessage(b, BM_GETSTATE, 0, 0); }
  UINT Check(HWND b) { return (UINT)SendMessage(b, BM_GETCHECK, 0, 0); }
  HWND parent = 0;
  int made = 0;
};

// Pressed, the button holds the capture and shows itself pushed while the
// pointer is over it; released over it, it was clicked; released elsewhere,
// nothing was.
TEST_F(Buttons, AClickIsAPressAndAReleaseOverTheButton) {
  HWND b = Make(BS_PUSHBUTTON);
  user::ForgetLastClick();
  HostMouse(display::InputEvent::MouseDown, b, 50, 10);
  Drain();
  EXPECT_EQ(GetFocus(), b);
  EXPECT_EQ(user::GetCapture(), b);
  EXPECT_TRUE(State(b) & 4) << "pushed";
  HostMouse(display::InputEvent::MouseMove, b, 150, 10);
  Drain();
  EXPECT_FALSE(State(b) & 4) << "the pointer left it";
  HostMouse(display::InputEvent::MouseMove, b, 60, 12);
  HostMouse(display::InputEvent::MouseUp, b, 60, 12);
  Drain();
  EXPECT_SEQUENCE(Clicked(b));
  EXPECT_EQ(user::GetCapture(), 0);
  EXPECT_FALSE(State(b) & 4);

  Log.clear();
  user::ForgetLastClick();
  HostMouse(display::InputEvent::MouseDown, b, 50, 10);
  HostMouse(display::InputEvent::MouseUp, b, 150, 10);
  Drain();
  EXPECT_TRUE(Only({WM_COMMAND}).empty()) << "released beside it";
}

// Space pushes the focused button and its release clicks it; the focus
// shows in its state, and a button losing it while pushed comes up.
TEST_F(Buttons, SpaceClicksAndTheFocusShows) {
  HWND b = Make(BS_PUSHBUTTON);
  SetFocus(b);
  EXPECT_EQ(State(b), 8u) << "focused";
  HostKey(VK_SPACE);
  Drain();
  EXPECT_SEQUENCE(Clicked(b));
  SendMessage(b, WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(State(b), 4u | 8u);
  Log.clear();
  SetFocus(parent);
  EXPECT_EQ(State(b), 0u) << "neither pushed nor focused";
  EXPECT_TRUE(Only({WM_COMMAND}).empty()) << "losing the focus clicks nothing";
}

TEST_F(Buttons, ClicksCheckAndClearAsEachKindDoes) {
  struct Case {
    const char *name;
    DWORD kind;
    UINT afterOne, afterTwo; // BM_GETCHECK after one click, and after a second
  } cases[] = {
      {"a push button", BS_PUSHBUTTON, 0, 0},
      {"an automatic check box", BS_AUTOCHECKBOX, BST_CHECKED, BST_UNCHECKED},
      {"a check box left to its parent", BS_CHECKBOX, 0, 0},
      {"an automatic radio button", BS_AUTORADIOBUTTON, BST_CHECKED, BST_CHECKED},
      {"a radio button left to its parent", BS_RADIOBUTTON, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HWND b = Make(c.kind, WS_GROUP);
    HostClick(b, 5, 5);
    Drain();
    EXPECT_EQ(Check(b), c.afterOne);
    HostClick(b, 5, 5);
    Drain();
    EXPECT_EQ(Check(b), c.afterTwo);
    EXPECT_SEQUENCE(Clicked(b) + Clicked(b));
    Log.clear();
  }
}

// An automatic radio button clears the others of its group, the run of
// buttons from one with WS_GROUP to the next, and no others.
TEST_F(Buttons, ARadioButtonClearsTheRestOfItsGroup) {
  HWND a = Make(BS_AUTORADIOBUTTON, WS_GROUP);
  HWND b = Make(BS_AUTORADIOBUTTON);
  HWND c = Make(BS_AUTORADIOBUTTON);
  HWND other = Make(BS_AUTORADIOBUTTON, WS_GROUP);
  SendMessage(a, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(other, BM_SETCHECK, BST_CHECKED, 0);
  HostClick(c, 5, 5);
  Drain();
  EXPECT_EQ(Check(a), 0u);
  EXPECT_EQ(Check(b), 0u);
  EXPECT_EQ(Check(c), (UINT)BST_CHECKED);
  EXPECT_EQ(Check(other), (UINT)BST_CHECKED) << "another group";
  EXPECT_SEQUENCE(Clicked(c));
}

// A group box only frames: a click neither focuses it nor tells anyone.
TEST_F(Buttons, AGroupBoxTakesNoClick) {
  HWND box = Make(BS_GROUPBOX);
  HostClick(box, 5, 15);
  HostKey(VK_SPACE);
  Drain();
  EXPECT_NE(GetFocus(), box);
  EXPECT_TRUE(Only({WM_COMMAND}).empty());
}

} // namespace
