// The directory scan, identification by the first bytes, the lookup by
// name, the title path and the drive buttons.
#include "program_test.h"

#include <cstdio>
#include <sys/stat.h>

namespace {

class EntriesTest : public ProgramTest {
protected:
  void SetUp() override {
    ProgramTest::SetUp();
    UseEntryTable();
  }

  // ScanDirectory fills EntryTable and returns how many entries it wrote. The count has to be
  // stored in EntryCount, since Find stops there and would otherwise miss new entries or see old
  // ones.
  void Scan() { EntryCount = ScanDirectory(); }

  // Compares byte for byte, so Photo.JPG and photo.jpg are told apart. The pointer leads into
  // EntryTable itself and describes another entry once a later scan refills the table; null means
  // not listed.
  const FileEntry *Find(const std::string &name) const {
    for (int i = 0; i < EntryCount; ++i)
      if (name == EntryTable[i].name)
        return &EntryTable[i];
    return nullptr;
  }

  // A plain top-level window to carry the title and the buttons.
  void MakeMainWindow() {
    WNDCLASS wc = {};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "EntriesTestMain";
    RegisterClass(&wc);
    MainWindow =
        CreateWindow("EntriesTestMain", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, 0, 0, 0, nullptr);
    ASSERT_NE(MainWindow, 0);
    // IsWindowVisible is true for a child only while its parent is visible too, so the drive
    // button test needs this window shown.
    ShowWindow(MainWindow, SW_SHOWNORMAL);
  }
};

TEST_F(EntriesTest, RootListsNeitherDotEntryButKeepsDotFiles) {
  Write(".profile", "x");
  Write("b.txt", "x");
  MakeDir("sub");
  Scan();
  EXPECT_EQ(Names(), (std::vector<std::string>{".profile", "b.txt", "sub"}));
}

TEST_F(EntriesTest, SubdirectoryListsParentFirstAndNoCurrentEntry) {
  MakeDir("sub");
  // A check for names that merely begin with two dots would take this file for the parent entry.
  Write("sub/..notes", "x"); // two dots, but an ordinary file
  Write("sub/a.txt", "x");
  ASSERT_EQ(_chdir("sub"), 0);
  Scan();
  ASSERT_EQ(Names(), (std::vector<std::string>{"..", "..notes", "a.txt"}));
  EXPECT_EQ(EntryTable[0].kind, Parent);
  // The group separates the sorts of entry: 2 for the parent, 1 for a directory, 0 for a file,
  // whatever its kind.
  EXPECT_EQ(EntryTable[0].group, 2);
  EXPECT_EQ(EntryTable[1].kind, Other);
  EXPECT_EQ(EntryTable[1].group, 0);
}

// On this platform case is part of a name: two names that differ only in
// case are two entries, each as it is on disk.
TEST_F(EntriesTest, EntryKeepsTheNameAndExtensionAsFound) {
  Write("Photo.JPG", "12345");
  Write("photo.jpg", "1");
  MakeDir("Pics");
  Scan();
  const FileEntry *photo = Find("Photo.JPG");
  ASSERT_NE(photo, nullptr);
  EXPECT_STREQ(photo->extension, ".JPG");
  EXPECT_EQ(photo->size, 5);
  EXPECT_EQ(photo->kind, Other); // identification is off
  EXPECT_EQ(photo->group, 0);
  EXPECT_TRUE(photo->attributes & _A_ARCH);
  const FileEntry *other = Find("photo.jpg");
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->size, 1);
  EXPECT_STREQ(other->extension, ".jpg");
  const FileEntry *pics = Find("Pics");
  ASSERT_NE(pics, nullptr);
  EXPECT_STREQ(pics->extension, "");
  EXPECT_EQ(pics->kind, Directory);
  EXPECT_EQ(pics->group, 1);
}

// The name is 200 + 19 = 219 bytes long, and the extension is kept with its dot and all 18
// letters.
TEST_F(EntriesTest, LongNamesStayWhole) {
  std::string name(200, 'n');
  name += ".averylongextension";
  Write(name, "x");
  Scan();
  ASSERT_EQ(EntryCount, 1);
  EXPECT_EQ(std::string(EntryTable[0].name), name);
  EXPECT_STREQ(EntryTable[0].extension, ".averylongextension");
}

// Every name the search reports is listed, the blocks growing as they fill
// (the names block moves as it grows, and every entry's name with it); an
// entry takes room for its own name only.
TEST_F(EntriesTest, LargeDirectoryIsListedWhole) {
  constexpr int Count = 3000;
  for (int i = 0; i < Count; ++i) {
    char name[16];
    snprintf(name, sizeof name, "f%04d", i);
    Write(name, "");
  }
  Scan();
  ASSERT_EQ(EntryCount, Count);
  for (int i = 0; i < Count; ++i) {
    char name[16];
    snprintf(name, sizeof name, "f%04d", i);
    ASSERT_STREQ(EntryTable[i].name, name);
    ASSERT_EQ(EntryTable[i].extension, EntryTable[i].name + 5);
  }
  DWORD bytes = GlobalSize(EntryTableHandle) + GlobalSize(EntryNamesHandle);
  EXPECT_LT(bytes / Count, 128u) << "bytes an entry of a 5-byte name takes";
}

TEST_F(EntriesTest, EmptyDirectoriesGiveNoFileEntries) {
  Scan();
  EXPECT_EQ(EntryCount, 0); // the root of an empty drive
  // Below the root even an empty directory has its parent entry, so the count there is 1 and not
  // 0.
  MakeDir("empty");
  ASSERT_EQ(_chdir("empty"), 0);
  Scan();
  EXPECT_EQ(Names(), (std::vector<std::string>{".."}));
}

// The length of bytes is part of the case: a file may be shorter than the signature it is compared
// with.
struct IdentifyCase {
  const char *name;
  std::vector<uint8_t> bytes;
  FileType expected;
};

TEST_F(EntriesTest, IdentifyFileByFirstBytes) {
  const IdentifyCase cases[] = {
      {"pcx version 5", {0x0A, 0x05, 0x01, 0x08}, Pcx},
      {"pcx version 3", {0x0A, 0x03, 0x01, 0x08}, Other},
      {"gif whatever version", {'G', 'I', 'F', '8', '7'}, Gif},
      {"jpeg start of image", {0xFF, 0xD8, 0xFF, 0xE0}, Jpeg},
      {"bmp", {'B', 'M', 0, 0}, Bmp},
      {"program", {'M', 'Z', 0x90, 0}, Icons},
      {"icon file", {0, 0, 1, 0, 1, 0}, Icons},
      {"icon file of three bytes", {0, 0, 1}, Icons},
      {"cursor file", {0, 0, 2, 0}, Other},
      {"one byte of G", {'G'}, Other},
      {"empty", {}, Other},
      {"text", {'h', 'e', 'l', 'l', 'o'}, Other},
      {"png signature", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}, Png},
      {"png signature cut short", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}, Other},
      {"png signature of a text file's line ends",
       {0x89, 'P', 'N', 'G', '\n', '\n', 0x1A, '\n'},
       Other},
      {"webp of any size", {'R', 'I', 'F', 'F', 0x12, 0x34, 0x56, 0x78, 'W', 'E', 'B', 'P'}, WebP},
      {"another riff file", {'R', 'I', 'F', 'F', 0x24, 0, 0, 0, 'W', 'A', 'V', 'E'}, Other},
      {"riff cut short", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B'}, Other},
  };
  for (const IdentifyCase &c : cases) {
    SCOPED_TRACE(c.name);
    Write("probe", c.bytes);
    EXPECT_EQ(IdentifyFile("probe"), c.expected);
  }
}

TEST_F(EntriesTest, IdentifyFileTellsDirectoriesAndMissingFiles) {
  MakeDir("sub");
  EXPECT_EQ(IdentifyFile("sub"), Directory);
  // A missing file gives the same answer as a directory, so Directory alone does not prove that
  // the name exists.
  EXPECT_EQ(IdentifyFile("missing.gif"), Directory);
  Write("sub/x.gif", "GIF89a");
  EXPECT_EQ(IdentifyFile("c:\\sub\\x.gif"), Gif);
}

// Pictures written by an encoder we did not write.
TEST_F(EntriesTest, IdentifyFileKnowsPicturesOfAnIndependentEncoder) {
  if (!testsupport::HaveCommand("convert"))
    GTEST_SKIP() << "ImageMagick is not installed";
  const struct {
    const char *file;
    FileType expected;
  } cases[] = {{"red.gif", Gif}, {"red.jpg", Jpeg}, {"red.bmp", Bmp},
               {"red.pcx", Pcx}, {"red.png", Png},  {"red.webp", WebP}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(testsupport::Run("convert -size 4x4 xc:red -type Palette '" + Host(c.file) + "'"));
    EXPECT_EQ(IdentifyFile(c.file), c.expected);
  }
}

TEST_F(EntriesTest, ScanWithIdentificationReadsEveryEntry) {
  Write("a.dat", "GIF89a");
  Write("b.dat", std::vector<uint8_t>{0, 0, 1});
  Write("c.gif", "not a picture");
  MakeDir("d");
  // Must be set before the scan, which fills in the kinds. With it on, contents outweigh
  // extensions: a.dat becomes Gif and c.gif becomes Other.
  IdentifyFlag = 0xFFFF;
  Scan();
  ASSERT_EQ(Names(), (std::vector<std::string>{"a.dat", "b.dat", "c.gif", "d"}));
  EXPECT_EQ(EntryTable[0].kind, Gif);
  EXPECT_EQ(EntryTable[1].kind, Icons);
  EXPECT_EQ(EntryTable[2].kind, Other);
  EXPECT_EQ(EntryTable[3].kind, Directory);
  EXPECT_EQ(EntryTable[3].group, 1);
}

TEST_F(EntriesTest, FindEntryByNameComparesNameAndExtension) {
  // The order of these calls fixes the indices expected below, from 0 for the parent to 4 for the
  // long name. A failed lookup also returns 0, so callers cannot tell it from a match on the first
  // entry.
  AddEntry("..", Parent);
  AddEntry("Cat.GIF");
  AddEntry("cat.gif");
  AddEntry("dog.jpg");
  AddEntry("a-name-longer-than-eight.jpeg");
  const struct {
    const char *path;
    int16_t expected;
  } cases[] = {
      {"dog.jpg", 3},
      {"C:\\PICS\\DOG.JPG", 3},             // the directory is not looked at; case is ignored
      {"h:/pics/cat.gif", 2},               // exactly as on disk wins
      {"Cat.GIF", 1},                       // likewise the other one
      {"CAT.GIF", 1},                       // no exact match: the first equal but for case
      {"a-name-longer-than-eight.jpeg", 4}, // compared whole
      {"a-name-l.jpe", 0},
      {"nothere.txt", 0},
      {"", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FindEntryByName(c.path), c.expected);
  }
}

// The drive letter as the drive buttons write it; the rest as on disk.
TEST_F(EntriesTest, TitleIsTheFullPathOfTheSelection) {
  MakeMainWindow();
  MakeDir("Sub");
  Write("Sub/Photo.JPG", "x");
  Write("B.TXT", "x");
  Scan();
  // Sorting puts Sub at index 0 and B.TXT at 1; the selection is an index, so it is set only after
  // the sort.
  SortEntries(0);
  SelectedIndex = 1; // B.TXT after the directory
  UpdateSelectedPath();
  EXPECT_STREQ(SelectedPath, "c:\\B.TXT");
  char title[PathSize];
  GetWindowText(MainWindow, title, sizeof title);
  EXPECT_STREQ(title, "c:\\B.TXT");

  ASSERT_EQ(_chdir("Sub"), 0);
  Scan();
  SortEntries(0);
  SelectedIndex = 1;
  UpdateSelectedPath();
  EXPECT_STREQ(SelectedPath, "c:\\Sub\\Photo.JPG");
  SelectedIndex = 0;
  UpdateSelectedPath();
  // The parent entry is appended as it stands, not resolved to the directory above.
  EXPECT_STREQ(SelectedPath, "c:\\Sub\\..");
}

TEST_F(EntriesTest, TitleOfAnEmptyListIsTheDirectory) {
  MakeMainWindow();
  MakeDir("Empty");
  ASSERT_EQ(_chdir("Empty"), 0);
  // Set by hand, because a scan of this subdirectory would list the parent entry and the list
  // would not be empty.
  EntryCount = 0;
  SelectedIndex = 0;
  UpdateSelectedPath();
  EXPECT_STREQ(SelectedPath, "c:\\Empty");
}

// Drives a:, c: and d: exist; b: leaves a gap of one button.
TEST_F(EntriesTest, DriveButtonsStandByDriveNumber) {
  std::string a = root + "/a", d = root + "/d";
  mkdir(a.c_str(), 0755);
  mkdir(d.c_str(), 0755);
  // The drives are defined in this file, so it is written before the restart.
  testsupport::WriteFile(windir + "/system.ini",
                         "[drives]\na=" + a + "\nc=" + driveC + "\nd=" + d + "\n");
  Restart(24);
  UseEntryTable();
  MakeMainWindow();
  CreateDriveButtons();
  // _getdrive counts from 1, so c: is 3 here, while DriveButtons counts from 0 and has c: at index
  // 2.
  EXPECT_EQ(_getdrive(), 3); // the current drive is kept
  const struct {
    int drive;
    const char *text;
    int x;
  } expected[] = {{0, "a:", 0}, {2, "c:", 60}, {3, "d:", 90}};
  RECT first;
  // GetWindowRect gives screen coordinates; measuring from the first button takes the window's
  // position and frame out of the comparison.
  GetWindowRect(DriveButtons[0], &first);
  for (const auto &e : expected) {
    SCOPED_TRACE(e.text);
    HWND button = DriveButtons[e.drive];
    ASSERT_NE(button, 0);
    char text[8] = "";
    GetWindowText(button, text, sizeof text);
    EXPECT_STREQ(text, e.text);
    EXPECT_EQ(GetParent(button), MainWindow);
    EXPECT_TRUE(IsWindowVisible(button));
    // The low four bits of a button's style hold its type; the mask drops the other style bits,
    // such as those for child and visible.
    EXPECT_EQ(GetWindowLong(button, GWL_STYLE) & 0x0F, BS_PUSHBUTTON);
    RECT frame;
    GetWindowRect(button, &frame);
    EXPECT_EQ(frame.left - first.left, e.x);
    EXPECT_EQ(frame.top, first.top);
    EXPECT_EQ(frame.right - frame.left, 30);
    EXPECT_EQ(frame.bottom - frame.top, 20);
  }
  EXPECT_EQ(DriveButtons[1], 0);
  for (int drive = 4; drive < 26; ++drive)
    EXPECT_EQ(DriveButtons[drive], 0) << drive;
}

} // namespace

namespace {

// With identification on, a list longer than the period's is identified on
// the timer, the entries in view first; once
// all are known, an order by kind follows them, the selection staying on
// its file.
class LongListTest : public ProgramTest {
protected:
  void Tick() {
    ASSERT_TRUE(platform::AdvanceToNextTimer());
    RunQueue();
  }
};

TEST_F(LongListTest, KindsFillInOnTheTimerEntriesInViewFirst) {
  constexpr int Count = 1400;
  for (int i = 0; i < Count; ++i) {
    char name[32];
    // Only a signature: the last entry, which is selected, is no GIF.
    snprintf(name, sizeof name, "f%04d.%s", i, i % 2 ? "txt" : "gif");
    Write(name, i % 2 ? "text" : "GIF89a");
  }
  testsupport::WriteFile(windir + "/quilvo.ini", "[Prefs]\nIdentifyFlag=65535\nSortMode=4\n");
  StartMain("", 640, 300);
  ASSERT_EQ(EntryCount, Count);
  ASSERT_TRUE(IdentifyingEntries());
  int waiting = 0;
  for (int i = 0; i < EntryCount; ++i)
    waiting += EntryTable[i].unidentified;
  EXPECT_EQ(waiting, Count);
  // The last entries, not identified yet, come into view; the next tick
  // reads those first.
  Press(VK_END);
  ASSERT_TRUE(EntryTable[EntryCount - 1].unidentified);
  std::string last = EntryTable[EntryCount - 1].name;
  Tick();
  for (int i = TopIndex; i < EntryCount; ++i)
    EXPECT_FALSE(EntryTable[i].unidentified) << i;
  EXPECT_TRUE(IdentifyingEntries());
  for (int ticks = 0; IdentifyingEntries() && ticks < 100; ++ticks)
    Tick();
  ASSERT_FALSE(IdentifyingEntries());
  // Sorted by kind now: every GIF before every other file.
  for (int i = 0; i < EntryCount; ++i)
    ASSERT_EQ(EntryTable[i].kind, i < Count / 2 ? Gif : Other) << i;
  ASSERT_TRUE(HasSelection());
  EXPECT_EQ(EntryTable[SelectedIndex].name, last);
  EXPECT_GE(SelectedIndex, TopIndex);
  EXPECT_LT(SelectedIndex, TopIndex + 3 * RowsPerColumn);
}

} // namespace
