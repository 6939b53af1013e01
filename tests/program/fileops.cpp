// Entering directories, deleting, renaming in place, changing the drive and
// the Open dialog's part, on the program as it runs (main window, list,
// drawing resources), with the files of a temporary drive c:.
#include "program_test.h"

#include <dirent.h>
#include <map>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

class FileOpsTest : public ProgramTest {
protected:
  void Select(const std::string &name) {
    for (int32_t i = 0; i < EntryCount; ++i)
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
  ASSERT_EQ(Names(), (std::vector<std::string>{"Sub", "file.txt"}));
  SelectedIndex = 1;
  EnterSelectedEntry(); // a file: nothing
  EXPECT_EQ(CurrentDirectory(), "c:\\");
  EXPECT_EQ(SelectedIndex, 1);
  SelectedIndex = 0;
  EnterSelectedEntry();
  EXPECT_EQ(CurrentDirectory(), "c:\\Sub");
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "x.txt"}));
  EXPECT_EQ(SelectedIndex, 0);
  EXPECT_EQ(Title(), "c:\\Sub\\..");
  EnterSelectedEntry();
  EXPECT_EQ(CurrentDirectory(), "c:\\");
  EXPECT_EQ(Title(), "c:\\Sub");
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
  EXPECT_EQ(Title(), "c:\\B.TXT");
}

// Two names that differ only in case are two files: the one selected goes.
TEST_F(FileOpsTest, DeleteRemovesExactlyTheFileOfTheEntry) {
  Write("Cat.gif", "1");
  Write("cat.GIF", "2");
  StartMain();
  int32_t second = FindEntryByDiskName("cat.GIF");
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

// Each question names the file on a line of its own: to the trash with
// TrashFlag on, for good with it off or with Shift+Delete; what is deleted
// for good is not in the trash.
TEST_F(FileOpsTest, DeleteAsksAboutTheFileByName) {
  std::vector<std::string> events;
  platform::SetEventSink([&events](const std::string &event) { events.push_back(event); });
  struct Case {
    const char *name;
    uint16_t trashFlag;
    int modifiers;
    const char *question;
    bool trashed;
  } cases[] = {
      {"Delete, to the trash", 0xFFFF, 0, "Move this file to the trash?", true},
      {"Delete with the trash off", 0, 0, "Really delete this file?", false},
      {"Shift+Delete", 0xFFFF, display::ModShift, "Really delete this file?", false},
  };
  StartMain();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Write("doomed one.txt", c.name);
    ReloadList();
    Select("doomed one.txt");
    TrashFlag = c.trashFlag;
    events.clear();
    AnswerDialogsWith(IDYES);
    Press(VK_DELETE, c.modifiers);
    EXPECT_EQ(events, (std::vector<std::string>{"messagebox \"ARE YOU SURE?\": " +
                                                std::string(c.question) + "\ndoomed one.txt"}));
    EXPECT_FALSE(OnDisk("doomed one.txt"));
    std::string trashed = home + "/.local/share/Trash/files/doomed one.txt";
    EXPECT_EQ(testsupport::FileExists(trashed), c.trashed);
    unlink(trashed.c_str());
    unlink((home + "/.local/share/Trash/info/doomed one.txt.trashinfo").c_str());
  }
  platform::SetEventSink(nullptr);
}

// On a file system where no trash can be had (its trash directory is a
// link, which is none of the user's), Delete says so and offers to delete
// for good; No keeps the file. The file system is a tmpfs over drive c:,
// in a mount namespace of this test process.
TEST_F(FileOpsTest, WithoutATrashDeleteOffersToDeleteForGood) {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
      mount("tmpfs", driveC.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
    GTEST_SKIP() << "no mount namespace for this process";
  ASSERT_EQ(symlink(root.c_str(), (driveC + "/.Trash-" + std::to_string(geteuid())).c_str()), 0);
  Write("photo.jpg", "x");
  std::vector<std::string> events;
  platform::SetEventSink([&events](const std::string &event) { events.push_back(event); });
  StartMain();
  Select("photo.jpg");
  for (WORD last : {IDNO, IDYES}) {
    events.clear();
    int asked = 0;
    platform::SetIdleHook([&asked, last] {
      HWND box = GetActiveWindow();
      if (!box || box == MainWindow)
        return platform::Idle::Abandon;
      PostMessage(box, WM_COMMAND, ++asked == 1 ? IDYES : last, 0);
      return platform::Idle::Continue;
    });
    DeleteSelectedEntry();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], "messagebox \"ARE YOU SURE?\": This file cannot be moved to the trash. "
                         "Delete it for good?\nphoto.jpg");
    EXPECT_EQ(OnDisk("photo.jpg"), last == IDNO);
  }
  platform::SetEventSink(nullptr);
  umount2(driveC.c_str(), MNT_DETACH);
}

// Going up selects the folder the user came from, scrolled into view;
// Backspace goes up too, and at a drive's root does nothing.
TEST_F(FileOpsTest, GoingUpSelectsTheFolderLeft) {
  for (int i = 0; i < 100; ++i) {
    std::string folder = "f" + std::to_string(100 + i);
    MakeDir(folder);
    Write(folder + "/inside.txt", "x");
  }
  StartMain("", 640, 300); // 21 rows a column, 63 in view
  Select("f170");
  EnterSelectedEntry();
  EXPECT_EQ(Title(), "c:\\f170\\..");
  EnterSelectedEntry();
  EXPECT_EQ(Title(), "c:\\f170");
  EXPECT_EQ(SelectedIndex, 70);
  EXPECT_EQ(TopIndex, 21);
  Select("f105");
  EnterSelectedEntry();
  Press(VK_DOWN);
  EXPECT_EQ(Title(), "c:\\f105\\inside.txt");
  Press(VK_BACK);
  EXPECT_EQ(Title(), "c:\\f105");
  EXPECT_EQ(TopIndex, 0);
  Press(VK_BACK);
  EXPECT_EQ(CurrentDirectory(), "c:\\");
  EXPECT_EQ(Title(), "c:\\f105");
}

// Where the box stands in the main window's client area.
RECT RenameBoxRect() {
  RECT box, button;
  GetWindowRect(RenameEdit, &box);
  GetWindowRect(DriveButtons[2], &button); // drive c:'s button stands at x 60, y 1
  return RECT{(int16_t)(box.left - button.left + 60), (int16_t)(box.top - button.top + 1),
              (int16_t)(box.right - button.left + 60), (int16_t)(box.bottom - button.top + 1)};
}

// The box starts with the name as it is on disk, keeps its case, scrolls
// instead of ending the edit, and holds its text whole.
TEST_F(FileOpsTest, RenameBoxHoldsTheNameAsOnDisk) {
  Write("Cat.JPG", "x");
  StartMain();
  BeginRename();
  ASSERT_EQ(RenameActive, 1);
  ASSERT_NE(RenameEdit, 0);
  EXPECT_EQ(GetFocus(), RenameEdit);
  char text[NameSize] = "";
  GetWindowText(RenameEdit, text, sizeof text);
  EXPECT_STREQ(text, "Cat.JPG");
  // The caret after the name, nothing selected.
  EXPECT_EQ(SendMessage(RenameEdit, EM_GETSEL, 0, 0), MAKELONG(7, 7));
  DWORD style = GetWindowLong(RenameEdit, GWL_STYLE);
  EXPECT_EQ(style & (WS_CHILD | WS_BORDER | ES_AUTOHSCROLL), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL);
  EXPECT_EQ(style & (ES_LOWERCASE | ES_UPPERCASE), 0u);
  HWND first = RenameEdit;
  BeginRename(); // one box at a time
  EXPECT_EQ(RenameEdit, first);
}

struct BoxCase {
  const char *name;
  const char *file;
  int expectedWidth; // 0: the name's width and room for the caret; -1: to the list's edge
};

TEST_F(FileOpsTest, RenameBoxIsAsWideAsTheNameWithinTheList) {
  const BoxCase cases[] = {
      {"a short name: 80 pixels", "a.txt", 80},
      {"wider than 80: the name's width", "jpgqy_gap_holiday.txt", 0},
      {"wider than the rest of the list: to its right edge",
       "IMG_20240612_181502_holiday-at-the-lake-with-the-whole-family.jpg", -1},
  };
  for (const BoxCase &c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.file, "x");
  }
  StartMain();
  TEXTMETRIC metrics;
  GetTextMetrics(MainDC, &metrics);
  for (const BoxCase &c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.file);
    BeginRename();
    RECT box = RenameBoxRect();
    const FileEntry &entry = EntryTable[SelectedIndex];
    int nameWidth = LOWORD(GetTextExtent(MainDC, c.file, lstrlen(c.file)));
    int expected = c.expectedWidth > 0    ? c.expectedWidth
                   : c.expectedWidth == 0 ? nameWidth + 8
                                          : MainClient.right - (entry.cellX + 18);
    EXPECT_EQ(box.right - box.left, expected);
    EXPECT_EQ(box.left, entry.cellX + 18);
    EXPECT_EQ(box.top, entry.cellY - 1);
    // The font's ascent and descent inside a one-pixel border.
    EXPECT_EQ(box.bottom - box.top, metrics.tmHeight + 2);
    CancelRename();
  }
}

// Pixel for pixel, the box shows its text where the cell's name was, with
// its descenders and underscores, which a cell-high box would cut.
TEST_F(FileOpsTest, RenameBoxShowsItsTextWholeWhereTheNameWas) {
  Write("jpgqy_gap.txt", "x");
  StartMain();
  BeginRename();
  SetFocus(MainWindow); // no caret; the edit goes on
  ASSERT_EQ(RenameActive, 1);
  UpdateWindow(RenameEdit);
  const FileEntry &entry = EntryTable[SelectedIndex];
  RECT box = RenameBoxRect();
  HDC dc = GetDC(RenameEdit);
  RECT client{0, 0, (int16_t)(box.right - box.left - 2), (int16_t)(box.bottom - box.top - 2)};
  // The client area starts inside the border.
  Ink shown = InkIn(dc, client, RGB(0, 0, 0), entry.cellX + 20 - (box.left + 1),
                    entry.cellY - (box.top + 1));
  ReleaseDC(RenameEdit, dc);
  Ink expected = InkOfListText("jpgqy_gap.txt", 400, 40);
  TEXTMETRIC metrics;
  GetTextMetrics(MainDC, &metrics);
  int lowest = 0;
  for (const auto &pixel : expected)
    lowest = std::max(lowest, pixel.second);
  ASSERT_GE(lowest, metrics.tmAscent) << "the text has ink below its baseline";
  EXPECT_EQ(shown, expected);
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
  EXPECT_STREQ(EntryTable[1].name, "zeta-with-a-long-name.jpeg");
  EXPECT_EQ(Title(), "c:\\zeta-with-a-long-name.jpeg");
  EXPECT_EQ(RenameActive, 0);
  EXPECT_FALSE(IsWindow(RenameEdit));
  EXPECT_EQ(GetFocus(), MainWindow);
}

// The pane shows a file by its bare name (a selection) or by its full path
// (the Open dialog, a dropped file): renamed in place, it is shown under its
// new name, so a repaint finds it; another file's rename changes nothing.
TEST_F(FileOpsTest, RenamingTheShownFileCarriesThePaneToTheNewName) {
  struct Case {
    const char *name;
    const char *shownAs;
    const char *renamed;
    const char *paneAfter;
  } cases[] = {
      {"by its bare name", "a.ico", "a.ico", "b.ico"},
      {"by its full path", "c:\\a.ico", "a.ico", "c:\\b.ico"},
      {"another file renamed", "a.ico", "other.txt", "a.ico"},
  };
  StartMain();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Write("a.ico", "x");
    Write("other.txt", "x");
    ReloadList();
    lstrcpyn(SelectedPath, c.shownAs, PathSize);
    ShowSelectedFile();
    Select(c.renamed);
    BeginRename();
    TypeNewName("b.ico");
    EndRename();
    ASSERT_TRUE(OnDisk("b.ico"));
    char shown[PathSize];
    ASSERT_TRUE(ShownFilePath(shown));
    EXPECT_STREQ(shown, c.paneAfter);
    unlink(Host("a.ico").c_str());
    unlink(Host("b.ico").c_str());
    unlink(Host("other.txt").c_str());
  }
}

struct RefusedRename {
  const char *name;
  const char *typed;
  bool modified;
  int said; // message boxes: a refusal says why; an unchanged name is no refusal
};

TEST_F(FileOpsTest, RenameThatCannotBeDoneChangesNothing) {
  const RefusedRename cases[] = {
      {"text not changed", "other.txt", false, 0}, {"empty name", "", true, 1},
      {"a path", "sub\\other.txt", true, 1},       {"a host path", "../other.txt", true, 1},
      {"a drive", "c:other.txt", true, 1},         {"the parent", "..", true, 1},
      {"an existing file", "b.txt", true, 1},      {"the same name", "a.txt", true, 0},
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
    AnswerDialogsWith(IDOK);
    EndRename();
    EXPECT_EQ(answered, c.said);
    EXPECT_EQ(RenameActive, 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"sub", "a.txt", "b.txt"}));
    EXPECT_EQ(testsupport::ReadFile(Host("a.txt")), "A");
    EXPECT_EQ(testsupport::ReadFile(Host("b.txt")), "B");
    EXPECT_FALSE(OnDisk("other.txt"));
    EXPECT_FALSE(OnDisk("sub/other.txt"));
  }
}

// What the file system refuses is said: a box names what was not done, the
// file, and the reason in words; the list behind it is the folder as it is
// on disk. Another program's change comes after the list was made.
TEST_F(FileOpsTest, RefusalsSayWhatWasNotDoneToWhichFileAndWhy) {
  const std::string accessDenied =
      "Access denied: the file or its folder is read-only, or not yours to change.";
  const std::string gone = "It is not there any more: another program removed or replaced it.";
  struct Case {
    const char *name;
    const char *change; // a shell command in drive c:
    const char *typed;  // the new name of a rename; null for Delete
    uint16_t trashFlag;
    std::string said;
  } cases[] = {
      {"a read-only file, deleted for good", "chmod 444 a.txt", nullptr, 0,
       "\"CANNOT DELETE\": Not deleted:\na.txt\n\n" + accessDenied},
      {"a read-only file, to the trash", "chmod 444 a.txt", nullptr, 0xFFFF,
       "\"CANNOT DELETE\": Not moved to the trash:\na.txt\n\n" + accessDenied},
      {"a file another program removed, for good", "rm a.txt", nullptr, 0,
       "\"CANNOT DELETE\": Not deleted:\na.txt\n\n" + gone},
      {"a file another program removed, to the trash", "rm a.txt", nullptr, 0xFFFF,
       "\"CANNOT DELETE\": Not moved to the trash:\na.txt\n\n" + gone},
      {"a file another program replaced", "echo new > n.txt && mv n.txt a.txt", nullptr, 0,
       "\"CANNOT DELETE\": Not deleted:\na.txt\n\n" + gone},
      {"a rename onto a name that exists", "true", "b.txt", 0,
       "\"CANNOT RENAME\": Not renamed to b.txt:\na.txt\n\n"
       "A file or folder of that name is there already."},
      {"a rename of a file another program removed", "rm a.txt", "c.txt", 0,
       "\"CANNOT RENAME\": Not renamed to c.txt:\na.txt\n\n" + gone},
      {"a name with a path in it", "true", "sub/c.txt", 0,
       "\"CANNOT RENAME\": Not renamed to sub/c.txt:\na.txt\n\n"
       "A name may not be empty, be . or .., or hold \\, / or :."},
  };
  std::vector<std::string> events;
  platform::SetEventSink([&events](const std::string &event) { events.push_back(event); });
  MakeDir("sub");
  StartMain();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Write("a.txt", "A");
    chmod(Host("a.txt").c_str(), 0644);
    Write("b.txt", "B");
    ReloadList();
    Select("a.txt");
    ASSERT_TRUE(testsupport::Run("cd '" + driveC + "' && " + c.change));
    TrashFlag = c.trashFlag;
    events.clear();
    AnswerDialogsWith(IDYES); // Yes to the question; the refusal has its OK alone
    if (c.typed) {
      BeginRename();
      TypeNewName(c.typed);
      EndRename();
    } else {
      DeleteSelectedEntry();
    }
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "messagebox " + c.said);
    EXPECT_EQ(answered, c.typed ? 1 : 2);
    EXPECT_FALSE(OnDisk("c.txt"));
    EXPECT_FALSE(OnDisk("sub/c.txt"));
    EXPECT_EQ(testsupport::ReadFile(Host("b.txt")), "B");
    std::vector<std::string> onDisk = {"sub"};
    if (OnDisk("a.txt"))
      onDisk.push_back("a.txt");
    onDisk.push_back("b.txt");
    EXPECT_EQ(Names(), onDisk);
    unlink(Host("a.txt").c_str());
  }
  platform::SetEventSink(nullptr);
}

// Delete on a folder or on "..", with Shift or without, asks nothing: it
// says that folders are not deleted.
TEST_F(FileOpsTest, DeleteOnAFolderSaysFoldersAreNotDeleted) {
  MakeDir("sub");
  Write("sub/inner.txt", "x");
  std::vector<std::string> events;
  platform::SetEventSink([&events](const std::string &event) { events.push_back(event); });
  StartMain();
  for (const char *folder : {"sub", ".."}) {
    if (std::string(folder) == "..")
      EnterSelectedEntry();
    for (int modifiers : {0, (int)display::ModShift}) {
      SCOPED_TRACE(std::string(folder) + (modifiers ? ", Shift+Delete" : ", Delete"));
      Select(folder);
      events.clear();
      AnswerDialogsWith(IDOK);
      Press(VK_DELETE, modifiers);
      EXPECT_EQ(events, (std::vector<std::string>{"messagebox \"CANNOT DELETE\": Not deleted:\n" +
                                                  std::string(folder) +
                                                  "\n\nQuilvo deletes files, not folders."}));
      EXPECT_STREQ(EntryTable[SelectedIndex].name, folder);
    }
  }
  platform::SetEventSink(nullptr);
  EXPECT_TRUE(OnDisk("sub/inner.txt"));
}

// Refusals of the system itself, on a tmpfs over drive c: in a mount
// namespace of this test process: a folder that another file system is
// mounted on is in use and cannot be renamed; on the disk mounted
// read-only, a delete and a rename say that it is.
TEST_F(FileOpsTest, TheSystemsOwnRefusalsSayWhy) {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
      mount("tmpfs", driveC.c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
    GTEST_SKIP() << "no mount namespace for this process";
  Write("photo.jpg", "x");
  MakeDir("held");
  ASSERT_EQ(mount("tmpfs", Host("held").c_str(), "tmpfs", 0, "size=1m,mode=0755"), 0);
  std::vector<std::string> events;
  platform::SetEventSink([&events](const std::string &event) { events.push_back(event); });
  StartMain();
  AnswerDialogsWith(IDYES);
  Select("held");
  BeginRename();
  TypeNewName("free");
  EndRename();
  ASSERT_EQ(mount(nullptr, driveC.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  TrashFlag = 0;
  Select("photo.jpg");
  DeleteSelectedEntry();
  BeginRename();
  TypeNewName("renamed.jpg");
  EndRename();
  platform::SetEventSink(nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{
                        "messagebox \"CANNOT RENAME\": Not renamed to free:\nheld\n\n"
                        "It is in use: another program or the system holds it.",
                        "messagebox \"ARE YOU SURE?\": Really delete this file?\nphoto.jpg",
                        "messagebox \"CANNOT DELETE\": Not deleted:\nphoto.jpg\n\n"
                        "The disk is read-only.",
                        "messagebox \"CANNOT RENAME\": Not renamed to renamed.jpg:\nphoto.jpg\n\n"
                        "The disk is read-only."}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"held", "photo.jpg"}));
  umount2(Host("held").c_str(), MNT_DETACH);
  umount2(driveC.c_str(), MNT_DETACH);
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

// Keys as the user presses them in the box, through the program's loop.
using testsupport::HostStep;
using testsupport::Key;
using testsupport::ShiftKey;
using testsupport::Text;

struct TypedRename {
  const char *name;
  const char *file;
  std::vector<HostStep> steps;
  const char *expected; // the file's name afterwards
};

class TypedRenameTest : public FileOpsTest {
protected:
  // Every file of the folder and what it holds.
  std::map<std::string, std::string> Folder(const std::string &folder) const {
    std::map<std::string, std::string> files;
    if (DIR *dir = opendir(Host(folder).c_str())) {
      while (dirent *e = readdir(dir))
        if (e->d_name[0] != '.')
          files[e->d_name] = testsupport::ReadFile(Host(folder + "/" + e->d_name));
      closedir(dir);
    }
    return files;
  }

  void Run(const std::vector<HostStep> &steps) {
    testsupport::RunHostSteps(steps, [this] { RunQueue(); });
  }
};

// The renames that once changed names the user never touched, and more:
// each gives exactly the name typed, and only that file changes.
TEST_F(TypedRenameTest, EachRenameGivesTheNameTyped) {
  const TypedRename cases[] = {
      {"a new extension after a long name",
       "e_holiday_photos_from_the_beach.txt",
       {Key(VK_END), Key(VK_BACK, 4), Text(".md"), Key(VK_RETURN)},
       "e_holiday_photos_from_the_beach.md"},
      {"typing past the box's width",
       "a.txt",
       {Text("_renamed_to_a_longer_name.txt"), Key(VK_RETURN)},
       "a.txt_renamed_to_a_longer_name.txt"},
      {"capitals stay capitals",
       "Cat.JPG",
       {Key(VK_END), Key(VK_BACK, 3), Text("JPG"), Key(VK_RETURN)},
       "Cat.JPG"},
      {"only the case changes",
       "Cat.JPG",
       {Key(VK_HOME), Key(VK_DELETE), Text("c"), Key(VK_RETURN)},
       "cat.JPG"},
      {"an accented letter goes whole",
       "caf\xC3\xA9.bmp",
       {Key(VK_END), Key(VK_LEFT, 4), Key(VK_BACK), Text("e"), Key(VK_RETURN)},
       "cafe.bmp"},
      {"typing an accented letter",
       "cafe.bmp",
       {Key(VK_END), Key(VK_LEFT, 4), Key(VK_BACK), Text("\xC3\xA9"), Key(VK_RETURN)},
       "caf\xC3\xA9.bmp"},
      {"the whole name selected and typed over",
       "Screenshot from 2024-03-05 14-22-10.png",
       {ShiftKey(VK_HOME), Text("Grandma's 90th birthday (family photo).gif"), Key(VK_RETURN)},
       "Grandma's 90th birthday (family photo).gif"},
      {"Cyrillic letters selected and typed over in Greek",
       "\xD0\x93\xD1\x80\xD0\xB5\xD1\x86\xD0\xB8\xD1\x8F.jpg", // Греция
       {Key(VK_HOME), ShiftKey(VK_RIGHT, 6),
        Text("\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1"), Key(VK_RETURN)}, // Ελλάδα
       "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1.jpg"},
  };
  StartMain();
  int row = 0;
  for (const TypedRename &c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = "row" + std::to_string(row++);
    MakeDir(folder);
    Write(folder + "/" + c.file, c.name);
    Write(folder + "/keep.txt", "keep");
    Write(folder + "/zz other.JPG", "other");
    ASSERT_EQ(_chdir(("c:\\" + folder).c_str()), 0);
    ReloadList();
    Select(c.file);
    std::map<std::string, std::string> expected = Folder(folder);
    expected.erase(c.file);
    expected[c.expected] = c.name;
    Press(VK_F2);
    ASSERT_EQ(RenameActive, 1);
    Run(c.steps);
    EXPECT_EQ(RenameActive, 0);
    EXPECT_EQ(Folder(folder), expected);
    ASSERT_TRUE(HasSelection());
    EXPECT_STREQ(EntryTable[SelectedIndex].name, c.expected); // the selection follows
    EXPECT_EQ(Title(), "c:\\" + folder + "\\" + c.expected);
    EXPECT_EQ(GetFocus(), MainWindow);
    ASSERT_EQ(_chdir("c:\\"), 0);
  }
}

// Escape closes the box: nothing is renamed and the list is as before.
TEST_F(TypedRenameTest, EscapeRenamesNothing) {
  Write("holiday.jpg", "a");
  Write("notes.txt", "b");
  StartMain();
  Select("notes.txt");
  std::map<std::string, std::string> before = Folder("");
  std::vector<std::string> names = Names();
  Press(VK_F2);
  Run({Key(VK_HOME), Text("renamed "), Key(VK_ESCAPE)});
  EXPECT_EQ(RenameActive, 0);
  EXPECT_FALSE(IsWindow(RenameEdit));
  EXPECT_EQ(GetFocus(), MainWindow);
  EXPECT_EQ(Folder(""), before);
  EXPECT_EQ(Names(), names);
  EXPECT_STREQ(EntryTable[SelectedIndex].name, "notes.txt");
  // The cell is painted again where the box was: its name's ink, white on
  // the black of the selection.
  const FileEntry &entry = EntryTable[SelectedIndex];
  RECT name{(int16_t)(entry.cellX + 20), entry.cellY, (int16_t)(entry.cellX + 98),
            (int16_t)(entry.cellY + 14)};
  EXPECT_FALSE(InkIn(MainDC, name, RGB(255, 255, 255), 0, 0).empty());
  EXPECT_EQ(GetPixel(MainDC, entry.cellX + 96, entry.cellY + 13), RGB(0, 0, 0));
  // The keys reach the list again.
  Press(VK_UP);
  EXPECT_STREQ(EntryTable[SelectedIndex].name, "holiday.jpg");
}

// The box holds 255 bytes, the most a name may have; more keys are refused
// and the edit goes on until Return.
TEST_F(TypedRenameTest, AFullBoxRefusesKeysButGoesOn) {
  Write("a.txt", "a");
  StartMain();
  Press(VK_F2);
  Run({Key(VK_END), Text(std::string(260, 'x'))});
  EXPECT_EQ(RenameActive, 1);
  EXPECT_EQ(GetWindowTextLength(RenameEdit), NameSize - 1);
  Press(VK_RETURN);
  std::string longest = "a.txt" + std::string(NameSize - 1 - 5, 'x');
  EXPECT_EQ(RenameActive, 0);
  EXPECT_EQ(Folder(""), (std::map<std::string, std::string>{{longest, "a"}}));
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
  } cases[] = {{Jpeg, 1}, {Pcx, 2},   {Gif, 3},       {Bmp, 4},  {Png, 5},
               {WebP, 6}, {Other, 1}, {Directory, 1}, {Icons, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.shown);
    ShownType = c.shown;
    EXPECT_EQ(OpenDialogFilterIndex(), c.filter);
  }
}

// A filter for each picture reader, in their order, then every file.
TEST_F(FileOpsTest, OpenDialogFiltersComeFromTheReaders) {
  std::vector<std::string> parts;
  for (const char *at = OpenDialogFilter(); *at; at += strlen(at) + 1)
    parts.push_back(at);
  EXPECT_EQ(parts, (std::vector<std::string>{
                       "Jpeg files (*.JPG;*.JPEG;*.JPE;*.JFIF)", "*.JPG;*.JPEG;*.JPE;*.JFIF",
                       "PCX files (*.PCX)", "*.PCX", "Gif files (*.GIF)", "*.GIF",
                       "Bitmap files (*.BMP)", "*.BMP", "Png files (*.PNG)", "*.PNG",
                       "WebP files (*.WEBP)", "*.WEBP", "All Files (*.*)", "*.*"}));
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
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "a.txt", "Zebra.TXT"}));
  EXPECT_EQ(SelectedIndex, 2);
  EXPECT_EQ(Title(), "c:\\Pics\\Zebra.TXT");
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
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "a.txt", "Zebra.TXT"}));
  EXPECT_EQ(SelectedIndex, 2);
  EXPECT_EQ(Title(), "c:\\Pics\\Zebra.TXT");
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
