// The dialog manager's keyboard interface, played through a modal dialog's
// own loop: where the focus goes after each key, what the dialog procedure
// is told, and the selection a text field is given when the dialog manager
// moves the focus to it.
#include "user/dialog.h"
#include "recorder.h"

#include <deque>

namespace {

using namespace recorder;

// These ids keep clear of IDOK (1) and IDCANCEL (2), which the same dialog uses, so an id in a
// focus list or a command names one control.
enum : int { Field = 10, Check = 11, RadioA = 12, RadioB = 13, RadioC = 14, Go = 15 };

// A text field as the dialog manager sees one: it takes characters and has
// a selection.
LRESULT CALLBACK FieldProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // DLGC_HASSETSEL asks the dialog manager to send EM_SETSEL when it moves the focus here; that
  // message falls through to Recorder, where SelectionsGiven finds it.
  if (message == WM_GETDLGCODE)
    return DLGC_WANTCHARS | DLGC_HASSETSEL;
  return Recorder(window, message, wParam, lParam);
}

// Global because a dialog procedure is a plain function; it is emptied before each case so that
// whole lists can be compared.
std::vector<std::pair<int, WORD>> Commands; // id and notification

BOOL CALLBACK TestDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // TRUE leaves the first focus to the dialog manager, which is what puts it on Field.
  if (message == WM_INITDIALOG)
    return TRUE;
  if (message != WM_COMMAND)
    return FALSE;
  // The Win16 layout: the notification is the high word of lParam. Escape comes from no control,
  // so it is recorded as {IDCANCEL, 0}, while a pressed button gives BN_CLICKED.
  Commands.push_back({(int)(int16_t)wParam, HIWORD(lParam)});
  // The id becomes the result of the modal loop. Check and the radio buttons are only recorded,
  // and the dialog stays open.
  if (wParam == IDOK || wParam == IDCANCEL || wParam == Go)
    EndDialog(dialog, (int)wParam);
  return TRUE;
}

// The order of the items is the tab order, and the label must stand directly before Field for
// Alt+N to reach it.
user::DialogTemplate TestTemplate() {
  user::DialogTemplate t;
  t.pixels = true;
  t.caption = "Keys";
  t.width = 300;
  t.height = 200;
  auto add = [&](const char *cls, const char *text, int id, DWORD style, int y) {
    t.items.push_back({cls, text, id, WS_CHILD | WS_VISIBLE | style, 10, y, 120, 16});
  };
  add("STATIC", "&Name:", -1, SS_LEFT, 4);
  add("Field", "", Field, WS_TABSTOP | WS_BORDER, 20);
  add("BUTTON", "&Keep", Check, BS_AUTOCHECKBOX | WS_TABSTOP, 40);
  // WS_GROUP here and on OK encloses the three radio buttons, so the arrows wrap from RadioC to
  // RadioA and never reach OK. Tab enters the group only at RadioA, its one tab stop.
  add("BUTTON", "One", RadioA, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 60);
  add("BUTTON", "Two", RadioB, BS_AUTORADIOBUTTON, 80);
  add("BUTTON", "Three", RadioC, BS_AUTORADIOBUTTON, 100);
  add("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 120);
  add("BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 140);
  add("BUTTON", "&Go", Go, BS_PUSHBUTTON | WS_TABSTOP, 160);
  return t;
}

// A mnemonic is given as its capital letter, which is also its virtual key code, together with
// Alt.
struct Press {
  int vk;
  int modifiers = 0;
};

class DialogKeys : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Log.clear();
    Commands.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = FieldProc;
    wc.lpszClassName = "Field";
    RegisterClass(&wc);
  }
  void TearDown() override {
    // The hook set by Play refers to that call's local variables, so it must not outlive the test.
    platform::SetIdleHook(nullptr);
    PlatformTest::TearDown();
  }

  // Runs the dialog with the keys pressed one at a time; focus holds the id
  // of the control with the focus before the first key and after each.
  int Play(const std::vector<Press> &keys, std::vector<int> *focus) {
    std::deque<Press> left(keys.begin(), keys.end());
    platform::SetIdleHook([&] {
      // The focus is noted before the next key goes out, so a closing key adds no entry of its
      // own: Tab, then Escape gives two ids, Field and Check.
      focus->push_back(GetDlgCtrlID(GetFocus()));
      if (left.empty())
        return platform::Idle::Abandon;
      Press p = left.front();
      left.pop_front();
      HostKey(p.vk, p.modifiers);
      return platform::Idle::Continue;
    });
    try {
      return user::RunModalDialog(TestTemplate(), 0, TestDlgProc, 0);
    } catch (const platform::RunAbandoned &) {
      // No id passed to EndDialog is negative, so this cannot be mistaken for a result.
      return -2; // the dialog never ended
    }
  }
};

// The selection the field was given each time: start and end of EM_SETSEL.
std::vector<LPARAM> SelectionsGiven() {
  std::vector<LPARAM> out;
  for (const Seen &s : Only({EM_SETSEL}))
    out.push_back(s.lParam);
  return out;
}

TEST_F(DialogKeys, TheKeyboardInterfaceMovesTheFocusAndPressesButtons) {
  const int Shift = display::ModShift, Alt = display::ModAlt;
  // Start 0 in the low word and end 0xFFFF, which is -1 in 16 bits, in the high word: the whole
  // text.
  const LPARAM All = MAKELPARAM(0, 0xFFFF);
  struct Case {
    const char *name;
    std::vector<Press> keys;
    std::vector<int> focus; // before the first key and after each
    std::vector<std::pair<int, WORD>> commands;
    int result;
    std::vector<LPARAM> selections;
  } cases[] = {
      {"the first tab stop has the focus and its whole text selected; Escape cancels",
       {{VK_ESCAPE}},
       {Field},
       {{IDCANCEL, 0}},
       IDCANCEL,
       {All}},
      {"Tab goes from stop to stop, Shift+Tab back, selecting the field's text again",
       {{VK_TAB}, {VK_TAB}, {VK_TAB, Shift}, {VK_TAB, Shift}, {VK_ESCAPE}},
       {Field, Check, RadioA, Check, Field},
       {{IDCANCEL, 0}},
       IDCANCEL,
       {All, All}},
      {"Shift+Tab from the first stop wraps to the last",
       {{VK_TAB, Shift}, {VK_ESCAPE}},
       {Field, Go},
       {{IDCANCEL, 0}},
       IDCANCEL,
       {All}},
      {"arrows move within the radio group and check what they reach, wrapping",
       {{VK_TAB}, {VK_TAB}, {VK_DOWN}, {VK_DOWN}, {VK_DOWN}, {VK_UP}, {VK_ESCAPE}},
       {Field, Check, RadioA, RadioB, RadioC, RadioA, RadioC},
       {{RadioB, BN_CLICKED},
        {RadioC, BN_CLICKED},
        {RadioA, BN_CLICKED},
        {RadioC, BN_CLICKED},
        {IDCANCEL, 0}},
       IDCANCEL,
       {All}},
      {"a label's mnemonic focuses the control after it, with its text selected",
       {{VK_TAB}, {'N', Alt}, {VK_ESCAPE}},
       {Field, Check, Field},
       {{IDCANCEL, 0}},
       IDCANCEL,
       {All, All}},
      {"a check box's mnemonic focuses and toggles it",
       {{'K', Alt}, {VK_ESCAPE}},
       {Field, Check},
       {{Check, BN_CLICKED}, {IDCANCEL, 0}},
       IDCANCEL,
       {All}},
      {"Return presses the default button",
       {{VK_RETURN}},
       {Field},
       {{IDOK, BN_CLICKED}},
       IDOK,
       {All}},
      {"Return on a focused push button presses that one",
       {{VK_TAB, Shift}, {VK_RETURN}},
       {Field, Go},
       {{Go, BN_CLICKED}},
       Go,
       {All}},
      {"a push button's mnemonic presses it", {{'G', Alt}}, {Field}, {{Go, BN_CLICKED}}, Go, {All}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Log.clear();
    Commands.clear();
    std::vector<int> focus;
    // Play must run first: it fills the three lists compared below.
    EXPECT_EQ(Play(c.keys, &focus), c.result);
    EXPECT_EQ(focus, c.focus);
    EXPECT_EQ(Commands, c.commands);
    EXPECT_EQ(SelectionsGiven(), c.selections);
  }
}

TEST_F(DialogKeys, TheFocusComesBackToTheOwnerWhenTheDialogEnds) {
  auto [owner, control] = ShowFocusedOwner();
  platform::SetIdleHook([] {
    HostKey(VK_ESCAPE);
    return platform::Idle::Continue;
  });
  // Cleared after the owner is shown, so that its first activation is not counted below.
  Log.clear();
  EXPECT_EQ(user::RunModalDialog(TestTemplate(), owner, TestDlgProc, 0), IDCANCEL);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(GetFocus(), control);
  std::vector<Seen> activations = Only({WM_ACTIVATE});
  // One message as the dialog takes over and one as the owner returns; the count is asserted
  // because both entries are indexed next.
  ASSERT_EQ(activations.size(), 2u) << Describe(Log);
  EXPECT_EQ(activations[0].wParam, WA_INACTIVE);
  EXPECT_EQ(activations[1].window, owner);
  EXPECT_EQ(activations[1].wParam, WA_ACTIVE);
}

} // namespace
