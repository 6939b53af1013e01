// The list controls: a LISTBOX scrolled by its scroll bar (arrows, page
// areas, the thumb, a held arrow repeating on the timer) without its
// selection moving, and a COMBOBOX whose list opens as a pop-up window of
// its own, so it is not cut at its dialog's edge.
#include "user/listbox.h"
#include "kernel/handles.h"
#include "recorder.h"

#include <string>

namespace {

using namespace recorder;

// Clicks at width minus half of this, so width - 8, land in the middle column of the bar. It also
// serves as the height of an arrow when a test aims just beside one.
constexpr int BarWidth = 17;

std::vector<std::string> Items(int count) {
  std::vector<std::string> items;
  for (int i = 0; i < count; ++i)
    items.push_back("item " + std::to_string(i));
  return items;
}

class Lists : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Log.clear();
    RegisterRecorder("Parent");
    parent = CreateWindow("Parent", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, 0, 0, 0, 0);
    list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 10, 10, 150,
                        122, parent, (HMENU)7, 0, nullptr);
    ShowWindow(parent, SW_SHOW);
    user::ListSetItems(list, Items(30), 0);
    Drain();
    RECT r;
    GetClientRect(list, &r);
    width = r.right;
    height = r.bottom;
    rowHeight = gdi::FontHeight(gdi::SystemFont()) + 1;
    rows = height / rowHeight;
  }
  void Press(int x, int y) { Mouse(display::InputEvent::MouseDown, x, y); }
  void Release(int x, int y) { Mouse(display::InputEvent::MouseUp, x, y); }
  void Mouse(display::InputEvent::Type type, int x, int y) {
    user::ForgetLastClick();
    HostMouse(type, list, x, y, type == display::InputEvent::MouseMove ? 0 : 1);
    Drain();
  }
  HWND parent = 0, list = 0;
  int width = 0, height = 0, rowHeight = 0, rows = 0;
};

TEST_F(Lists, TheScrollBarScrollsByLineByPageAndByTheThumb) {
  // maxTop is the top index at which the last item fills the last whole row.
  int bar = width - BarWidth / 2, maxTop = 30 - rows;
  // The y values aim at parts of the bar: 3 from either end is an arrow, and BarWidth + 3 from
  // either end is just past that arrow. A page is rows - 1, so one row stays in view: with 7 rows,
  // paging down from 0 gives 6 and paging up from 23 gives 17.
  struct Case {
    const char *name;
    int startTop;
    int y;
    int expectedTop;
  } cases[] = {
      {"the down arrow", 0, height - 3, 1},
      {"the up arrow", 5, 3, 4},
      {"the up arrow at the top", 0, 3, 0},
      {"the page area below the thumb", 0, height - BarWidth - 3, rows - 1},
      {"the page area above the thumb", maxTop, BarWidth + 3, maxTop - (rows - 1)},
      {"the down arrow at the end", maxTop, height - 3, maxTop},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The list keeps its position from case to case, so arrow clicks bring it to startTop, and at
    // most one of the two loops runs. The first case ends at 1, so the second needs four clicks
    // down to reach 5.
    while (user::ListTopIndex(list) > c.startTop) {
      Press(bar, 3);
      Release(bar, 3);
    }
    while (user::ListTopIndex(list) < c.startTop) {
      Press(bar, height - 3);
      Release(bar, height - 3);
    }
    ASSERT_EQ(user::ListTopIndex(list), c.startTop);
    // Cleared after the positioning clicks, so that the check for WM_COMMAND covers the tested
    // click alone.
    Log.clear();
    Press(bar, c.y);
    Release(bar, c.y);
    EXPECT_EQ(user::ListTopIndex(list), c.expectedTop);
    EXPECT_EQ(user::ListSelection(list), 0) << "scrolling moved the selection";
    EXPECT_TRUE(Only({WM_COMMAND}).empty()) << "scrolling notified the parent";
  }
}

TEST_F(Lists, TheThumbDragsToAnyPlaceOfTheList) {
  int bar = width - BarWidth / 2;
  Press(bar, BarWidth + 2); // the thumb, at the top
  // The pointer goes past the end of the thumb's travel, and the top index must stop at its
  // maximum.
  Mouse(display::InputEvent::MouseMove, bar, height);
  EXPECT_EQ(user::ListTopIndex(list), 30 - rows);
  // The button is still down, so the same drag goes back. Only a place strictly between the ends
  // is required, as the exact index depends on the thumb's size and on rounding.
  Mouse(display::InputEvent::MouseMove, bar, (height) / 2);
  int middle = user::ListTopIndex(list);
  EXPECT_GT(middle, 0);
  EXPECT_LT(middle, 30 - rows);
  Release(bar, height / 2);
  // Released, moving the mouse drags nothing.
  Mouse(display::InputEvent::MouseMove, bar, height);
  EXPECT_EQ(user::ListTopIndex(list), middle);
}

TEST_F(Lists, AHeldArrowRepeatsOnTheTimerUntilReleased) {
  int bar = width - BarWidth / 2;
  // The press scrolls once straight away, to 1. The wait of 400 brings one repeat, to 2, and three
  // steps of 50 bring one each, to 5.
  Press(bar, height - 3);
  EXPECT_EQ(user::ListTopIndex(list), 1);
  platform::AdvanceClock(400); // the first repeat waits a little longer
  Drain();
  EXPECT_EQ(user::ListTopIndex(list), 2);
  for (int i = 0; i < 3; ++i) {
    // Draining after each short step gives each repeat its own turn, since Windows does not queue
    // a timer message for every period missed.
    platform::AdvanceClock(50);
    Drain();
  }
  EXPECT_EQ(user::ListTopIndex(list), 5);
  Release(bar, height - 3);
  // Long enough for many repeats if the timer were still running after the release.
  platform::AdvanceClock(1000);
  Drain();
  EXPECT_EQ(user::ListTopIndex(list), 5);
}

TEST_F(Lists, AListThatHoldsFewItemsHasNoBarAndItsRowsTakeTheWidth) {
  user::ListSetItems(list, Items(3), -1);
  Drain();
  // This x would lie on the scroll bar if there were one. The y falls in the second row, so item 1
  // is selected, and the press alone does it.
  Press(width - 3, rowHeight + 2);
  EXPECT_EQ(user::ListSelection(list), 1);
  std::vector<Seen> notes = Only({WM_COMMAND});
  ASSERT_EQ(notes.size(), 1u);
  // The list's control id from SetUp. The notification code travels in the high word of lParam, as
  // 16-bit Windows packs it.
  EXPECT_EQ(notes[0].wParam, 7);
  EXPECT_EQ(HIWORD(notes[0].lParam), user::ListSelectionChanged);
}

// A list is only as high as the whole rows it shows, whatever height it is
// made with and whatever font it is given: its last row is never cut.
TEST_F(Lists, AListShowsWholeRowsOnly) {
  HFONT large = CreateFont(-21, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Helvetica");
  for (int asked : {50, 122, 127, 200}) {
    SCOPED_TRACE("made " + std::to_string(asked) + " pixels high");
    HWND made = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 200, 10,
                             150, asked, parent, (HMENU)9, 0, nullptr);
    user::ListSetItems(made, Items(30), 0);
    for (HFONT font : {gdi::SystemFont(), large}) {
      SendMessage(made, WM_SETFONT, font, 0);
      RECT client;
      GetClientRect(made, &client);
      int row = gdi::FontHeight(font) + 1;
      EXPECT_EQ(client.bottom % row, 0);
      EXPECT_GT(client.bottom, asked - 2 - row) << "more than the cut row is taken away";
    }
    DestroyWindow(made);
  }
  DeleteObject(large);
}

// The pop-up list of a combo box, if one is open.
HWND OpenDropList() {
  HWND found = 0;
  for (HWND h : kernel::HandlesOf(kernel::HandleKind::Window))
    if (user::Window *w = user::GetWindow(h); w && user::IsPopupList(w))
      found = h;
  return found;
}

TEST_F(Lists, AComboBoxListOpensBeyondItsDialogWithAllItsChoices) {
  // A box at the bottom of a small window: its list could not fit inside.
  HWND small = CreateWindow("Parent", "", WS_POPUP | WS_CAPTION, 0, 0, 200, 60, parent, 0, 0, 0);
  // The box ends at y 50 in a window 60 high, leaving no room for five rows below it.
  HWND combo = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 30, 120, 20,
                            small, (HMENU)8, 0, nullptr);
  ShowWindow(small, SW_SHOW);
  user::ListSetItems(combo, Items(5), 0);
  Drain();
  HostClick(combo, 60, 10);
  Drain();
  HWND drop = OpenDropList();
  ASSERT_NE(drop, 0);
  user::Window *d = user::GetWindow(drop);
  EXPECT_TRUE(user::IsTopLevel(d));
  EXPECT_EQ(d->owner, small);
  EXPECT_EQ(user::ListCount(drop), 5);
  // Five rows plus a border pixel at the top and one at the bottom.
  EXPECT_EQ(d->surface.height, 5 * rowHeight + 2) << "every choice shows";
  EXPECT_EQ(GetActiveWindow(), small) << "the list never takes the activation";
  EXPECT_EQ(GetFocus(), combo);
  // A click on the fourth choice picks it and closes the list.
  Log.clear();
  // Three full rows down and a little more, past the border, is inside the row of index 3.
  HostClick(drop, 20, 3 * rowHeight + 3);
  Drain();
  EXPECT_EQ(OpenDropList(), 0);
  EXPECT_EQ(user::ListSelection(combo), 3);
  std::vector<Seen> notes = Only({WM_COMMAND});
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].wParam, 8);
}

TEST_F(Lists, AComboBoxListOpensAndClosesByTheKeyboardAndClosesOnAClickElsewhere) {
  HWND combo = CreateWindow("COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 200, 10, 120, 20,
                            parent, (HMENU)8, 0, nullptr);
  user::ListSetItems(combo, Items(12), 2);
  Drain();
  HostClick(combo, 60, 10);
  Drain();
  HWND drop = OpenDropList();
  ASSERT_NE(drop, 0);
  EXPECT_NE(user::GetWindow(drop)->style & WS_VSCROLL, 0u) << "more choices than rows scroll";
  // Down moves only the mark in the open list, and Escape drops that move, so the selection is
  // still 2.
  HostKey(VK_DOWN);
  Drain();
  HostKey(VK_ESCAPE);
  Drain();
  EXPECT_EQ(OpenDropList(), 0);
  EXPECT_EQ(user::ListSelection(combo), 2);
  // Alt+Down opens it from the keyboard, Down moves in it, Alt+Up chooses.
  HostKey(VK_DOWN, display::ModAlt);
  Drain();
  ASSERT_NE(OpenDropList(), 0);
  HostKey(VK_DOWN);
  Drain();
  // Alt+Up takes the marked row: one Down from 2 gives 3.
  HostKey(VK_UP, display::ModAlt);
  Drain();
  EXPECT_EQ(OpenDropList(), 0);
  EXPECT_EQ(user::ListSelection(combo), 3);
  HostClick(combo, 60, 10);
  Drain();
  ASSERT_NE(OpenDropList(), 0);
  HostKey(VK_DOWN);
  Drain();
  // An empty part of the parent, clear of the box and the other list. The Down before it had moved
  // on from 3, and closing this way discards that move.
  HostClick(parent, 300, 250);
  Drain();
  EXPECT_EQ(OpenDropList(), 0);
  EXPECT_EQ(user::ListSelection(combo), 3);
}

} // namespace
