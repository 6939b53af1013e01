// The window manager and the queue, by the messages a recording window
// procedure sees, on the virtual clock.
#include "test_support.h"

#include "platform.h"
#include "user/user.h"
#include "win16.h"

#include <string>
#include <vector>

namespace {

struct Seen {
  HWND window;
  UINT message;
  WPARAM wParam;
};
std::vector<Seen> Log;
HWND CreatingWindow = 0;

LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CREATE)
    CreatingWindow = window;
  if (message != WM_GETDLGCODE)
    Log.push_back({window, message, wParam});
  return DefWindowProc(window, message, wParam, lParam);
}

void RegisterRecorder(const char *name, UINT style = 0) {
  WNDCLASS wc{};
  wc.style = style;
  wc.lpfnWndProc = Recorder;
  wc.hbrBackground = COLOR_WINDOW + 1;
  wc.lpszClassName = name;
  RegisterClass(&wc);
}

std::vector<UINT> MessagesTo(HWND window) {
  std::vector<UINT> out;
  for (const Seen &s : Log)
    if (s.window == window)
      out.push_back(s.message);
  return out;
}

// Pumps everything that is ready without waiting.
void Drain() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

class WindowTest : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Log.clear();
    CreatingWindow = 0;
    RegisterRecorder("Recorder", CS_DBLCLKS);
  }
};

TEST_F(WindowTest, CreateSendsCreateBeforeReturningAndSizeAfter) {
  HWND w = CreateWindow("Recorder", "Title", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT,
                        0, 0, 0, 0, nullptr);
  ASSERT_NE(w, 0);
  EXPECT_EQ(CreatingWindow, w);
  std::vector<UINT> seen = MessagesTo(w);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0], (UINT)WM_CREATE);
  EXPECT_EQ(seen[1], (UINT)WM_SIZE);
}

TEST_F(WindowTest, ParentHearsOfItsDestructionBeforeItsChildren) {
  HWND parent = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, 0, 0, 0, 0);
  HWND child = CreateWindow("Recorder", "", WS_CHILD, 0, 0, 50, 50, parent, 0, 0, 0);
  Log.clear();
  DestroyWindow(parent);
  std::vector<HWND> order;
  for (const Seen &s : Log)
    if (s.message == WM_DESTROY)
      order.push_back(s.window);
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0], parent);
  EXPECT_EQ(order[1], child);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowTest, StaleAndWrongKindHandlesAreRefused) {
  HWND w = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, 0);
  DestroyWindow(w);
  Log.clear();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
  HGDIOBJ brush = GetStockObject(WHITE_BRUSH);
  EXPECT_FALSE(IsWindow(brush));
  EXPECT_TRUE(Log.empty());
}

TEST_F(WindowTest, PostedMessagesComeBeforePaintAndPaintBeforeTimers) {
  HWND w = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, 0);
  ShowWindow(w, SW_SHOW);
  SetTimer(w, 7, 1, nullptr);
  platform::AdvanceClock(5);
  PostMessage(w, WM_USER + 1, 0, 0);
  Log.clear();
  Drain();
  std::vector<UINT> seen;
  for (UINT m : MessagesTo(w))
    if (m == WM_USER + 1 || m == WM_PAINT || m == WM_TIMER)
      seen.push_back(m);
  // One timer message however long the timer was due: ticks never queue up.
  std::vector<UINT> expected = {WM_USER + 1, WM_PAINT, WM_TIMER};
  EXPECT_EQ(seen, expected);
}

TEST_F(WindowTest, ChildrenPaintBeforeTheirParent) {
  HWND parent = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, 0, 0, 0, 0);
  HWND child = CreateWindow("Recorder", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent, 0, 0, 0);
  ShowWindow(parent, SW_SHOW);
  Log.clear();
  Drain();
  std::vector<HWND> painted;
  for (const Seen &s : Log)
    if (s.message == WM_PAINT)
      painted.push_back(s.window);
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_EQ(painted[0], child);
  EXPECT_EQ(painted[1], parent);
}

std::vector<HWND> PaintedInOrder() {
  std::vector<HWND> painted;
  for (const Seen &s : Log)
    if (s.message == WM_PAINT)
      painted.push_back(s.window);
  return painted;
}

// Which windows get WM_PAINT, and in what order, whatever the order of the
// calls that gave them an update area: top-level windows by their handles,
// a window under a hidden one not at all, an area emptied again not at
// all, and an area given again after a paint once more.
TEST_F(WindowTest, PaintGoesToTheWindowsWithAnUpdateAreaTopLevelsInHandleOrder) {
  auto topLevel = [] {
    HWND w = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, 0);
    ShowWindow(w, SW_SHOW);
    return w;
  };
  HWND first = topLevel(), second = topLevel();
  ASSERT_LT(first, second);
  HWND hidden = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, 0);
  HWND underHidden =
      CreateWindow("Recorder", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, hidden, 0, 0, 0);
  HWND gone = topLevel();
  Drain();

  Log.clear();
  InvalidateRect(underHidden, nullptr, FALSE);
  InvalidateRect(second, nullptr, FALSE);
  InvalidateRect(gone, nullptr, FALSE);
  InvalidateRect(first, nullptr, FALSE);
  DestroyWindow(gone);
  Drain();
  EXPECT_EQ(PaintedInOrder(), (std::vector<HWND>{first, second}));

  Log.clear();
  InvalidateRect(second, nullptr, FALSE);
  ValidateRect(second, nullptr);
  Drain();
  EXPECT_TRUE(PaintedInOrder().empty()) << "an area emptied before the loop came to it";

  Log.clear();
  InvalidateRect(first, nullptr, FALSE);
  Drain();
  InvalidateRect(first, nullptr, FALSE);
  InvalidateRect(first, nullptr, FALSE);
  Drain();
  EXPECT_EQ(PaintedInOrder(), (std::vector<HWND>{first, first})) << "once for each time it was due";

  Log.clear();
  ShowWindow(hidden, SW_SHOW);
  Drain();
  std::vector<HWND> painted = PaintedInOrder();
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.front(), underHidden) << "its area kept while its parent was hidden";
}

TEST_F(WindowTest, SecondQuickClickOnTheSameSpotIsADoubleClick) {
  HWND w = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, 0, 0, 0, 0);
  ShowWindow(w, SW_SHOW);
  Drain();
  user::Window *record = user::GetWindow(w);
  struct Case {
    const char *name;
    int secondX;
    uint32_t delay;
    UINT expected;
  } cases[] = {
      {"same place, quick", 10, 100, WM_LBUTTONDBLCLK},
      {"too far", 20, 100, WM_LBUTTONDOWN},
      {"too late", 10, 900, WM_LBUTTONDOWN},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    user::ForgetLastClick();
    display::InputEvent down;
    down.type = display::InputEvent::MouseDown;
    down.window = record->backendId;
    down.button = 1;
    down.x = 10;
    down.y = 10 + record->menuBarHeight;
    display::InputEvent up = down;
    up.type = display::InputEvent::MouseUp;
    user::HandleInputEvent(down);
    user::HandleInputEvent(up);
    platform::AdvanceClock(c.delay);
    down.x = up.x = c.secondX;
    user::HandleInputEvent(down);
    user::HandleInputEvent(up);
    Log.clear();
    Drain();
    std::vector<UINT> buttons;
    for (UINT m : MessagesTo(w))
      if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK)
        buttons.push_back(m);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0], (UINT)WM_LBUTTONDOWN);
    EXPECT_EQ(buttons[1], c.expected);
  }
}

TEST_F(WindowTest, KeysGoToTheFocusAndTranslateIntoCharacters) {
  HWND w = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, 0, 0, 0, 0);
  HWND child = CreateWindow("Recorder", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, w, 0, 0, 0);
  ShowWindow(w, SW_SHOW);
  SetFocus(child);
  Drain();
  Log.clear();
  display::InputEvent key;
  key.type = display::InputEvent::KeyDown;
  key.vk = 'Q';
  key.modifiers = display::ModShift;
  user::HandleInputEvent(key);
  Drain();
  std::vector<Seen> toChild;
  for (const Seen &s : Log)
    if (s.window == child && (s.message == WM_KEYDOWN || s.message == WM_CHAR))
      toChild.push_back(s);
  ASSERT_EQ(toChild.size(), 2u);
  EXPECT_EQ(toChild[0].message, (UINT)WM_KEYDOWN);
  EXPECT_EQ(toChild[0].wParam, 'Q');
  EXPECT_EQ(toChild[1].message, (UINT)WM_CHAR);
  EXPECT_EQ(toChild[1].wParam, 'Q');
}

TEST_F(WindowTest, ClientAreaOfABorderedChildIsInsideItsBorder) {
  HWND w = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 300, 0, 0, 0, 0);
  HWND child =
      CreateWindow("Recorder", "", WS_CHILD | WS_BORDER | WS_VISIBLE, 2, 22, 100, 50, w, 0, 0, 0);
  RECT r;
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 98);
  EXPECT_EQ(r.bottom, 48);
  // Sizes that leave no room keep a client area of nothing, never less.
  SetWindowPos(child, 0, 2, 22, 1, -5, SWP_NOZORDER);
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0);
}

} // namespace
