// The trash: a listed file moved into $XDG_DATA_HOME/Trash or the trash of
// its own file system, with its .trashinfo, under a name no other file of
// the trash holds; or nothing moved. The tests' data folder is their own;
// a file system of their own is a tmpfs in a mount namespace of the test
// process, where the process may make one.
#include "kernel/internal.h"
#include "kernel_fixture.h"

#include <cctype>
#include <sched.h>
#include <sys/mount.h>

namespace {

using kernel::TrashResult;
using testsupport::FileExists;
using testsupport::ReadFile;

class TrashTest : public KernelTest {
protected:
  void SetUp() override {
    KernelTest::SetUp();
    data = root + "/data";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    ASSERT_EQ(_chdrive(3), 0);
  }
  void TearDown() override {
    if (mounted)
      umount2(driveD.c_str(), MNT_DETACH);
    KernelTest::TearDown();
  }

  // The listing the program's scan makes of the current directory.
  static void List() {
    find_t found;
    for (unsigned r = _dos_findfirst("*.*", 0x37, &found); r == 0; r = _dos_findnext(&found)) {
    }
  }

  std::string Trash(const std::string &part) const { return data + "/Trash/" + part; }

  // A tmpfs over drive d:, seen by this process only; false where the
  // process may not make one.
  bool MountVolume() {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
      return false;
    mounted = mount("tmpfs", driveD.c_str(), "tmpfs", 0, "size=1m,mode=0755") == 0;
    return mounted;
  }

  std::string data;
  bool mounted = false;
};

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// "DeletionDate=YYYY-MM-DDThh:mm:ss".
bool IsDated(const std::string &line) {
  const std::string prefix = "DeletionDate=", shape = "dddd-dd-ddTdd:dd:dd";
  if (line.size() != prefix.size() + shape.size() || line.compare(0, prefix.size(), prefix) != 0)
    return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    char c = line[prefix.size() + i];
    if (shape[i] == 'd' ? !isdigit((unsigned char)c) : c != shape[i])
      return false;
  }
  return true;
}

TEST_F(TrashTest, HomeTrashTakesTheFileWithItsInfo) {
  Write("photo 1%\xC3\xA9.jpg", "picture");
  List();
  ASSERT_EQ(kernel::MoveToTrash("photo 1%\xC3\xA9.jpg"), TrashResult::Moved);
  EXPECT_FALSE(FileExists(Host("photo 1%\xC3\xA9.jpg")));
  EXPECT_EQ(ReadFile(Trash("files/photo 1%\xC3\xA9.jpg")), "picture");
  std::vector<std::string> info = Lines(ReadFile(Trash("info/photo 1%\xC3\xA9.jpg.trashinfo")));
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[0], "[Trash Info]");
  EXPECT_EQ(info[1], "Path=" + driveC + "/photo%201%25%C3%A9.jpg");
  EXPECT_TRUE(IsDated(info[2])) << info[2];
  struct stat st;
  ASSERT_EQ(stat(Trash("").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the trash is the user's alone";
}

// A name the trash holds already, with or without its info, is not taken
// again: the number goes before the extension.
TEST_F(TrashTest, NamesInTheTrashStayUnique) {
  Write("a.jpg", "first");
  List();
  ASSERT_EQ(kernel::MoveToTrash("a.jpg"), TrashResult::Moved);
  Write("a.jpg", "second");
  testsupport::WriteFile(Trash("files/a.2.jpg"), "left without its info");
  List();
  ASSERT_EQ(kernel::MoveToTrash("a.jpg"), TrashResult::Moved);
  EXPECT_EQ(ReadFile(Trash("files/a.jpg")), "first");
  EXPECT_EQ(ReadFile(Trash("files/a.2.jpg")), "left without its info");
  EXPECT_EQ(ReadFile(Trash("files/a.3.jpg")), "second");
  EXPECT_TRUE(FileExists(Trash("info/a.3.jpg.trashinfo")));
  EXPECT_FALSE(FileExists(Trash("info/a.2.jpg.trashinfo")));
}

// A name too long for its info file's name is cut for the trash, between
// two characters; the info keeps the whole path.
TEST_F(TrashTest, ALongNameIsCutInTheTrashOnly) {
  std::string name;
  while (name.size() < 240)
    name += "\xC3\xA9"; // é, two bytes
  name += ".jpg";
  Write(name, "long");
  List();
  ASSERT_EQ(kernel::MoveToTrash(name.c_str()), TrashResult::Moved);
  std::string stem = name.substr(0, 238); // 119 whole characters
  EXPECT_EQ(ReadFile(Trash("files/" + stem)), "long");
  std::vector<std::string> info = Lines(ReadFile(Trash("info/" + stem + ".trashinfo")));
  ASSERT_EQ(info.size(), 3u);
  std::string escaped;
  for (size_t i = 0; i < 120; ++i)
    escaped += "%C3%A9";
  EXPECT_EQ(info[1], "Path=" + driveC + "/" + escaped + ".jpg");
}

// Another file put at the listed name, read-only files and folders stay
// where they are, and no info is left behind.
TEST_F(TrashTest, OnlyTheListedFileMoves) {
  Write("swapped.jpg", "listed");
  Write("locked.jpg", "x");
  MakeDir("folder");
  chmod(Host("locked.jpg").c_str(), 0444);
  List();
  Write("other.tmp", "another"); // made first, so that it is another inode
  ASSERT_EQ(rename(Host("other.tmp").c_str(), Host("swapped.jpg").c_str()), 0);
  EXPECT_EQ(kernel::MoveToTrash("swapped.jpg"), TrashResult::NotFound);
  EXPECT_EQ(ReadFile(Host("swapped.jpg")), "another");
  EXPECT_EQ(kernel::MoveToTrash("locked.jpg"), TrashResult::Refused);
  EXPECT_EQ(kernel::MoveToTrash("folder"), TrashResult::Refused);
  EXPECT_EQ(kernel::MoveToTrash("missing.jpg"), TrashResult::NotFound);
  EXPECT_TRUE(FileExists(Host("locked.jpg")));
  EXPECT_TRUE(FileExists(Host("folder")));
  EXPECT_FALSE(FileExists(Trash("info/swapped.jpg.trashinfo")));
}

// The trash of another file system's top directory: $topdir/.Trash/$uid
// where .Trash is a real directory with the sticky bit, else
// $topdir/.Trash-$uid, which must be the user's own directory.
TEST_F(TrashTest, TopDirectoryTrashes) {
  const std::string uid = std::to_string(geteuid());
  struct Case {
    const char *name;
    std::function<void(const std::string &top)> prepare;
    const char *used; // "" where none may serve
  } cases[] = {
      {"nothing there yet", [](const std::string &) {}, ".Trash-$uid"},
      {"a shared .Trash with the sticky bit",
       [](const std::string &top) {
         mkdir((top + "/.Trash").c_str(), 0777);
         chmod((top + "/.Trash").c_str(), 01777);
       },
       ".Trash/$uid"},
      {"a .Trash without the sticky bit",
       [](const std::string &top) { mkdir((top + "/.Trash").c_str(), 0777); }, ".Trash-$uid"},
      {"a .Trash that is a link",
       [this](const std::string &top) {
         mkdir((root + "/elsewhere").c_str(), 0777);
         chmod((root + "/elsewhere").c_str(), 01777);
         symlink((root + "/elsewhere").c_str(), (top + "/.Trash").c_str());
       },
       ".Trash-$uid"},
      {"a .Trash-$uid that is a link",
       [this, uid](const std::string &top) {
         mkdir((root + "/stolen").c_str(), 0700);
         symlink((root + "/stolen").c_str(), (top + "/.Trash-" + uid).c_str());
       },
       ""},
  };
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string top = root + "/top" + std::to_string(n++);
    mkdir(top.c_str(), 0755);
    c.prepare(top);
    kernel::TrashDirectory trash;
    bool opened = kernel::OpenTopdirTrash(top, &trash);
    std::string used = c.used;
    if (size_t at = used.find("$uid"); at != std::string::npos)
      used.replace(at, 4, uid);
    ASSERT_EQ(opened, !used.empty());
    if (!opened)
      continue;
    EXPECT_EQ(trash.topdir, top);
    Write("f.jpg", c.name);
    List();
    EXPECT_EQ(kernel::MoveToTrashIn("f.jpg", trash), TrashResult::Moved);
    kernel::CloseTrash(&trash);
    EXPECT_EQ(ReadFile(top + "/" + used + "/files/f.jpg"), c.name);
    // The path is recorded relative to the top directory where it lies
    // below it, else whole.
    std::vector<std::string> info = Lines(ReadFile(top + "/" + used + "/info/f.jpg.trashinfo"));
    ASSERT_EQ(info.size(), 3u);
    EXPECT_EQ(info[1], "Path=" + driveC + "/f.jpg");
    EXPECT_FALSE(FileExists(root + "/stolen/files"));
  }
}

// A file system of its own: its file goes to its top directory's trash,
// with a path relative to it; where that trash is not the user's, there is
// none, and nothing moves.
TEST_F(TrashTest, AnotherFileSystemHasItsOwnTrash) {
  if (!MountVolume())
    GTEST_SKIP() << "no mount namespace for this process";
  mkdir((driveD + "/sub").c_str(), 0755);
  testsupport::WriteFile(driveD + "/sub/on volume.jpg", "here");
  ASSERT_EQ(_chdrive(4), 0);
  ASSERT_EQ(_chdir("d:\\sub"), 0);
  List();
  ASSERT_EQ(kernel::MoveToTrash("on volume.jpg"), TrashResult::Moved);
  std::string trash = driveD + "/.Trash-" + std::to_string(geteuid());
  EXPECT_EQ(ReadFile(trash + "/files/on volume.jpg"), "here");
  EXPECT_EQ(Lines(ReadFile(trash + "/info/on volume.jpg.trashinfo"))[1],
            "Path=sub/on%20volume.jpg");
  EXPECT_FALSE(FileExists(Trash("files")));
  // A trash directory that is a link is none of the user's.
  testsupport::Run("rm -rf '" + trash + "'");
  ASSERT_EQ(symlink(root.c_str(), trash.c_str()), 0);
  testsupport::WriteFile(driveD + "/sub/kept.jpg", "kept");
  List();
  EXPECT_EQ(kernel::MoveToTrash("kept.jpg"), TrashResult::NoTrash);
  EXPECT_EQ(ReadFile(driveD + "/sub/kept.jpg"), "kept");
}

} // namespace
