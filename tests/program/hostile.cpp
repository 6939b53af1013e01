// Folders that fight back: more entries than the list holds, names of every
// shape the host allows, FIFOs, sockets and device nodes, unreadable files
// and folders, symbolic-link loops, a file that shrinks while it is decoded,
// and a quilvo.ini that is huge, binary, of the wrong kind or in a folder
// that cannot be written. The program must keep going, block nowhere, and
// act on exactly the file the user chose: every test takes a snapshot of
// the whole tree before and after and compares them.
#include "image_test.h"

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <map>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Everything a tree holds, links not followed: each path with its type,
// permissions and size, a link's target, and a hash of a regular file's bytes.
using Snapshot = std::map<std::string, std::string>;

std::string HashOf(const std::string &bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes)
    h = (h ^ c) * 1099511628211ull;
  char text[17];
  snprintf(text, sizeof text, "%016llx", (unsigned long long)h);
  return text;
}

void AddToSnapshot(const std::string &root, const std::string &relative, Snapshot *out) {
  std::string path = relative.empty() ? root : root + "/" + relative;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0)
    return;
  char kind = S_ISREG(st.st_mode)    ? 'f'
              : S_ISDIR(st.st_mode)  ? 'd'
              : S_ISLNK(st.st_mode)  ? 'l'
              : S_ISFIFO(st.st_mode) ? 'p'
              : S_ISSOCK(st.st_mode) ? 's'
                                     : 'c';
  std::string text = std::string(1, kind) + " " + std::to_string(st.st_mode & 07777);
  if (kind == 'f')
    text += " " + std::to_string(st.st_size) + " " + HashOf(testsupport::ReadFile(path));
  if (kind == 'l') {
    char target[4096];
    ssize_t n = readlink(path.c_str(), target, sizeof target);
    text += " -> " + std::string(target, n > 0 ? (size_t)n : 0);
  }
  (*out)[relative.empty() ? "." : relative] = text;
  if (kind != 'd')
    return;
  if (DIR *dir = opendir(path.c_str())) {
    while (dirent *entry = readdir(dir))
      if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
        AddToSnapshot(root, relative.empty() ? entry->d_name : relative + "/" + entry->d_name, out);
    closedir(dir);
  }
}

Snapshot TakeSnapshot(const std::string &root) {
  Snapshot snapshot;
  AddToSnapshot(root, "", &snapshot);
  return snapshot;
}

// Root may read and write anything; the tests of unreadable files and
// folders would show nothing as root. For their length the process gives
// up the two capabilities that override file permissions, and takes them
// back afterwards; for anyone else this does nothing.
class AsOrdinaryUser {
public:
  AsOrdinaryUser() {
    if (geteuid() != 0 || syscall(SYS_capget, &header, saved) != 0)
      return;
    __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
    reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
    dropped = syscall(SYS_capset, &header, reduced) == 0;
  }
  ~AsOrdinaryUser() {
    if (dropped)
      syscall(SYS_capset, &header, saved);
  }
  AsOrdinaryUser(const AsOrdinaryUser &) = delete;
  AsOrdinaryUser &operator=(const AsOrdinaryUser &) = delete;

private:
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved[2] = {};
  bool dropped = false;
};

// Whether this process may still read path (or, for a folder, create a
// file in it): access() would answer for root's full rights instead.
bool CanRead(const std::string &path) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd >= 0)
    close(fd);
  return fd >= 0;
}

bool CanCreateIn(const std::string &folder) {
  std::string probe = folder + "/.probe";
  int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0)
    return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

// A small GIF whose width tells which file was shown.
std::vector<uint8_t> GifOfWidth(uint16_t width) {
  imagetest::GifShape shape;
  shape.width = width;
  shape.height = 2;
  return imagetest::MakeGif(shape);
}

// An open that blocked (a FIFO without a writer) would hang the run until
// the test runner's own timeout; this ends it at once with a clear signal.
class Watchdog {
public:
  Watchdog() { alarm(120); }
  ~Watchdog() { alarm(0); }
};

} // namespace

class HostileFolderTest : public ImageTest {
protected:
  void SetUp() override {
    ImageTest::SetUp();
    UseSmallPane();
  }

  // Lists drive c: again, as entering it would.
  void Relist(bool identify) {
    IdentifyFlag = identify ? 1 : 0;
    ReloadList();
  }

  int32_t IndexOf(const std::string &diskName) const {
    return FindEntryByDiskName(diskName.c_str());
  }

  // Selects the entry of that name on disk and shows it, as a click does.
  void ShowEntry(const std::string &diskName) {
    SelectedIndex = IndexOf(diskName);
    ASSERT_GE(SelectedIndex, 0) << diskName << " is not listed";
    ShowSelectedEntry();
    RunDecode();
  }

  void Enter(const std::string &diskName) {
    SelectedIndex = IndexOf(diskName);
    ASSERT_GE(SelectedIndex, 0) << diskName << " is not listed";
    EnterSelectedEntry();
  }

  void Delete(const std::string &diskName) {
    SelectedIndex = IndexOf(diskName);
    ASSERT_GE(SelectedIndex, 0) << diskName << " is not listed";
    AnswerDialogsWith(IDYES);
    DeleteSelectedEntry();
    platform::SetIdleHook(nullptr);
  }

  void Rename(const std::string &diskName, const std::string &newName) {
    SelectedIndex = IndexOf(diskName);
    ASSERT_GE(SelectedIndex, 0) << diskName << " is not listed";
    BeginRename();
    ASSERT_NE(RenameEdit, 0);
    SetWindowText(RenameEdit, newName.c_str());
    SendMessage(RenameEdit, EM_SETMODIFY, TRUE, 0);
    AnswerDialogsWith(IDOK); // a rename refused says why
    EndRename();
    platform::SetIdleHook(nullptr);
  }

  Snapshot Tree() const { return TakeSnapshot(root); }
};

// Every entry is listed, however many: the last file of 1300 can be
// reached, and no sort loses one.
TEST_F(HostileFolderTest, MoreEntriesThanThePeriodsListHeld) {
  for (int i = 0; i < ExactSortEntries + 49; ++i) {
    char name[16];
    snprintf(name, sizeof name, "f%04d.gif", i);
    Write(name, GifOfWidth(1));
  }
  Snapshot before = Tree();
  Relist(true);
  EXPECT_EQ(EntryCount, ExactSortEntries + 49);
  for (int i = 0; i < ExactSortEntries + 60; ++i)
    SendMessage(MainWindow, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(SelectedIndex, ExactSortEntries + 48);
  EXPECT_EQ(Title(), "c:\\f1299.gif");
  for (uint16_t mode = 0; mode < 5; ++mode) {
    SortEntries(mode);
    EXPECT_EQ(EntryCount, ExactSortEntries + 49);
  }
  EXPECT_EQ(Tree(), before);
}

struct NameCase {
  const char *what;
  std::string name;
};

// Names the host allows and DOS never had; the decoys are what a name
// would mean if it were read as a DOS path or compared without case.
const NameCase HostileNames[] = {
    {"a line feed", "two\nlines.gif"},
    {"bytes that are not UTF-8", "\xFF\xFE-latin\xE9.gif"},
    {"255 bytes", std::string(251, 'n') + ".gif"},
    {"upper case, beside its lower-case twin", "Twin.gif"},
    {"lower case, beside its upper-case twin", "twin.gif"},
    {"a dot first, at a drive root", ".hidden.gif"},
    {"two dots first", "..two-dots.gif"},
    {"a backslash, beside a folder of the first part", "back\\slash.gif"},
    {"a drive letter and a colon", "c:colon.gif"},
    {"wildcards", "star*?.gif"},
    {"blanks at both ends", " spaced .gif"},
};

TEST_F(HostileFolderTest, NamesOfEveryShapeOpenExactlyTheirFile) {
  MakeDir("back");
  Write("back/slash.gif", GifOfWidth(99)); // what "back\slash.gif" would be as a path
  Write("colon.gif", GifOfWidth(98));      // what "c:colon.gif" would be as a path
  for (size_t i = 0; i < std::size(HostileNames); ++i)
    Write(HostileNames[i].name, GifOfWidth((uint16_t)(i + 1)));
  Snapshot before = Tree();
  for (bool identify : {false, true}) {
    Relist(identify);
    for (size_t i = 0; i < std::size(HostileNames); ++i) {
      SCOPED_TRACE(HostileNames[i].what);
      ShowEntry(HostileNames[i].name);
      EXPECT_EQ(ShownType, Gif);
      EXPECT_EQ(PictureWidth(), (int16_t)(i + 1));
      EXPECT_EQ(OpenFiles(), 0);
    }
  }
  EXPECT_EQ(Tree(), before);
}

TEST_F(HostileFolderTest, DeleteAndRenameActOnlyOnTheChosenName) {
  MakeDir("back");
  Write("back/slash.gif", GifOfWidth(99));
  Write("colon.gif", GifOfWidth(98));
  for (size_t i = 0; i < std::size(HostileNames); ++i)
    Write(HostileNames[i].name, GifOfWidth((uint16_t)(i + 1)));
  Relist(false);
  for (size_t i = 0; i < std::size(HostileNames); ++i) {
    SCOPED_TRACE(HostileNames[i].what);
    const std::string &name = HostileNames[i].name;
    Snapshot expected = Tree();
    std::string renamed = "renamed" + std::to_string(i) + ".gif";
    expected["c/" + renamed] = expected.at("c/" + name);
    expected.erase("c/" + name);
    Rename(name, renamed);
    EXPECT_EQ(Tree(), expected);
    expected.erase("c/" + renamed);
    Delete(renamed);
    EXPECT_EQ(Tree(), expected);
  }
}

TEST_F(HostileFolderTest, SpecialFilesNeverBlockTheScanOrTheViewer) {
  Watchdog watchdog;
  ASSERT_EQ(mkfifo(Host("pipe.gif").c_str(), 0644), 0);
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::string socketPath = Host("socket.gif");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  std::vector<std::string> special = {"pipe.gif", "socket.gif"};
  // A node of the zero device where one may be made, else a link to it.
  if (mknod(Host("zero.gif").c_str(), S_IFCHR | 0644, makedev(1, 5)) != 0) {
    ASSERT_EQ(symlink("/dev/zero", Host("zero.gif").c_str()), 0);
  }
  special.push_back("zero.gif");
  Write("real.gif", GifOfWidth(7));
  Snapshot before = Tree();
  for (bool identify : {false, true}) {
    Relist(identify);
    EXPECT_EQ(EntryCount, 4);
    for (const std::string &name : special) {
      SCOPED_TRACE(name);
      if (identify) {
        EXPECT_EQ(EntryTable[IndexOf(name)].kind, Directory); // it cannot be opened as a file
      }
      ShowEntry(name);
      EXPECT_EQ(ShownType, Directory);
      Enter(name); // no folder to go into: the same one is listed again
      EXPECT_EQ(CurrentDirectory(), "c:\\");
      EXPECT_EQ(EntryCount, 4);
      EXPECT_EQ(OpenFiles(), 0);
    }
    ShowEntry("real.gif");
    EXPECT_EQ(PictureWidth(), 7);
  }
  // Named on the command line, it is refused the same way.
  lstrcpyn(SelectedPath, "c:\\pipe.gif", PathSize);
  ShowSelectedFile();
  EXPECT_EQ(ShownType, Directory);
  close(listener);
  EXPECT_EQ(Tree(), before);
}

TEST_F(HostileFolderTest, UnreadableFilesAndFoldersAreListedAndLeftAlone) {
  Write("locked.gif", GifOfWidth(3));
  chmod(Host("locked.gif").c_str(), 0);
  MakeDir("sealed"); // no search permission: it cannot be entered
  Write("sealed/inside.gif", GifOfWidth(4));
  chmod(Host("sealed").c_str(), 0);
  MakeDir("blind"); // no read permission: it could be entered but not listed
  Write("blind/inside.gif", GifOfWidth(5));
  chmod(Host("blind").c_str(), 0300);
  MakeDir("readonly"); // its files can be read but neither removed nor renamed
  Write("readonly/kept.gif", GifOfWidth(6));
  chmod(Host("readonly").c_str(), 0555);
  Snapshot before = Tree();
  std::vector<std::string> events;
  const std::string accessDenied =
      "kept.gif\n\nAccess denied: the file or its folder is read-only, or not yours to change.";
  {
    AsOrdinaryUser ordinary;
    if (CanRead(Host("locked.gif")))
      GTEST_SKIP() << "file permissions cannot be taken away from this process";
    platform::SetEventSink([&events](const std::string &event) { events.push_back(event); });
    for (bool identify : {false, true}) {
      Relist(identify);
      ShowEntry("locked.gif");
      EXPECT_NE(ShownType, Gif);
      EXPECT_EQ(OpenFiles(), 0);
      Enter("sealed");
      EXPECT_EQ(CurrentDirectory(), "c:\\");
      Enter("readonly");
      EXPECT_EQ(CurrentDirectory(), "c:\\readonly");
      // The read-only folder refuses both, and each refusal says why.
      events.clear();
      Delete("kept.gif");
      EXPECT_GE(IndexOf("kept.gif"), 0);
      ASSERT_FALSE(events.empty());
      EXPECT_EQ(events.back(),
                "messagebox \"CANNOT DELETE\": Not moved to the trash:\n" + accessDenied);
      Rename("kept.gif", "gone.gif");
      EXPECT_GE(IndexOf("kept.gif"), 0);
      EXPECT_EQ(events.back(),
                "messagebox \"CANNOT RENAME\": Not renamed to gone.gif:\n" + accessDenied);
      Enter("..");
      Enter("blind"); // it could be entered, but nothing in it, not even "..", listed
      EXPECT_EQ(CurrentDirectory(), "c:\\");
      EXPECT_EQ(EntryCount, 4);
    }
  }
  platform::SetEventSink(nullptr);
  EXPECT_EQ(Tree(), before);
}

TEST_F(HostileFolderTest, SymbolicLinkLoopsEndEveryWalk) {
  ASSERT_EQ(symlink("b.gif", Host("a.gif").c_str()), 0);
  ASSERT_EQ(symlink("a.gif", Host("b.gif").c_str()), 0);
  ASSERT_EQ(symlink("self.gif", Host("self.gif").c_str()), 0);
  ASSERT_EQ(symlink("nowhere.gif", Host("dangling.gif").c_str()), 0);
  ASSERT_EQ(symlink(".", Host("around").c_str()), 0);
  Write("real.gif", GifOfWidth(8));
  Snapshot before = Tree();
  for (bool identify : {false, true}) {
    Relist(identify);
    EXPECT_EQ(EntryCount, 6);
    for (const char *name : {"a.gif", "b.gif", "self.gif", "dangling.gif"}) {
      SCOPED_TRACE(name);
      ShowEntry(name);
      EXPECT_EQ(ShownType, Directory);
      Enter(name);
      EXPECT_EQ(CurrentDirectory(), "c:\\");
    }
    // Round and round the loop: the walk deepens until the host refuses.
    for (int i = 0; i < 100 && IndexOf("around") >= 0; ++i)
      Enter("around");
    EXPECT_LT(lstrlen(SelectedPath), PathSize);
    ShowEntry("real.gif");
    EXPECT_EQ(PictureWidth(), 8);
    _chdir("c:\\");
  }
  EXPECT_EQ(OpenFiles(), 0);
  EXPECT_EQ(Tree(), before);
}

struct ShrinkCase {
  const char *name;
  const char *make; // an ImageMagick command for a file of many disk blocks
  long keep;        // bytes left after the cut
};

TEST_F(HostileFolderTest, FileThatShrinksWhileItIsDecodedEndsCleanly) {
  if (!testsupport::HaveCommand("convert"))
    GTEST_SKIP() << "ImageMagick is not installed";
  const ShrinkCase cases[] = {
      {"big.gif", "convert -size 1600x1000 xc: +noise Random -colors 256 big.gif", 12000},
      {"big.gif", "convert -size 1600x1000 xc: +noise Random -colors 256 big.gif", 0},
      {"interlaced.gif",
       "convert -size 1600x1000 xc: +noise Random -colors 256 -interlace GIF interlaced.gif",
       20000},
      {"big.jpg", "convert -size 1600x1000 xc: +noise Random -quality 95 big.jpg", 9000},
      {"big.jpg", "convert -size 1600x1000 xc: +noise Random -quality 95 big.jpg", 0},
  };
  FitFlag = 0; // 1:1: the JPEG is decoded whole
  for (const ShrinkCase &row : cases) {
    SCOPED_TRACE(std::string(row.name) + " cut to " + std::to_string(row.keep));
    ASSERT_TRUE(Make(row.make));
    Snapshot other = Tree();
    other.erase("c/" + std::string(row.name));
    Show(row.name);
    ASSERT_TRUE(GifActive || JpegActive);
    Tick(); // 1,600,000 pixels: the first tick decodes some two thirds of them
    ASSERT_TRUE(GifActive || JpegActive);
    ASSERT_LT(CurrentRow, 1000);
    ASSERT_EQ(truncate(Host(row.name).c_str(), row.keep), 0);
    int ticks = RunDecode(100000);
    EXPECT_LT(ticks, 100000);
    EXPECT_FALSE(GifActive || JpegActive);
    EXPECT_EQ(OpenFiles(), 0);
    EXPECT_EQ(PictureHeight(), 1000);
    EXPECT_EQ((long)testsupport::ReadFile(Host(row.name)).size(), row.keep);
    Snapshot after = Tree();
    after.erase("c/" + std::string(row.name));
    EXPECT_EQ(after, other);
    unlink(Host(row.name).c_str());
  }
}

// quilvo.ini that is no good profile: the program still starts and ends,
// takes the defaults where it cannot read the file, and never damages it.
struct ProfileCase {
  const char *what;
  std::string contents; // empty: made by kind instead
  const char *kind;     // "file", "fifo", "folder"
  bool unwritableFolder;
  uint16_t sortMode; // what the program reads
};

class HostileProfileTest : public ProgramTest {};

TEST_F(HostileProfileTest, ProgramStartsAndEndsAndTheFileStaysAsItWas) {
  std::string huge = "[Prefs]\nSortMode=3\n";
  while (huge.size() <= (2u << 20))
    huge += "; a comment line that makes the file larger than any profile\n";
  const ProfileCase cases[] = {
      {"larger than a profile can be", huge, "file", false, 0},
      {"binary", std::string("[Prefs]\nSortMode=3\n\0\x01\xFE\xFF", 24), "file", false, 0},
      {"good, in a folder that cannot be written", "[Prefs]\nSortMode=3\n; mine\n", "file", true,
       3},
      {"a FIFO", "", "fifo", false, 0},
      {"a folder", "", "folder", false, 0},
  };
  Watchdog watchdog;
  for (const ProfileCase &row : cases) {
    SCOPED_TRACE(row.what);
    std::string ini = windir + "/quilvo.ini";
    testsupport::RemoveTree(ini);
    unlink(ini.c_str());
    if (std::string(row.kind) == "fifo")
      ASSERT_EQ(mkfifo(ini.c_str(), 0644), 0);
    else if (std::string(row.kind) == "folder")
      ASSERT_EQ(mkdir(ini.c_str(), 0755), 0);
    else
      testsupport::WriteFile(ini, row.contents);
    if (row.unwritableFolder)
      chmod(windir.c_str(), 0555);
    Snapshot before = TakeSnapshot(root);
    bool folderHeld = true;
    {
      AsOrdinaryUser ordinary;
      // Without the means to take write permission away the folder takes
      // the write, and only the start and the end can be checked.
      folderHeld = !row.unwritableFolder || !CanCreateIn(windir);
      StartMain();
      EXPECT_EQ(SortMode, row.sortMode);
      DestroyWindow(MainWindow); // the end of a run: the preferences are written
      EXPECT_FALSE(IsWindow(MainWindow));
    }
    if (folderHeld) {
      // The platform's font cache may come beside the profile; nothing else.
      Snapshot after = TakeSnapshot(root);
      after.erase("windows/fonts.cache");
      before.erase("windows/fonts.cache");
      EXPECT_EQ(after, before);
    }
    chmod(windir.c_str(), 0755);
    Restart(24);
  }
}
