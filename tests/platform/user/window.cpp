// The window manager (window.cpp): making and ending windows, their
// geometry and state, and activation, by the messages a recording window
// procedure sees, on the virtual clock.
#include "recorder.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace recorder;

// Filters the shared log down to the message numbers one window received, in arrival order. How
// each one came and its parameters are dropped, so tests that care about those read Log itself or
// use Only.
std::vector<UINT> MessagesTo(HWND window) {
  std::vector<UINT> out;
  for (const Seen &s : Log)
    if (s.window == window)
      out.push_back(s.message);
  return out;
}

// Base fixture: every test starts with an empty log and a registered "Recorder" class whose
// windows write each message they get, except WM_GETDLGCODE, into Log.
class WindowTest : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    // Log is a global shared by every test in the program, so entries left by an earlier test
    // would otherwise be counted here.
    Log.clear();
    // A window class gets WM_LBUTTONDBLCLK only if it has CS_DBLCLKS; without it the double-click
    // test would see a second WM_LBUTTONDOWN.
    RegisterRecorder("Recorder", CS_DBLCLKS);
  }
};

TEST_F(WindowTest, CreateSendsCreateBeforeReturningAndSizeAfter) {
  HWND w = CreateWindow("Recorder", "Title", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT,
                        0, 0, 0, 0, nullptr);
  ASSERT_NE(w, 0);
  EXPECT_SEQUENCE(Creation(w, 800, 600));
  Log.clear();
  HWND child = CreateWindow("Recorder", "", WS_CHILD | WS_BORDER, 5, 5, 52, 32, w, 0, 0, 0);
  EXPECT_SEQUENCE(Creation(child, 50, 30));
}

TEST_F(WindowTest, ParentHearsOfItsDestructionBeforeItsChildren) {
  HWND parent = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, 0, 0, 0, 0);
  HWND child = CreateWindow("Recorder", "", WS_CHILD, 0, 0, 50, 50, parent, 0, 0, 0);
  Log.clear();
  DestroyWindow(parent);
  EXPECT_SEQUENCE(Destruction(parent, child));
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowTest, StaleAndWrongKindHandlesAreRefused) {
  HWND w = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, 0);
  DestroyWindow(w);
  // Cleared after the destruction, so the empty log at the end proves that neither WM_USER reached
  // the window procedure. The 0 from SendMessage alone would not show that, as a default procedure
  // may return 0 too.
  Log.clear();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
  // A live handle, but of a GDI object: IsWindow has to check the kind of a handle and not just
  // that it is in use.
  HGDIOBJ brush = GetStockObject(WHITE_BRUSH);
  EXPECT_FALSE(IsWindow(brush));
  EXPECT_TRUE(Log.empty());
}

TEST_F(WindowTest, AControlKnowsItsIdAndWhetherItIsEnabled) {
  HWND w = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, 0, 0, 0, 0);
  HWND child =
      CreateWindow("Recorder", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, w, (HMENU)(WORD)1007, 0, 0);
  // For a child window the menu argument of CreateWindow carries the control's id, here 1007.
  EXPECT_EQ(GetDlgCtrlID(child), 1007);
  EXPECT_EQ(GetDlgItem(w, 1007), child);
  EXPECT_TRUE(IsWindowEnabled(child));
  EXPECT_FALSE(EnableWindow(child, FALSE)); // it was enabled
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_DISABLED);
  EXPECT_TRUE(EnableWindow(child, TRUE)); // it was disabled
  EXPECT_TRUE(IsWindowEnabled(child));
  // Destroying the parent takes the child with it, which makes the child's handle stale for the
  // checks that follow.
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
  // A border of one pixel on each side takes 2 from both dimensions: 100 x 50 becomes 98 x 48.
  EXPECT_EQ(r.right, 98);
  EXPECT_EQ(r.bottom, 48);
  // Sizes that leave no room keep a client area of nothing, never less.
  SetWindowPos(child, 0, 2, 22, 1, -5, SWP_NOZORDER);
  // Taking the border from 1 x -5 would give -1 x -7; both are held at 0.
  GetClientRect(child, &r);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0);
}

// Activation when a top-level window closes or hides: the owner, else the
// last active window, becomes active with the period's messages, and the
// focus goes back to the control that had it.
class Activation : public TwoWindowsTest {};

TEST_F(Activation, ClosingTheActiveWindowActivatesTheLastActiveOneAndItsFocus) {
  EXPECT_EQ(GetActiveWindow(), other);
  Log.clear();
  DestroyWindow(other);
  EXPECT_SEQUENCE(ActivationBack(other, main, control));
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_EQ(GetFocus(), control);
  // The deactivation came before the window heard of its end.
  std::vector<UINT> order = MessagesTo(other);
  auto destroy = std::find(order.begin(), order.end(), (UINT)WM_DESTROY);
  auto activate = std::find(order.begin(), order.end(), (UINT)WM_ACTIVATE);
  EXPECT_LT(activate, destroy);
}

TEST_F(Activation, AnOwnedWindowGivesTheActivationBackToItsOwner) {
  // An owned window over "other": closing it activates its owner, main,
  // though "other" was active more recently.
  HWND owned = CreateWindow("Owner", "Owned", WS_POPUP | WS_CAPTION, 0, 0, 80, 60, main, 0, 0, 0);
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
  EXPECT_SEQUENCE(ActivationBack(other, main, control));
}

TEST_F(Activation, ADisabledWindowIsPassedOverAndTheLastWindowLeavesNoneActive) {
  EnableWindow(main, FALSE);
  // Main is the only other window and is disabled, so nothing is left to take the activation or
  // the focus.
  DestroyWindow(other);
  EXPECT_EQ(GetActiveWindow(), 0);
  EXPECT_EQ(GetFocus(), 0);
  EnableWindow(main, TRUE);
  DestroyWindow(main);
  EXPECT_EQ(GetActiveWindow(), 0);
}

// A parent that does not clip its children (a dialog) erases over them:
// they paint again after it, so nothing is left blank.
TEST_F(WindowTest, ChildrenPaintAgainAfterTheirParentErasesOverThem) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  // A system colour is given as a class background by its index plus one, so that index 0 is not
  // taken for no brush.
  wc.hbrBackground = COLOR_BTNFACE + 1;
  wc.lpszClassName = "Panel";
  RegisterClass(&wc);
  HWND panel = CreateWindow("Panel", "", WS_POPUP | WS_CAPTION, 0, 0, 200, 100, 0, 0, 0, 0);
  HWND label = CreateWindow("STATIC", "Label", WS_CHILD | WS_VISIBLE | SS_LEFT, 10, 10, 100, 20,
                            panel, 0, 0, nullptr);
  ShowWindow(panel, SW_SHOW);
  Drain();
  // The label has no surface of its own to read: its pixels lie in the surface of its top-level
  // window, at the rectangle computed next.
  user::Window *top = user::GetWindow(panel);
  display::Rect box = user::ClientRectOnSurface(user::GetWindow(label));
  // Counts the pixels in the text colour within the label. It reads the surface anew on each call,
  // so it can be used before and after a repaint.
  auto inked = [&] {
    int ink = 0;
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left; x < box.right; ++x) {
        display::Rgb p = top->surface.PixelRgb(x, y);
        ink += RGB(p.r, p.g, p.b) == GetSysColor(COLOR_WINDOWTEXT);
      }
    return ink;
  };
  // The label must have been drawn once to begin with, or finding ink later would say nothing
  // about repainting.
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
         // TRUE asks for the background to be erased, which wipes the label's pixels; the ink
         // comes back only if the label paints after its parent.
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
