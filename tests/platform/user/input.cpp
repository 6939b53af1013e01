// Host input to messages (input.cpp): keys to the focus, the mouse and the
// wheel to the window under the pointer or the capture, double clicks,
// activation by a click or by the host, a disabled owner left out, the
// close box, resizes and exposures, by the messages a recording window
// procedure sees; the class cursor of the window the pointer moves into.
#include "recorder.h"

#include <string>
#include <vector>

namespace {

using namespace recorder;

class Input : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Log.clear();
    RegisterRecorder("Recorder", CS_DBLCLKS);
  }
  // A shown top-level window with a child at (20, 10) that holds the focus.
  void MakeWindows() {
    top = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, 0, 0, 0, 0);
    child = CreateWindow("Recorder", "", WS_CHILD | WS_VISIBLE, 20, 10, 50, 50, top, 0, 0, 0);
    ShowWindow(top, SW_SHOW);
    SetFocus(child);
    Drain();
    Log.clear();
  }
  HWND top = 0, child = 0;
};

TEST_F(Input, KeysGoToTheFocusAndTranslateIntoCharacters) {
  MakeWindows();
  HostKey('Q', display::ModShift);
  Drain();
  const LPARAM up = (LPARAM)0xC0000001;
  EXPECT_SEQUENCE(Sequence({{child, WM_KEYDOWN, posted | wparam | lparam, 'Q', 1},
                            {child, WM_CHAR, posted | wparam, 'Q'},
                            {child, WM_KEYUP, posted | wparam | lparam, 'Q', up}}));
}

// Alt and F10 make system keys; Alt pressed and released with nothing
// between carries our mark, which opens the menu bar.
TEST_F(Input, AltAndF10MakeSystemKeys) {
  MakeWindows();
  HostKey(VK_MENU);
  HostKey('X', display::ModAlt);
  HostKey(VK_F10);
  Drain();
  const LPARAM alt = 1L << 29, up = (LPARAM)0xC0000001, alone = 1L << 28;
  EXPECT_SEQUENCE(Sequence({
      {child, WM_SYSKEYDOWN, posted | wparam | lparam, VK_MENU, 1 | alt},
      {child, WM_SYSKEYUP, posted | wparam | lparam, VK_MENU, up | alt | alone},
      {child, WM_SYSKEYDOWN, posted | wparam | lparam, 'X', 1 | alt},
      {child, WM_SYSCHAR, posted | wparam, 'x'},
      {child, WM_SYSKEYUP, posted | wparam | lparam, 'X', up | alt},
      {child, WM_SYSKEYDOWN, posted | wparam | lparam, VK_F10, 1},
      {child, WM_SYSKEYUP, posted | wparam | lparam, VK_F10, up},
  }));
}

TEST_F(Input, KeyStateFollowsTheModifiersOfTheLastInput) {
  MakeWindows();
  struct Case {
    const char *name;
    int modifiers;
    bool shift, control, alt;
  } cases[] = {
      {"nothing held", 0, false, false, false},
      {"shift", display::ModShift, true, false, false},
      {"control and alt", display::ModControl | display::ModAlt, false, true, true},
      {"released again", 0, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    display::InputEvent key;
    key.type = display::InputEvent::KeyDown;
    key.vk = 'Q';
    key.modifiers = c.modifiers;
    user::HandleInputEvent(key);
    Drain();
    EXPECT_EQ(GetKeyState(VK_SHIFT) < 0, c.shift);
    EXPECT_EQ(GetKeyState(VK_CONTROL) < 0, c.control);
    EXPECT_EQ(GetKeyState(VK_MENU) < 0, c.alt);
    EXPECT_EQ(GetKeyState('Q'), 0); // only the modifiers are followed
  }
}

// A character the keys do not type comes as text: one WM_CHAR per byte,
// for the control to gather; ASCII text is left to the keys.
TEST_F(Input, TextComesOneByteAtATime) {
  MakeWindows();
  display::InputEvent e;
  e.type = display::InputEvent::Text;
  e.text = "\xC3\xA9";
  user::HandleInputEvent(e);
  e.text = "a";
  user::HandleInputEvent(e);
  Drain();
  EXPECT_SEQUENCE(
      Sequence({{child, WM_CHAR, posted | wparam, 0xC3}, {child, WM_CHAR, posted | wparam, 0xA9}}));
}

// The mouse goes to the deepest window under the pointer, in its own
// client coordinates, with the buttons and Shift held; with the capture
// set, to the capture wherever the pointer is.
TEST_F(Input, TheMouseGoesToTheWindowUnderItOrToTheCapture) {
  MakeWindows();
  HostMouse(display::InputEvent::MouseDown, top, 25, 15);
  HostMouse(display::InputEvent::MouseMove, top, 150, 150);
  HostMouse(display::InputEvent::MouseUp, top, 150, 150);
  user::SetCapture(child);
  HostMouse(display::InputEvent::MouseMove, top, 150, 150);
  user::ReleaseCapture();
  Drain();
  EXPECT_SEQUENCE(Sequence({
      {child, WM_LBUTTONDOWN, posted | wparam | lparam, MK_LBUTTON, MAKELPARAM(5, 5)},
      {top, WM_MOUSEMOVE, posted | wparam | lparam, MK_LBUTTON, MAKELPARAM(150, 150)},
      {top, WM_LBUTTONUP, posted | wparam | lparam, 0, MAKELPARAM(150, 150)},
      {child, WM_MOUSEMOVE, posted | lparam, 0, MAKELPARAM(130, 140)},
  }));
}

TEST_F(Input, SecondQuickClickOnTheSameSpotIsADoubleClick) {
  MakeWindows();
  struct Case {
    const char *name;
    int secondX;
    uint32_t delay;
    UINT expected;
  } cases[] = {
      {"same place, quick", 100, 100, WM_LBUTTONDBLCLK},
      {"too far", 110, 100, WM_LBUTTONDOWN},
      {"too late", 100, 900, WM_LBUTTONDOWN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    user::ForgetLastClick();
    HostMouse(display::InputEvent::MouseDown, top, 100, 100);
    HostMouse(display::InputEvent::MouseUp, top, 100, 100);
    platform::AdvanceClock(c.delay);
    HostMouse(display::InputEvent::MouseDown, top, c.secondX, 100);
    HostMouse(display::InputEvent::MouseUp, top, c.secondX, 100);
    Log.clear();
    Drain();
    EXPECT_SEQUENCE(Sequence({{top, WM_LBUTTONDOWN, posted}, {top, c.expected, posted}}));
    EXPECT_EQ(Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}).size(), 2u);
  }
}

// A top-level window that waits for a modal one (disabled) takes no keys,
// clicks or close box.
TEST_F(Input, ADisabledTopLevelWindowTakesNoInput) {
  MakeWindows();
  EnableWindow(top, FALSE);
  Log.clear();
  HostKey(VK_DOWN);
  HostClick(top, 100, 100);
  HostEvent(display::InputEvent::Close, top);
  Drain();
  EXPECT_TRUE(Only({WM_KEYDOWN, WM_KEYUP, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CLOSE}).empty())
      << Describe(Log);
  EXPECT_TRUE(IsWindow(top));
}

// The close box is WM_CLOSE, whose default handling ends the window; a
// resize by the host is a new size; an exposure paints the window's tree.
TEST_F(Input, TheHostsCloseBoxResizeAndExposure) {
  MakeWindows();
  int bar = user::GetWindow(top)->menuBarHeight;
  display::InputEvent resize;
  resize.type = display::InputEvent::Resized;
  resize.window = user::GetWindow(top)->backendId;
  resize.width = 300;
  resize.height = bar + 250;
  user::HandleInputEvent(resize);
  EXPECT_SEQUENCE(Sequence({{top, WM_SIZE, sent | lparam, 0, MAKELPARAM(300, 250)}}));
  Drain();
  Log.clear();
  HostEvent(display::InputEvent::Exposed, top);
  Drain();
  // The child again after its parent, which does not clip it and erased
  // over it.
  EXPECT_SEQUENCE(
      Sequence({{child, WM_PAINT, posted}, {top, WM_PAINT, posted}, {child, WM_PAINT, posted}}));
  Log.clear();
  HostEvent(display::InputEvent::Close, top);
  Drain();
  EXPECT_SEQUENCE(Sequence({{top, WM_CLOSE, posted},
                            {top, WM_DESTROY, sent | defwinproc},
                            {child, WM_DESTROY, sent | defwinproc}}));
  EXPECT_FALSE(IsWindow(top));
}

// The host's wheel at a point of a window's client area.
void HostWheel(HWND window, int x, int y, int wheel, int modifiers = 0) {
  user::Window *w = user::GetWindow(window);
  display::Rect client = user::ClientRectOnSurface(w);
  display::InputEvent e;
  e.type = display::InputEvent::Wheel;
  e.window = user::TopLevelOf(w)->backendId;
  e.x = client.left + x;
  e.y = client.top + y;
  e.wheel = wheel;
  e.modifiers = modifiers;
  user::HandleInputEvent(e);
  Drain();
}

// WM_MOUSEWHEEL goes to the window under the pointer, in its client
// coordinates, and DefWindowProc passes it on to the parent.
TEST_F(Input, WheelGoesUnderThePointerAndOnToTheParent) {
  MakeWindows();
  HostWheel(top, 25, 15, -240, display::ModShift);
  const WPARAM down = (WPARAM)(int16_t)-240;
  EXPECT_SEQUENCE(Sequence(
      {{child, WM_MOUSEWHEEL, posted | wparam | lparam, down, MAKELPARAM(5, 5)},
       {top, WM_MOUSEWHEEL, sent | defwinproc | wparam | lparam, down, MAKELPARAM(25, 15)}}));
  EXPECT_LT(GetKeyState(VK_SHIFT), 0) << "the keys held come with it";
  Log.clear();
  HostWheel(top, 150, 150, 120);
  EXPECT_SEQUENCE(
      Sequence({{top, WM_MOUSEWHEEL, posted | wparam | lparam, 120, MAKELPARAM(150, 150)}}));
  // A disabled window, or one under a modal dialog, gets none.
  EnableWindow(top, FALSE);
  Log.clear();
  HostWheel(top, 150, 150, 120);
  EXPECT_TRUE(Only({WM_MOUSEWHEEL}).empty());
}

TEST_F(Input, CursorIsTheProgramsUntilThePointerMovesIntoAnotherWindow) {
  MakeWindows();
  HCURSOR arrow = LoadCursor(0, IDC_ARROW), divider = LoadCursor(0, IDC_SIZEWE);
  ASSERT_NE(divider, 0);
  ASSERT_NE(divider, arrow);
  EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(32513)), 0) << "a cursor the platform lacks";
  EXPECT_EQ(SetCursor(divider), arrow);
  EXPECT_EQ(GetCursor(), divider);
  EXPECT_EQ(SetCursor(0), divider) << "no cursor leaves it as it is";
  EXPECT_EQ(GetCursor(), divider);
  // A class with the arrow shows it, and so does one that names none.
  WNDCLASS wc = {};
  wc.lpfnWndProc = DefWindowProc;
  wc.hCursor = arrow;
  wc.lpszClassName = "Arrowed";
  RegisterClass(&wc);
  HWND arrowed = CreateWindow("Arrowed", "", WS_CHILD | WS_VISIBLE, 100, 10, 50, 50, top, 0, 0, 0);
  HostMouse(display::InputEvent::MouseMove, arrowed, 5, 5);
  EXPECT_EQ(GetCursor(), arrow);
  SetCursor(divider);
  HostMouse(display::InputEvent::MouseMove, arrowed, 6, 6);
  EXPECT_EQ(GetCursor(), divider) << "moving within the same window keeps it";
  HostMouse(display::InputEvent::MouseMove, child, 5, 5);
  EXPECT_EQ(GetCursor(), arrow);
}

class HostActivation : public TwoWindowsTest {};

TEST_F(HostActivation, AClickActivatesAnInactiveWindow) {
  HostClick(main, 100, 100);
  Drain();
  EXPECT_SEQUENCE(
      ActivationBack(other, main, control, WA_CLICKACTIVE) +
      Sequence({{main, WM_LBUTTONDOWN, posted | wparam | lparam, MK_LBUTTON, MAKELPARAM(100, 100)},
                {main, WM_LBUTTONUP, posted}}));
  EXPECT_EQ(GetFocus(), control);
}

TEST_F(HostActivation, KeysReachTheWindowThatTookOverAtOnce) {
  DestroyWindow(other);
  Drain();
  Log.clear();
  HostKey(VK_DOWN);
  Drain();
  EXPECT_SEQUENCE(Sequence({{control, WM_KEYDOWN, posted | wparam, VK_DOWN},
                            {control, WM_KEYUP, posted | wparam, VK_DOWN}}));
}

// The host's focus activates the window it went to; one that waits for a
// modal window hands the activation to that window.
TEST_F(HostActivation, TheHostsFocusActivatesTheWindowOrTheOneItWaitsFor) {
  HostEvent(display::InputEvent::Activated, main);
  EXPECT_SEQUENCE(ActivationBack(other, main, control));
  EXPECT_EQ(GetActiveWindow(), main);
  HWND owned = CreateWindow("Owner", "Owned", WS_POPUP | WS_CAPTION, 0, 0, 80, 60, main, 0, 0, 0);
  ShowWindow(owned, SW_SHOW);
  EnableWindow(main, FALSE);
  HostEvent(display::InputEvent::Activated, other);
  Log.clear();
  HostEvent(display::InputEvent::Activated, main);
  EXPECT_SEQUENCE(ActivationMoves(other, owned, WA_ACTIVE));
  EXPECT_EQ(GetActiveWindow(), owned);
}

} // namespace
