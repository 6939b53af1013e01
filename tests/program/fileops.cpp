// Entering directories, deleting, renaming in place, changing the drive and
// the Open dialog's part, on the program as it runs (main window, list,
// drawing resources), with the files of a temporary drive c:.
#include "program_test.h"

#include <sys/stat.h>

namespace {

class FileOpsTest : public ProgramTest {
protected:
  void Select(const std::string &name) {
    for (int16_t i = 0; i < EntryCount; ++i)
      if (name == EntryTable[i].name) {
        SelectedIndex = i;
        return;
      }
    FAIL() << name << " is not listed";
  }

  // Types a new name into the open rename box, as far as EndRename sees it.
  void TypeNewName(const std::string &text) {
    ASSERT_NE(RenameEdit, 0);
    SetWindowText(RenameEdit, text.c_str());
    SendMessage(RenameEdit, EM_SETMODIFY, TRUE, 0);
  }

  bool OnDisk(const std::string &relative) const { return testsupport::FileExists(Host(relative)); }
};

TEST_F(FileOpsTest, EnterGoesIntoDirectoriesAndBackUp) {
  MakeDir("Sub");
  Write("Sub/x.txt", "x");
  Write("file.txt", "x");
  StartMain();
  ASSERT_EQ(Names(), (std::vector<std::string>{"sub", "file.txt"}));
  SelectedIndex = 1;
  EnterSelectedEntry(); // a file: nothing
  EXPECT_EQ(CurrentDirectory(), "c:\\");
  EXPECT_EQ(SelectedIndex, 1);
  SelectedIndex = 0;
  EnterSelectedEntry();
  EXPECT_EQ(CurrentDirectory(), "c:\\Sub");
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "x.txt"}));
  EXPECT_EQ(SelectedIndex, 0);
  EXPECT_EQ(Title(), "c:\\sub\\..");
  EnterSelectedEntry();
  EXPECT_EQ(CurrentDirectory(), "c:\\");
  EXPECT_EQ(Title(), "c:\\sub");
}

TEST_F(FileOpsTest, EnterIntoADirectoryThatIsGoneListsTheSameAgain) {
  MakeDir("gone");
  Write("a.txt", "x");
  StartMain();
  rmdir(Host("gone").c_str());
  SelectedIndex = 0;
  EnterSelectedEntry();
  EXPECT_EQ(CurrentDirectory(), "c:\\");
  EXPECT_EQ(Names(), (std::vector<std::string>{"a.txt"}));
}

TEST_F(FileOpsTest, RemoveEntryKeepsTheOthersInOrder) {
  UseEntryTable();
  for (const char *name : {"a", "b", "c", "d"})
    AddEntry(name);
  RemoveEntry(1);
  --EntryCount;
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c", "d"}));
  RemoveEntry(2);
  --EntryCount;
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c"}));
}

struct DeleteCase {
  const char *name;
  const char *selected;
  WORD answer;
  std::vector<std::string> expected; // the list afterwards
  const char *expectSelected;
};

TEST_F(FileOpsTest, DeleteAsksAndRemovesTheSelectedFile) {
  const DeleteCase cases[] = {
      {"yes: the next entry takes its place", "b.txt", IDYES, {"dir", "a.txt", "c.txt"}, "c.txt"},
      {"yes on the last: the new last", "c.txt", IDYES, {"dir", "a.txt", "b.txt"}, "b.txt"},
      {"no: nothing is removed", "b.txt", IDNO, {"dir", "a.txt", "b.txt", "c.txt"}, "b.txt"},
      {"a directory is not removed", "dir", IDYES, {"dir", "a.txt", "b.txt", "c.txt"}, "dir"},
  };
  StartMain();
  for (const DeleteCase &c : cases) {
    SCOPED_TRACE(c.name);
    MakeDir("dir");
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
      Write(name, "x");
    ReloadList();
    Select(c.selected);
    AnswerDialogsWith(c.answer);
    DeleteSelectedEntry();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(Names(), c.expected);
    ASSERT_TRUE(HasSelection());
    EXPECT_STREQ(EntryTable[SelectedIndex].name, c.expectSelected);
    bool removed = c.answer == IDYES && std::string(c.selected) != "dir";
    EXPECT_EQ(OnDisk(c.selected), !removed);
  }
}

TEST_F(FileOpsTest, DeleteShowsTheEntryThatTookThePlace) {
  Write("a.txt", "x");
  Write("B.TXT", "x");
  StartMain();
  SelectedIndex = 0;
  AnswerDialogsWith(IDYES);
  DeleteSelectedEntry();
  EXPECT_STREQ(SelectedPath, "B.TXT"); // its name on disk, to be opened
  EXPECT_EQ(Title(), "c:\\b.txt");
}

// Two names that differ only in case are two files: the one selected goes.
TEST_F(FileOpsTest, DeleteRemovesExactlyTheFileOfTheEntry) {
  Write("Cat.gif", "1");
  Write("cat.GIF", "2");
  StartMain();
  int16_t second = FindEntryByDiskName("cat.GIF");
  ASSERT_GE(second, 0);
  SelectedIndex = second;
  AnswerDialogsWith(IDYES);
  DeleteSelectedEntry();
  EXPECT_TRUE(OnDisk("Cat.gif"));
  EXPECT_FALSE(OnDisk("cat.GIF"));
}

TEST_F(FileOpsTest, DeletingTheOnlyEntryLeavesAnEmptyList) {
  Write("only.txt", "x");
  StartMain();
  AnswerDialogsWith(IDYES);
  DeleteSelectedEntry();
  EXPECT_EQ(EntryCount, 0);
  EXPECT_FALSE(HasSelection());
  EXPECT_EQ(Title(), "c:\\");
  // Nothing is left to act on: no question, no change.
  DeleteSelectedEntry();
  BeginRename();
  EnterSelectedEntry();
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(RenameActive, 0);
}

TEST_F(FileOpsTest, RenameBoxCoversTheName) {
  Write("a.txt", "x");
  StartMain();
  BeginRename();
  ASSERT_EQ(RenameActive, 1);
  ASSERT_NE(RenameEdit, 0);
  EXPECT_EQ(GetFocus(), RenameEdit);
  char text[NameSize] = "";
  GetWindowText(RenameEdit, text, sizeof text);
  EXPECT_STREQ(text, "a.txt");
  // Bordered, multi-line, lower case, and no automatic scrolling.
  DWORD style = GetWindowLong(RenameEdit, GWL_STYLE);
  EXPECT_EQ(style & 0x40800014, 0x40800014u);
  EXPECT_EQ(style & (ES_AUTOHSCROLL | ES_AUTOVSCROLL), 0u);
  RECT box, main;
  GetWindowRect(RenameEdit, &box);
  GetWindowRect(DriveButtons[2], &main); // drive c:'s button stands at x 60, y 1
  EXPECT_EQ(box.left - main.left, EntryTable[0].cellX + 20 - 60);
  EXPECT_EQ(box.top - main.top, EntryTable[0].cellY - 1);
  EXPECT_EQ(box.right - box.left, 80);
  EXPECT_EQ(box.bottom - box.top, 14);
  HWND first = RenameEdit;
  BeginRename(); // one box at a time
  EXPECT_EQ(RenameEdit, first);
}

TEST_F(FileOpsTest, RenameBoxOfAWideNameIsWideEnough) {
  Write("a-rather-long-name-for-a-cell.jpeg", "x");
  StartMain();
  BeginRename();
  RECT box;
  GetWindowRect(RenameEdit, &box);
  const char *name = EntryTable[0].name;
  int textWidth = LOWORD(GetTextExtent(MainDC, name, lstrlen(name)));
  ASSERT_GT(textWidth, 80);
  EXPECT_GT(box.right - box.left, textWidth);
  EXPECT_LE(EntryTable[0].cellX + 20 + (box.right - box.left), MainClient.right);
}

TEST_F(FileOpsTest, RenameRenamesTheFileAndFollowsIt) {
  Write("Alpha.GIF", "x");
  Write("beta.txt", "x");
  StartMain();
  SelectedIndex = 0;
  BeginRename();
  TypeNewName("zeta-with-a-long-name.jpeg");
  EndRename();
  EXPECT_FALSE(OnDisk("Alpha.GIF"));
  EXPECT_TRUE(OnDisk("zeta-with-a-long-name.jpeg"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"beta.txt", "zeta-with-a-long-name.jpeg"}));
  EXPECT_EQ(SelectedIndex, 1);
  EXPECT_STREQ(EntryTable[1].extension, ".jpeg");
  EXPECT_STREQ(EntryTable[1].diskName, "zeta-with-a-long-name.jpeg");
  EXPECT_EQ(Title(), "c:\\zeta-with-a-long-name.jpeg");
  EXPECT_EQ(RenameActive, 0);
  EXPECT_FALSE(IsWindow(RenameEdit));
  EXPECT_EQ(GetFocus(), MainWindow);
}

struct RefusedRename {
  const char *name;
  const char *typed;
  bool modified;
};

TEST_F(FileOpsTest, RenameThatCannotBeDoneChangesNothing) {
  const RefusedRename cases[] = {
      {"text not changed", "other.txt", false}, {"empty name", "", true},
      {"a path", "sub\\other.txt", true},       {"a host path", "../other.txt", true},
      {"a drive", "c:other.txt", true},         {"the parent", "..", true},
      {"an existing file", "b.txt", true},      {"the same name", "a.txt", true},
  };
  Write("a.txt", "A");
  Write("b.txt", "B");
  MakeDir("sub");
  StartMain();
  for (const RefusedRename &c : cases) {
    SCOPED_TRACE(c.name);
    Select("a.txt");
    BeginRename();
    SetWindowText(RenameEdit, c.typed);
    SendMessage(RenameEdit, EM_SETMODIFY, c.modified, 0);
    EndRename();
    EXPECT_EQ(RenameActive, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"sub", "a.txt", "b.txt"}));
    EXPECT_EQ(testsupport::ReadFile(Host("a.txt")), "A");
    EXPECT_EQ(testsupport::ReadFile(Host("b.txt")), "B");
    EXPECT_FALSE(OnDisk("other.txt"));
    EXPECT_FALSE(OnDisk("sub/other.txt"));
  }
}

// The box was opened for a.txt; a click moved the selection to b.txt.
TEST_F(FileOpsTest, RenameActsOnTheEntryItWasOpenedFor) {
  Write("a.txt", "A");
  Write("b.txt", "B");
  StartMain();
  Select("a.txt");
  BeginRename();
  TypeNewName("c.txt");
  Select("b.txt");
  EndRename();
  EXPECT_EQ(testsupport::ReadFile(Host("c.txt")), "A");
  EXPECT_EQ(testsupport::ReadFile(Host("b.txt")), "B");
  EXPECT_FALSE(OnDisk("a.txt"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"b.txt", "c.txt"}));
  EXPECT_STREQ(EntryTable[SelectedIndex].name, "c.txt");
}

// The list went to another directory meanwhile: the entry is not shown any
// more, and nothing is renamed.
TEST_F(FileOpsTest, RenameAfterTheDirectoryChangedRenamesNothing) {
  Write("a.txt", "A");
  MakeDir("sub");
  Write("sub/a.txt", "inner");
  StartMain();
  Select("a.txt");
  BeginRename();
  TypeNewName("c.txt");
  Select("sub");
  EnterSelectedEntry();
  EndRename();
  EXPECT_TRUE(OnDisk("a.txt"));
  EXPECT_TRUE(OnDisk("sub/a.txt"));
  EXPECT_FALSE(OnDisk("c.txt"));
  EXPECT_FALSE(OnDisk("sub/c.txt"));
}

TEST_F(FileOpsTest, DriveButtonListsThatDrive) {
  std::string d = root + "/d";
  mkdir(d.c_str(), 0755);
  testsupport::WriteFile(d + "/on-d.txt", "x");
  testsupport::WriteFile(windir + "/system.ini", "[drives]\nc=" + driveC + "\nd=" + d + "\n");
  Restart(24);
  Write("on-c.txt", "x");
  StartMain();
  SelectDrive(3);
  EXPECT_EQ(_getdrive(), 4);
  EXPECT_EQ(Names(), (std::vector<std::string>{"on-d.txt"}));
  EXPECT_EQ(Title(), "d:\\on-d.txt");
  EXPECT_EQ(GetFocus(), MainWindow);
}

TEST_F(FileOpsTest, OpenDialogStartsWithTheFilterOfTheLastPicture) {
  const struct {
    int16_t shown;
    DWORD filter;
  } cases[] = {{Jpeg, 1}, {Pcx, 2}, {Gif, 3}, {Bmp, 4}, {Other, 1}, {Directory, 1}, {Icons, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.shown);
    ShownType = c.shown;
    EXPECT_EQ(OpenDialogFilterIndex(), c.filter);
  }
}

// The dialog left c:\Pics current and the chosen path in SelectedPath.
TEST_F(FileOpsTest, OpenedFileOfAnotherDirectoryIsListedSelectedAndShown) {
  MakeDir("Pics");
  Write("Pics/a.txt", "x");
  Write("Pics/Zebra.TXT", "x");
  Write("here.txt", "x");
  StartMain();
  ASSERT_EQ(_chdir("Pics"), 0);
  lstrcpyn(SelectedPath, "c:\\Pics\\Zebra.TXT", PathSize);
  ListOpenedFile();
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "a.txt", "zebra.txt"}));
  EXPECT_EQ(SelectedIndex, 2);
  EXPECT_EQ(Title(), "c:\\pics\\zebra.txt");
  EXPECT_STREQ(SelectedPath, "c:\\Pics\\Zebra.TXT"); // the file shown is the one chosen
}

// The common dialog as it runs: a name typed into its file name box and OK.
TEST_F(FileOpsTest, OpenCommandListsAndSelectsTheChosenFile) {
  MakeDir("Pics");
  Write("Pics/a.txt", "x");
  Write("Pics/Zebra.TXT", "x");
  Write("here.txt", "x");
  StartMain();
  int calls = 0;
  platform::SetIdleHook([&] {
    HWND dialog = GetActiveWindow();
    if (!dialog || dialog == MainWindow || calls++ > 0)
      return platform::Idle::Abandon;
    SetDlgItemText(dialog, 1152, "c:\\Pics\\Zebra.TXT");
    PostMessage(dialog, WM_COMMAND, IDOK, 0);
    return platform::Idle::Continue;
  });
  OpenFileCommand();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(CurrentDirectory(), "c:\\Pics");
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "a.txt", "zebra.txt"}));
  EXPECT_EQ(SelectedIndex, 2);
  EXPECT_EQ(Title(), "c:\\pics\\zebra.txt");
}

TEST_F(FileOpsTest, CancelledOpenChangesOnlySelectedPath) {
  Write("a.txt", "x");
  Write("b.txt", "x");
  StartMain();
  SelectedIndex = 1;
  UpdateSelectedPath();
  AnswerDialogsWith(IDCANCEL);
  OpenFileCommand();
  EXPECT_EQ(answered, 1);
  EXPECT_STREQ(SelectedPath, "");
  EXPECT_EQ(SelectedIndex, 1);
  EXPECT_EQ(Title(), "c:\\b.txt");
  EXPECT_EQ(CurrentDirectory(), "c:\\");
}

} // namespace
