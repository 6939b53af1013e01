// The host's wheel and pointer: WM_MOUSEWHEEL to the window under the
// pointer, in its client coordinates, passed on to the parent by
// DefWindowProc; the class cursor of the window the pointer moves into.
#include "recorder.h"

namespace {

using namespace recorder;

void HostMove(HWND window, int x, int y) {
  user::Window *w = user::GetWindow(window);
  display::Rect client = user::ClientRectOnSurface(w);
  display::InputEvent e;
  e.type = display::InputEvent::MouseMove;
  e.window = user::TopLevelOf(w)->backendId;
  e.x = client.left + x;
  e.y = client.top + y;
  user::HandleInputEvent(e);
  Drain();
}

class InputTest : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Log.clear();
    RegisterRecorder("Recorder");
    top = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, 0, 0, 0, 0);
    child = CreateWindow("Recorder", "", WS_CHILD | WS_VISIBLE, 50, 40, 100, 80, top, 0, 0, 0);
    ShowWindow(top, SW_SHOW);
    Drain();
    Log.clear();
  }

  // The host's wheel at a point of the top-level window's client area.
  void Wheel(int x, int y, int wheel, int modifiers = 0) {
    user::Window *w = user::GetWindow(top);
    display::Rect client = user::ClientRectOnSurface(w);
    display::InputEvent e;
    e.type = display::InputEvent::Wheel;
    e.window = w->backendId;
    e.x = client.left + x;
    e.y = client.top + y;
    e.wheel = wheel;
    e.modifiers = modifiers;
    user::HandleInputEvent(e);
    Drain();
  }

  HWND top = 0, child = 0;
};

TEST_F(InputTest, WheelGoesUnderThePointerAndOnToTheParent) {
  Wheel(60, 50, -240, display::ModShift);
  std::vector<Seen> expected = {
      {child, WM_MOUSEWHEEL, Posted, (WPARAM)(int16_t)-240, MAKELPARAM(10, 10)},
      {top, WM_MOUSEWHEEL, Sent, (WPARAM)(int16_t)-240, MAKELPARAM(60, 50)}};
  EXPECT_EQ(Only({WM_MOUSEWHEEL}), expected) << Describe(Log);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0) << "the keys held come with it";
  Log.clear();
  Wheel(300, 200, 120);
  expected = {{top, WM_MOUSEWHEEL, Posted, 120, MAKELPARAM(300, 200)}};
  EXPECT_EQ(Only({WM_MOUSEWHEEL}), expected) << Describe(Log);
  // A disabled window, or one under a modal dialog, gets none.
  EnableWindow(top, FALSE);
  Log.clear();
  Wheel(300, 200, 120);
  EXPECT_TRUE(Only({WM_MOUSEWHEEL}).empty());
}

TEST_F(InputTest, CursorIsTheProgramsUntilThePointerMovesIntoAnotherWindow) {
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
  HWND arrowed = CreateWindow("Arrowed", "", WS_CHILD | WS_VISIBLE, 200, 40, 50, 50, top, 0, 0, 0);
  HostMove(arrowed, 5, 5);
  EXPECT_EQ(GetCursor(), arrow);
  SetCursor(divider);
  HostMove(arrowed, 6, 6);
  EXPECT_EQ(GetCursor(), divider) << "moving within the same window keeps it";
  HostMove(child, 5, 5);
  EXPECT_EQ(GetCursor(), arrow);
}

} // namespace
