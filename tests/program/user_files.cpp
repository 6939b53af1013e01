// The user's files while another program changes the folder under the
// list: Delete and Rename act on the entry's own file or on none, paths that
// do not fit are refused rather than cut, and a huge folder lists the names
// that come first. Each check compares the whole tree, byte for byte,
// before and after.
#include "program_test.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Tree = std::map<std::string, std::string>;

struct Meanwhile {
  const char *name;
  const char *change; // what the other program does, a shell command in drive c:'s root
  const char *chosen; // where the chosen file is then; empty: nothing may be touched
};

void PrintTo(const Meanwhile &c, std::ostream *os) {
  *os << c.name;
}

class UserFilesTest : public ProgramTest {
protected:
  void Change(const std::string &command) {
    ASSERT_TRUE(testsupport::Run("cd '" + driveC + "' && " + command)) << command;
  }

  void Select(const char *diskName) {
    SelectedIndex = FindEntryByDiskName(diskName);
    ASSERT_GE(SelectedIndex, 0) << diskName << " is not listed";
  }

  // While the question is up, the other program makes its change; then the
  // user answers. The tree as it is right after the change is kept.
  void ChangeWhileAsked(const std::string &command, WORD answer) {
    answered = 0;
    platform::SetIdleHook([this, command, answer] {
      HWND active = GetActiveWindow();
      if (!active || active == MainWindow)
        return platform::Idle::Abandon;
      if (answered++ == 0) {
        Change(command);
        changed = testsupport::TreeSums(driveC);
      }
      PostMessage(active, WM_COMMAND, answer, 0);
      return platform::Idle::Continue;
    });
  }

  // The list shows what is on disk: a scan now would list the same.
  void ExpectListShowsTheFolder() {
    std::vector<std::string> shown = Names();
    int16_t selected = SelectedIndex;
    EntryCount = ScanDirectory();
    SortEntries(SortMode);
    EXPECT_EQ(Names(), shown);
    SelectedIndex = selected;
  }

  Tree changed;
};

// Drive c: holds Pics, listed and current, and Other; a.gif is chosen.
class ChangedWhileAskedTest : public UserFilesTest,
                              public ::testing::WithParamInterface<Meanwhile> {
protected:
  void SetUp() override {
    UserFilesTest::SetUp();
    MakeDir("Pics");
    MakeDir("Other");
    Write("Pics/a.gif", "the chosen file");
    Write("Pics/A.GIF", "its twin in another case");
    Write("Pics/b.txt", "the next entry");
    Write("victim.gif", "what the name below reaches as a DOS path");
    Write("Pics/..\\victim.gif", "a name holding a backslash");
    Write("Other/a.gif", "same name, another folder");
    ASSERT_EQ(_chdir("Pics"), 0);
    StartMain();
  }
};

const Meanwhile Changes[] = {
    {"nothing changes", "true", "Pics/a.gif"},
    {"the file is moved away; its twin in another case stays", "mv Pics/a.gif moved.gif", ""},
    {"the folder is renamed and a link to another takes its place",
     "mv Pics Pics.old && ln -s Other Pics", "Pics.old/a.gif"},
    {"a directory takes the file's place", "rm Pics/a.gif && mkdir Pics/a.gif", ""},
    {"another file takes its name", "echo new > Pics/new && mv Pics/new Pics/a.gif", ""},
};

TEST_P(ChangedWhileAskedTest, DeleteRemovesTheChosenFileOrNothing) {
  const Meanwhile &c = GetParam();
  Select("a.gif");
  ChangeWhileAsked(c.change, IDYES);
  DeleteSelectedEntry();
  EXPECT_EQ(answered, 1);
  Tree expected = changed;
  if (*c.chosen)
    expected.erase(c.chosen);
  EXPECT_EQ(testsupport::TreeSums(driveC), expected);
  ExpectListShowsTheFolder();
}

TEST_P(ChangedWhileAskedTest, RenameRenamesTheChosenFileOrNothing) {
  const Meanwhile &c = GetParam();
  Select("a.gif");
  BeginRename();
  ASSERT_NE(RenameEdit, 0);
  Change(c.change);
  Tree expected = testsupport::TreeSums(driveC);
  SetWindowText(RenameEdit, "renamed.gif");
  SendMessage(RenameEdit, EM_SETMODIFY, TRUE, 0);
  EndRename();
  if (*c.chosen) {
    std::string chosen = c.chosen;
    expected[chosen.substr(0, chosen.rfind('/') + 1) + "renamed.gif"] = expected[chosen];
    expected.erase(chosen);
  }
  EXPECT_EQ(testsupport::TreeSums(driveC), expected);
  ExpectListShowsTheFolder();
  if (std::string(c.chosen).rfind("Pics/", 0) == 0) { // still in the folder listed
    ASSERT_TRUE(HasSelection());
    EXPECT_STREQ(EntryTable[SelectedIndex].name, "renamed.gif");
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedWhileAskedTest, ::testing::ValuesIn(Changes));

TEST_F(ChangedWhileAskedTest, AListedNameHoldingABackslashIsNeverReadAsAPath) {
  Select("..\\victim.gif");
  ChangeWhileAsked("rm 'Pics/..\\victim.gif'", IDYES);
  DeleteSelectedEntry();
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(testsupport::TreeSums(driveC), changed);
}

// The rename box stays open while the list is scanned again (here as a
// drive button does it): the entry it was opened for is then the directory
// that took the file's place, and is not renamed.
TEST_F(ChangedWhileAskedTest, RenameIsBoundToTheFileItWasOpenedFor) {
  Select("a.gif");
  BeginRename();
  Change("rm Pics/a.gif && mkdir Pics/a.gif");
  SelectDrive(2);
  Tree expected = testsupport::TreeSums(driveC);
  SetWindowText(RenameEdit, "renamed.gif");
  SendMessage(RenameEdit, EM_SETMODIFY, TRUE, 0);
  EndRename();
  EXPECT_EQ(testsupport::TreeSums(driveC), expected);
  EXPECT_EQ(RenameActive, 0);
}

// A folder whose DOS path takes 4034 bytes, with drive c: at the host's
// root, so that the host path is two bytes shorter and the files in it can
// be opened. A 254-byte name there makes a full path of 4289 bytes, which
// SelectedPath cannot hold; cut, it would name the icon file "long" + 56 n.
class LongPathTest : public UserFilesTest {
protected:
  void SetUp() override {
    UserFilesTest::SetUp();
    testsupport::WriteFile(windir + "/system.ini", "[drives]\nc=/\n");
    Restart(Depth());
    std::string folder = driveC;
    while (folder.size() + 2 < 4034) {
      folder += "/" + std::string(std::min<size_t>(200, 4034 - 3 - folder.size()), 'd');
      mkdir(folder.c_str(), 0755);
    }
    ASSERT_EQ(folder.size() + 2, 4034u);
    std::string cut = "long" + std::string(56, 'n');
    ASSERT_EQ(2 + folder.size() + 1 + cut.size(), (size_t)PathSize - 1);
    ASSERT_TRUE(testsupport::Run("cd '" + folder +
                                 "' && convert rose: -resize 32x32 a.ico && cp a.ico '" + cut +
                                 "' && cp a.ico '" + LongFile + "' && mkdir '" + LongFolder + "'"));
    std::string dos = "c:" + folder;
    std::replace(dos.begin(), dos.end(), '/', '\\');
    ASSERT_EQ(_chdir(dos.c_str()), 0);
    StartMain();
  }

  void MoveTo(const std::string &diskName) {
    PreviousIndex = SelectedIndex;
    SelectedIndex = FindEntryByDiskName(diskName.c_str());
    ASSERT_GE(SelectedIndex, 0) << diskName;
    FollowSelection();
  }

  bool PaneIsClear() {
    for (int y = 0; y < 40; y += 2)
      for (int x = 0; x < 40; x += 2)
        if (GetPixel(ViewDC, x, y) != GetPixel(ViewDC, 60, 60))
          return false;
    return true;
  }

  const std::string LongFile = "long" + std::string(246, 'n') + ".ico";
  const std::string LongFolder = "long" + std::string(250, 'n');
};

TEST_F(LongPathTest, APathThatDoesNotFitIsRefusedNeverCut) {
  Tree before = testsupport::TreeSums(driveC);
  MoveTo("a.ico");
  ASSERT_EQ(ShownType, Icons);
  ASSERT_FALSE(PaneIsClear());
  // Onto the folder: nothing new is shown, and a repaint draws the sheet of
  // the file shown, whatever SelectedPath holds.
  MoveTo(LongFolder);
  EXPECT_STREQ(SelectedPath, "");
  ClearView();
  PaintView();
  EXPECT_FALSE(PaneIsClear());
  // Onto the file: nothing is opened, the pane is cleared.
  MoveTo(LongFile);
  EXPECT_STREQ(SelectedPath, "");
  EXPECT_TRUE(PaneIsClear());
  EXPECT_NE(ShownType, Icons);
  EXPECT_EQ(Title(), LongFile) << "the title shows the name, not a cut path";
  // Delete and rename touch nothing and ask nothing.
  AnswerDialogsWith(IDYES);
  DeleteSelectedEntry();
  EXPECT_EQ(answered, 0);
  BeginRename();
  SetWindowText(RenameEdit, "x.ico");
  SendMessage(RenameEdit, EM_SETMODIFY, TRUE, 0);
  EndRename();
  EXPECT_EQ(testsupport::TreeSums(driveC), before);
}

// A name typed into the Open dialog that is longer than a path holds: its
// first 4095 bytes would name Zebra.TXT, which is not the file typed.
TEST_F(UserFilesTest, TheOpenDialogRefusesATypedPathTooLongRatherThanCutIt) {
  MakeDir("Pics");
  Write("Pics/Zebra.TXT", "x");
  StartMain();
  std::string cut = "c:\\Pics\\";
  while (cut.size() + 9 < (size_t)PathSize - 1)
    cut += ".\\";
  cut += "Zebra.TXT";
  ASSERT_EQ(cut.size(), (size_t)PathSize - 1);
  std::vector<std::string> events;
  platform::SetEventSink([&](const std::string &e) { events.push_back(e); });
  int calls = 0;
  platform::SetIdleHook([&] {
    HWND active = GetActiveWindow();
    if (!active || active == MainWindow || calls > 2)
      return platform::Idle::Abandon;
    if (calls++ == 0) {
      SetDlgItemText(active, 1152, (cut + "-not-this-one.txt").c_str());
      PostMessage(active, WM_COMMAND, IDOK, 0);
    } else {
      PostMessage(active, WM_COMMAND, calls == 2 ? IDOK : IDCANCEL, 0); // the complaint, the dialog
    }
    return platform::Idle::Continue;
  });
  OpenFileCommand();
  platform::SetEventSink(nullptr);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(events, std::vector<std::string>{"messagebox \"Open\": The path is too long."});
  EXPECT_STREQ(SelectedPath, "");
  EXPECT_EQ(CurrentDirectory(), "c:\\");
}

// The names that come first in the search's byte order are listed, however
// many the folder holds; the list shows the first 1251 entries.
TEST_F(UserFilesTest, AHugeFolderListsTheNamesThatComeFirst) {
  MakeDir("many");
  constexpr int Files = 150000;
  char name[64];
  for (int i = 0; i < Files; ++i) {
    snprintf(name, sizeof name, "%s/many/f%06d.gif", driveC.c_str(), i);
    int fd = open(name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  ASSERT_EQ(_chdir("many"), 0);
  StartMain();
  ASSERT_EQ(EntryCount, MaxEntries);
  EXPECT_STREQ(EntryTable[0].name, "..");
  for (int32_t i = 1; i < EntryCount; ++i) {
    snprintf(name, sizeof name, "f%06d.gif", i - 1);
    ASSERT_STREQ(EntryTable[i].name, name);
  }
  // A search that reads the whole folder reports the first 100,000 names.
  find_t found;
  int reported = 0;
  for (unsigned r = _dos_findfirst("*.GIF", 0, &found); r == 0; r = _dos_findnext(&found)) {
    snprintf(name, sizeof name, "f%06d.gif", reported++);
    ASSERT_STREQ(found.name, name);
  }
  EXPECT_EQ(reported, 100000);
}

} // namespace
