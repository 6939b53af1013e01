// The window manager and the queue, by the messages a recording window
// procedure sees, on the virtual clock.
#include "recorder.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace recorder;

std::vector<UINT> MessagesTo(HWND window) {
  std::vector<UINT> out;
  for (const Seen &s : Log)
    if (s.window == window)
      out.push_back(s.message);
  return out;
}

class WindowTest : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Log.clear();
    RegisterRecorder("Recorder", CS_DBLCLKS);
  }
};

TEST_F(WindowTest, CreateSendsCreateBeforeReturningAndSizeAfter) {
  HWND w = CreateWindow("Recorder", "Title", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT,
                        0, 0, 0, 0, nullptr);
  ASSERT_NE(w, 0);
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

TEST_F(WindowTest, ValidatingPartOfTheUpdateAreaKeepsItsPaint) {
  HWND w = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, 0);
  ShowWindow(w, SW_SHOW);
  Drain();
  RECT area{10, 10, 40, 40};
  struct Case {
    const char *name;
    RECT validated;
    bool painted;
  } cases[] = {
      {"a part of it", {10, 10, 20, 40}, true},
      {"beside it", {50, 50, 60, 60}, true},
      {"exactly it", {10, 10, 40, 40}, false},
      {"more than it", {0, 0, 100, 100}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    InvalidateRect(w, &area, FALSE);
    ValidateRect(w, &c.validated);
    Log.clear();
    Drain();
    EXPECT_EQ(PaintedInOrder().size(), c.painted ? 1u : 0u);
  }
  InvalidateRect(w, &area, FALSE);
  ValidateRect(w, nullptr); // the whole window
  Log.clear();
  Drain();
  EXPECT_TRUE(PaintedInOrder().empty());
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

TEST_F(WindowTest, KeyStateFollowsTheModifiersOfTheLastInput) {
  HWND w = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, 0, 0, 0, 0);
  ShowWindow(w, SW_SHOW);
  SetFocus(w);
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

TEST_F(WindowTest, AControlKnowsItsIdAndWhetherItIsEnabled) {
  HWND w = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, 0, 0, 0, 0);
  HWND child =
      CreateWindow("Recorder", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, w, (HMENU)(WORD)1007, 0, 0);
  EXPECT_EQ(GetDlgCtrlID(child), 1007);
  EXPECT_EQ(GetDlgItem(w, 1007), child);
  EXPECT_TRUE(IsWindowEnabled(child));
  EXPECT_FALSE(EnableWindow(child, FALSE)); // it was enabled
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_DISABLED);
  EXPECT_TRUE(EnableWindow(child, TRUE)); // it was disabled
  EXPECT_TRUE(IsWindowEnabled(child));
  DestroyWindow(w);
  EXPECT_EQ(GetDlgCtrlID(child), 0); // a stale handle
  EXPECT_FALSE(IsWindowEnabled(child));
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

// Activation when a top-level window closes or hides: the owner, else the
// last active window, becomes active with the period's messages, and the
// focus goes back to the control that had it.
class Activation : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    main = CreateWindow("Recorder", "Main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 0, 0);
    control = CreateWindow("Recorder", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, main, 0, 0, 0);
    other = CreateWindow("Recorder", "Other", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, 0);
    ShowWindow(main, SW_SHOW);
    SetFocus(control);
    ShowWindow(other, SW_SHOW);
    Drain();
  }
  // The activation and focus messages since the last clear.
  std::vector<Seen> Sequence() {
    return Only({WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS});
  }
  HWND main = 0, control = 0, other = 0;
};

TEST_F(Activation, ClosingTheActiveWindowActivatesTheLastActiveOneAndItsFocus) {
  EXPECT_EQ(GetActiveWindow(), other);
  Log.clear();
  DestroyWindow(other);
  std::vector<Seen> expected = {
      {other, WM_NCACTIVATE, Sent, FALSE, 0},
      {other, WM_ACTIVATE, Sent, WA_INACTIVE, MAKELPARAM(main, 0)},
      {main, WM_NCACTIVATE, Sent, TRUE, 0},
      {main, WM_ACTIVATE, Sent, WA_ACTIVE, MAKELPARAM(other, 0)},
      {other, WM_KILLFOCUS, Sent, control, 0},
      {control, WM_SETFOCUS, Sent, other, 0},
  };
  std::vector<Seen> seen = Sequence();
  EXPECT_EQ(seen, expected) << Describe(seen);
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(GetFocus(), control);
  // The deactivation came before the window heard of its end.
  std::vector<UINT> order = MessagesTo(other);
  auto destroy = std::find(order.begin(), order.end(), (UINT)WM_DESTROY);
  auto activate = std::find(order.begin(), order.end(), (UINT)WM_ACTIVATE);
  EXPECT_LT(activate, destroy);
}

TEST_F(Activation, KeysReachTheWindowThatTookOverAtOnce) {
  DestroyWindow(other);
  Drain();
  Log.clear();
  HostKey(VK_DOWN);
  Drain();
  std::vector<Seen> keys = Only({WM_KEYDOWN, WM_KEYUP});
  ASSERT_EQ(keys.size(), 2u) << Describe(Log);
  EXPECT_EQ(keys[0].window, control);
  EXPECT_EQ(keys[0].how, Posted);
  EXPECT_EQ(keys[0].wParam, VK_DOWN);
}

TEST_F(Activation, AnOwnedWindowGivesTheActivationBackToItsOwner) {
  // An owned window over "other": closing it activates its owner, main,
  // though "other" was active more recently.
  HWND owned =
      CreateWindow("Recorder", "Owned", WS_POPUP | WS_CAPTION, 0, 0, 80, 60, main, 0, 0, 0);
  ShowWindow(owned, SW_SHOW);
  SetFocus(other);
  SetFocus(owned);
  Log.clear();
  DestroyWindow(owned);
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(GetFocus(), control);
}

TEST_F(Activation, HidingTheActiveWindowMovesTheActivationToo) {
  Log.clear();
  ShowWindow(other, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(GetFocus(), control);
  std::vector<Seen> seen = Only({WM_ACTIVATE});
  std::vector<Seen> expected = {
      {other, WM_ACTIVATE, Sent, WA_INACTIVE, MAKELPARAM(main, 0)},
      {main, WM_ACTIVATE, Sent, WA_ACTIVE, MAKELPARAM(other, 0)},
  };
  EXPECT_EQ(seen, expected) << Describe(seen);
}

TEST_F(Activation, ADisabledWindowIsPassedOverAndTheLastWindowLeavesNoneActive) {
  EnableWindow(main, FALSE);
  DestroyWindow(other);
  EXPECT_EQ(GetActiveWindow(), 0);
  EXPECT_EQ(GetFocus(), 0);
  EnableWindow(main, TRUE);
  DestroyWindow(main);
  EXPECT_EQ(GetActiveWindow(), 0);
}

TEST_F(Activation, AClickActivatesAnInactiveWindow) {
  Log.clear();
  HostClick(main, 100, 100);
  Drain();
  std::vector<Seen> seen = Only({WM_ACTIVATE, WM_LBUTTONDOWN});
  std::vector<Seen> expected = {
      {other, WM_ACTIVATE, Sent, WA_INACTIVE, MAKELPARAM(main, 0)},
      {main, WM_ACTIVATE, Sent, WA_CLICKACTIVE, MAKELPARAM(other, 0)},
      {main, WM_LBUTTONDOWN, Posted, MK_LBUTTON, MAKELPARAM(100, 100)},
  };
  EXPECT_EQ(seen, expected) << Describe(seen);
  EXPECT_EQ(GetFocus(), control);
}

TEST_F(Activation, TheHostsFocusActivatesAndAFocusLossEndsMenuMode) {
  Log.clear();
  HostEvent(display::InputEvent::Activated, main);
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(GetFocus(), control);
  // A window the host activates while it waits for a modal window hands
  // the activation to that window.
  HWND owned =
      CreateWindow("Recorder", "Owned", WS_POPUP | WS_CAPTION, 0, 0, 80, 60, main, 0, 0, 0);
  ShowWindow(owned, SW_SHOW);
  EnableWindow(main, FALSE);
  HostEvent(display::InputEvent::Activated, other);
  HostEvent(display::InputEvent::Activated, main);
  EXPECT_EQ(GetActiveWindow(), owned);
}

// A parent that does not clip its children (a dialog) erases over them:
// they paint again after it, so nothing is left blank.
TEST_F(WindowTest, ChildrenPaintAgainAfterTheirParentErasesOverThem) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.hbrBackground = COLOR_BTNFACE + 1;
  wc.lpszClassName = "Panel";
  RegisterClass(&wc);
  HWND panel = CreateWindow("Panel", "", WS_POPUP | WS_CAPTION, 0, 0, 200, 100, 0, 0, 0, 0);
  HWND label = CreateWindow("STATIC", "Label", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 100, 20,
                            panel, 0, 0, nullptr);
  ShowWindow(panel, SW_SHOW);
  Drain();
  user::Window *top = user::GetWindow(panel);
  display::Rect box = user::ClientRectOnSurface(user::GetWindow(label));
  auto inked = [&] {
    int ink = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) {
        display::Rgb p = top->surface.PixelRgb(x, y);
        ink += RGB(p.r, p.g, p.b) == GetSysColor(COLOR_WINDOWTEXT);
      }
    return ink;
  };
  ASSERT_GT(inked(), 0);
  struct Case {
    const char *name;
    void (*uncover)(HWND);
  } cases[] = {
      {"the parent invalidated whole", [](HWND p) { InvalidateRect(p, nullptr, TRUE); }},
      {"a modal window over it ended (disabled and enabled again)",
       [](HWND p) {
         EnableWindow(p, FALSE);
         EnableWindow(p, TRUE);
         InvalidateRect(p, nullptr, TRUE);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.uncover(panel);
    Drain();
    EXPECT_GT(inked(), 0) << "the label was erased and not painted again";
  }
}

// A window smaller than its children cuts them; when it grows, the part of
// each child that comes into view paints, even under WS_CLIPCHILDREN and
// though the child itself did not move.
TEST_F(WindowTest, ChildrenCutByTheWindowsEdgePaintWhatAGrowthUncovers) {
  struct Case {
    const char *name;
    int smallWidth, smallHeight;
    int x, y; // a point of the button's face that the small window cut off
  } cases[] = {
      {"the window grows down", 300, 10, 15, 15},
      {"the window grows right", 20, 200, 25, 10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HWND main = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 300, 200,
                             0, 0, 0, nullptr);
    HWND button =
        CreateWindow("BUTTON", "", WS_CHILD | WS_VISIBLE, 0, 1, 30, 20, main, 0, 0, nullptr);
    ShowWindow(main, SW_SHOW);
    Drain();
    user::Window *top = user::GetWindow(main);
    display::Rect face = user::ClientRectOnSurface(user::GetWindow(button));
    auto pixel = [&] {
      display::Rgb p = top->surface.PixelRgb(face.left + c.x, face.top + c.y - 1);
      return RGB(p.r, p.g, p.b);
    };
    ASSERT_EQ(pixel(), GetSysColor(COLOR_BTNFACE));
    SetWindowPos(main, 0, 0, 0, c.smallWidth, c.smallHeight, SWP_NOMOVE | SWP_NOZORDER);
    Drain();
    SetWindowPos(main, 0, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    Drain();
    EXPECT_EQ(pixel(), GetSysColor(COLOR_BTNFACE)) << "the uncovered part stays as it was made";
    DestroyWindow(main);
  }
}

} // namespace
