// Menu mode by the keyboard and the host: the menu loop runs nested in the
// queue, fed one host event at each idle moment, and what it chose arrives
// as a posted WM_COMMAND.
#include "recorder.h"

#include <deque>

namespace {

using namespace recorder;

constexpr int MainMenu = 104; // File: Open 40003, Preferences 40002, Exit 40001; Help: 40004, 40006

display::InputEvent Key(int vk) {
  display::InputEvent e;
  e.type = display::InputEvent::KeyDown;
  e.vk = vk;
  return e;
}

class MenuMode : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Log.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = Recorder;
    wc.lpszMenuName = MAKEINTRESOURCE(MainMenu);
    wc.lpszClassName = "MenuRecorder";
    RegisterClass(&wc);
    main = CreateWindow("MenuRecorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 0, 0);
    ShowWindow(main, SW_SHOW);
    Drain();
  }
  void TearDown() override {
    platform::SetIdleHook(nullptr);
    PlatformTest::TearDown();
  }

  // Alt enters menu mode; the events follow one at a time while the menu
  // loop waits. The commands posted, or false when the loop never ended.
  bool Play(std::deque<display::InputEvent> events, std::vector<WPARAM> *commands) {
    platform::SetIdleHook([&events] {
      if (events.empty())
        return platform::Idle::Abandon;
      user::HandleInputEvent(events.front());
      events.pop_front();
      return platform::Idle::Continue;
    });
    Log.clear();
    try {
      HostKey(VK_MENU);
      Drain();
    } catch (const platform::RunAbandoned &) {
      return false;
    }
    for (const Seen &s : Only({WM_COMMAND}))
      commands->push_back(s.wParam);
    return true;
  }
  HWND main = 0;
};

TEST_F(MenuMode, KeysChooseCommandsAndTheHostsFocusLossEndsIt) {
  display::InputEvent lost, moved;
  lost.type = display::InputEvent::Deactivated;
  moved.type = display::InputEvent::Moved;
  struct Case {
    const char *name;
    std::deque<display::InputEvent> events;
    std::vector<WPARAM> commands;
  } cases[] = {
      {"Down opens File, Return chooses its first item", {Key(VK_DOWN), Key(VK_RETURN)}, {40003}},
      {"Right moves to Help, Down and Down choose About",
       {Key(VK_RIGHT), Key(VK_DOWN), Key(VK_DOWN), Key(VK_RETURN)},
       {40006}},
      {"mnemonics open a pop-up and choose in it", {Key('F'), Key('P')}, {40002}},
      {"Escape closes the pop-up, then the bar",
       {Key(VK_DOWN), Key(VK_ESCAPE), Key(VK_ESCAPE)},
       {}},
      {"the host takes the focus away", {Key(VK_DOWN), lost}, {}},
      {"the window manager moves the window", {moved}, {}},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (auto &e : c.events)
      e.window = user::GetWindow(main)->backendId;
    std::vector<WPARAM> commands;
    ASSERT_TRUE(Play(c.events, &commands)) << "the menu stayed open";
    EXPECT_EQ(commands, c.commands);
  }
}

TEST_F(MenuMode, AResizeDrawsTheWholeMenuBarAtOnce) {
  // The old width's bar, then a new width: "Help" stands at the new right
  // edge before any WM_PAINT is dispatched.
  SetWindowPos(main, 0, 0, 0, 600, 200, SWP_NOMOVE | SWP_NOZORDER);
  user::Window *w = user::GetWindow(main);
  COLORREF menu = GetSysColor(COLOR_MENU);
  display::Rgb right = w->surface.PixelRgb(598, 2);
  EXPECT_EQ(RGB(right.r, right.g, right.b), menu);
  int ink = 0;
  for (int x = 520; x < 600; ++x)
    for (int y = 0; y < w->menuBarHeight - 1; ++y) {
      display::Rgb p = w->surface.PixelRgb(x, y);
      ink += RGB(p.r, p.g, p.b) != menu;
    }
  EXPECT_GT(ink, 10) << "no text at the right end of the bar";
}

} // namespace
