// The settings in quilvo.ini and the Preferences dialog's procedure; the
// About dialog's procedure.
#include "program_test.h"

#include <sstream>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

class PrefsTest : public ProgramTest {
protected:
  std::string Profile() const { return testsupport::ReadFile(windir + "/quilvo.ini"); }
  std::vector<std::string> ProfileLines() const {
    std::vector<std::string> lines;
    std::istringstream in(Profile());
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      if (!line.empty())
        lines.push_back(line);
    }
    return lines;
  }
  void WriteProfile(const std::string &text) const {
    testsupport::WriteFile(windir + "/quilvo.ini", text);
  }
  BOOL Command(WORD id) { return PrefsDlgProc(0, WM_COMMAND, id, 0); }
};

// Every setting is 0 but the fit of large pictures, which starts on.
TEST_F(PrefsTest, MissingFileGivesTheDefaults) {
  DitherMode = SortMode = IdentifyFlag = FancyUpFlag = SlowDctFlag = TwoPassFlag = FitFlag = 9;
  LoadPreferences();
  for (uint16_t value : {DitherMode, SortMode, IdentifyFlag, FancyUpFlag, SlowDctFlag, TwoPassFlag})
    EXPECT_EQ(value, 0);
  EXPECT_EQ(FitFlag, 0xFFFF);
}

TEST_F(PrefsTest, LoadTakesEveryValueAsItIs) {
  WriteProfile("[Prefs]\nDitherMode=3\nSortMode=7\nIdentifyFlag=65535\nFancyUpFlag=1\n"
               "SlowDctFlag=0\n");
  LoadPreferences();
  EXPECT_EQ(DitherMode, 3);
  EXPECT_EQ(SortMode, 7);
  EXPECT_EQ(IdentifyFlag, 65535);
  EXPECT_EQ(FancyUpFlag, 1);
  EXPECT_EQ(SlowDctFlag, 0);
  EXPECT_EQ(TwoPassFlag, 0); // missing key
  WriteProfile("[Prefs]\nFitFlag=0\n");
  LoadPreferences();
  EXPECT_EQ(FitFlag, 0);
}

TEST_F(PrefsTest, SaveWritesEveryKeyInOrder) {
  DitherMode = 2;
  SortMode = 4;
  FancyUpFlag = 0xFFFF;
  ListWidth = 450;
  TrashFlag = 0;
  FitFlag = 0;
  SavePreferences();
  EXPECT_EQ(ProfileLines(),
            (std::vector<std::string>{"[Prefs]", "DitherMode=2", "SortMode=4", "IdentifyFlag=0",
                                      "FancyUpFlag=65535", "SlowDctFlag=0", "TwoPassFlag=0",
                                      "ListWidth=450", "TrashFlag=0", "FitFlag=0"}));
  ResetSettings();
  LoadPreferences();
  EXPECT_EQ(FancyUpFlag, 0xFFFF);
  EXPECT_EQ(SortMode, 4);
  EXPECT_EQ(ListWidth, 450);
  EXPECT_EQ(TrashFlag, 0);
}

// Without a profile, the list is the period's 300 pixels wide and Delete
// moves to the trash; the other settings are 0.
TEST_F(PrefsTest, MissingKeysGiveTheirDefaults) {
  WriteProfile("[Prefs]\nSortMode=2\n");
  LoadPreferences();
  EXPECT_EQ(SortMode, 2);
  EXPECT_EQ(IdentifyFlag, 0);
  EXPECT_EQ(ListWidth, 300);
  EXPECT_EQ(TrashFlag, 0xFFFF);
}

// The close box ends the program through one message, whose writes
// replace the file once: a crash can leave the old settings or the new,
// never some of each. Each replacement is one rename into the folder (the
// temporary's move out is watched too, or the system would merge the
// renames into one event).
TEST_F(PrefsTest, ClosingWritesThePreferencesInOneReplacement) {
  WriteProfile("[Prefs]\nDitherMode=1\nSortMode=1\n");
  StartMain();
  DitherMode = 2;
  SortMode = 3;
  int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, windir.c_str(), IN_MOVED_FROM | IN_MOVED_TO), 0);
  PostMessage(MainWindow, WM_CLOSE, 0, 0);
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0))
    DispatchMessage(&msg);
  int replacements = 0;
  alignas(inotify_event) char events[4096];
  for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;)
    for (char *at = events; at < events + got;) {
      auto *event = reinterpret_cast<inotify_event *>(at);
      replacements +=
          (event->mask & IN_MOVED_TO) && event->len > 0 && std::string(event->name) == "quilvo.ini";
      at += sizeof(inotify_event) + event->len;
    }
  close(watch);
  EXPECT_EQ(replacements, 1);
  EXPECT_EQ(ProfileLines(),
            (std::vector<std::string>{"[Prefs]", "DitherMode=2", "SortMode=3", "IdentifyFlag=0",
                                      "FancyUpFlag=0", "SlowDctFlag=0", "TwoPassFlag=0",
                                      "ListWidth=300", "TrashFlag=65535", "FitFlag=65535"}));
}

// Each box switches its flag to its complement: twice is back.
TEST_F(PrefsTest, CheckBoxesComplementTheirFlags) {
  const struct {
    WORD id;
    uint16_t *flag;
  } boxes[] = {{1002, &TwoPassFlag},  {1003, &SlowDctFlag}, {1004, &FancyUpFlag},
               {1014, &IdentifyFlag}, {1017, &TrashFlag},   {1018, &FitFlag}};
  for (const auto &box : boxes) {
    SCOPED_TRACE(box.id);
    *box.flag = 0;
    EXPECT_EQ(Command(box.id), TRUE);
    EXPECT_EQ(*box.flag, 0xFFFF);
    Command(box.id);
    EXPECT_EQ(*box.flag, 0);
  }
}

TEST_F(PrefsTest, RadioButtonsSetTheModes) {
  UseEntryTable();
  for (WORD id : {1006, 1007, 1008}) {
    Command(id);
    EXPECT_EQ(DitherMode, id - 1006);
  }
  for (WORD id : {1009, 1010, 1011, 1012, 1013}) {
    Command(id);
    EXPECT_EQ(SortMode, id - 1009);
  }
}

// A new order applies at once. The selected file stays selected and in
// view, the list shown from its start as far as that allows; the file the
// title names is the one highlighted.
TEST_F(PrefsTest, SortChoiceResortsTheListKeepingTheSelection) {
  UseEntryTable();
  MainClient = RECT{0, 0, 600, 140}; // 10 rows a column, 30 entries in view
  for (int i = 0; i < 100; ++i)
    AddEntry("f" + std::to_string(100 + i), Other, i); // the later the name, the larger
  LayoutEntries();
  SelectedIndex = 5;
  TopIndex = 0;
  Command(1011); // by size, the largest first
  EXPECT_EQ(Names().front(), "f199");
  EXPECT_EQ(SelectedIndex, 94);
  EXPECT_STREQ(EntryTable[SelectedIndex].name, "f105");
  EXPECT_EQ(TopIndex, 70);
  EXPECT_LT(SelectedIndex, TopIndex + 3 * RowsPerColumn); // in view
  EXPECT_EQ(EntryTable[SelectedIndex].cellX, 500);        // laid out again: the third column
  EXPECT_EQ(EntryTable[SelectedIndex].cellY, 56);
  Command(1009); // by name: back at its place, the list from its start
  EXPECT_EQ(Names().front(), "f100");
  EXPECT_EQ(SelectedIndex, 5);
  EXPECT_EQ(TopIndex, 0);
}

TEST_F(PrefsTest, OtherCommandsAndMessages) {
  SortMode = 2;
  EXPECT_EQ(Command(IDCANCEL), TRUE); // accepted, and the dialog stays
  EXPECT_EQ(Command(1005), TRUE);
  EXPECT_EQ(SortMode, 2);
  EXPECT_EQ(PrefsDlgProc(0, WM_INITDIALOG, 0, 0), TRUE);
  EXPECT_EQ(PrefsDlgProc(0, WM_PAINT, 0, 0), FALSE);
  EXPECT_FALSE(testsupport::FileExists(windir + "/quilvo.ini"));
  EXPECT_EQ(Command(IDOK), TRUE);
  EXPECT_NE(Profile().find("SortMode=2\n"), std::string::npos);
}

// The dialog as it runs: its boxes show the settings, and OK ends it and
// writes the file.
TEST_F(PrefsTest, DialogShowsTheSettingsAndOkWritesThem) {
  StartMain();
  FancyUpFlag = 0xFFFF;
  SortMode = 3;
  DitherMode = 5; // out of range: no button of its group
  FitFlag = 0;
  struct Seen {
    UINT fancy = 9, slow = 9, fit = 9, size = 9, date = 9, dither[3] = {9, 9, 9};
    std::string fitText;
  } seen;
  int calls = 0;
  platform::SetIdleHook([&] {
    HWND dialog = GetActiveWindow();
    if (!dialog || dialog == MainWindow || calls++ > 0)
      return platform::Idle::Abandon;
    seen.fancy = IsDlgButtonChecked(dialog, 1004);
    seen.slow = IsDlgButtonChecked(dialog, 1003);
    seen.fit = IsDlgButtonChecked(dialog, 1018);
    char text[64] = "";
    GetDlgItemText(dialog, 1018, text, sizeof text);
    seen.fitText = text;
    seen.size = IsDlgButtonChecked(dialog, 1011);
    seen.date = IsDlgButtonChecked(dialog, 1012);
    for (int i = 0; i < 3; ++i)
      seen.dither[i] = IsDlgButtonChecked(dialog, 1006 + i);
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
    return platform::Idle::Continue;
  });
  ShowPreferences();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen.fancy, BST_CHECKED);
  EXPECT_EQ(seen.slow, BST_UNCHECKED);
  EXPECT_EQ(seen.fit, BST_UNCHECKED);
  EXPECT_EQ(seen.fitText, "Fit Large Pictures");
  EXPECT_EQ(seen.size, BST_UNCHECKED);
  EXPECT_EQ(seen.date, BST_CHECKED);
  for (UINT dither : seen.dither)
    EXPECT_EQ(dither, BST_UNCHECKED);
  EXPECT_NE(Profile().find("FancyUpFlag=65535\n"), std::string::npos);
  EXPECT_NE(Profile().find("DitherMode=5\n"), std::string::npos);
}

// Only OK ends the About dialog; Escape comes as IDCANCEL and is accepted.
TEST_F(PrefsTest, AboutDialogEndsOnlyWithOk) {
  StartMain();
  int calls = 0;
  platform::SetIdleHook([&] {
    HWND dialog = GetActiveWindow();
    if (!dialog || dialog == MainWindow)
      return platform::Idle::Abandon;
    ++calls;
    PostMessage(dialog, WM_COMMAND, calls == 1 ? IDCANCEL : IDOK, 0);
    return platform::Idle::Continue;
  });
  ShowAbout();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(AboutDlgProc(0, WM_COMMAND, 1234, 0), TRUE);
  EXPECT_EQ(AboutDlgProc(0, WM_INITDIALOG, 0, 0), TRUE);
  EXPECT_EQ(AboutDlgProc(0, WM_PAINT, 0, 0), FALSE);
}

} // namespace
