// Translation of DOS, relative and native paths over the drive map.
#include "kernel_fixture.h"

#include <cstdlib>

namespace {

// Translates paths both ways between DOS and host forms and compares the results with a small tree
// on c: and d:. Relative forms start from directories set with _chdir, so those calls come before
// the tables of cases. Tests of other drive maps restart KERNEL through MapDrives or StartKernel.
// Readme and README stand side by side, which needs a host file system that tells case apart.
class PathTest : public KernelTest {
protected:
  void SetUp() override {
    KernelTest::SetUp();
    MakeDir("Pics");
    Write("Pics/Cat.GIF", "GIF89a");
    MakeDir("Pics/Sub");
    Write("Readme");
    Write("README");
    mkdir((driveD + "/work").c_str(), 0755);
  }
};

TEST_F(PathTest, DosRelativeAndNativeFormsReachTheHostFile) {
  // The relative cases below start from c:\pics, while "d:notes.txt" must still find the work
  // directory set here.
  ASSERT_EQ(_chdir("d:\\work"), 0); // d: keeps its own directory
  ASSERT_EQ(_chdir("c:\\pics"), 0);
  struct Case {
    const char *name;
    std::string path, host;
  };
  // The last part of a path need not exist: notes.txt and "New File.TXT" are translated with the
  // spelling given. "c:" without a backslash is the drive's current directory, not its root.
  const Case cases[] = {
      {"full DOS path, other case", "c:\\PICS\\cat.gif", Host("Pics/Cat.GIF")},
      {"forward slashes, upper drive", "C:/Pics/Cat.GIF", Host("Pics/Cat.GIF")},
      {"relative to the current directory", "cat.gif", Host("Pics/Cat.GIF")},
      {"relative with a dot part", ".\\SUB", Host("Pics/Sub")},
      {"root of the current drive", "\\Readme", Host("Readme")},
      {"drive-relative to d:'s directory", "d:notes.txt", driveD + "/work/notes.txt"},
      {"up and down again", "c:\\pics\\..\\Pics\\sub", Host("Pics/Sub")},
      {"parent of the current directory", "..\\README", Host("README")},
      {"a name to be made keeps its case", "c:\\New File.TXT", Host("New File.TXT")},
      {"native absolute path", "/tmp", "/tmp"},
      {"native path keeps a backslash in a name", driveC + "/a\\b", Host("a\\b")},
      {"the drive alone is its directory", "c:", Host("Pics")},
      {"empty is the current directory", "", Host("Pics")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string host;
    ASSERT_TRUE(kernel::ToHostPath(c.path.c_str(), &host));
    EXPECT_EQ(host, c.host);
  }
}

TEST_F(PathTest, NothingResolvesAboveADriveRootOrOnAMissingDrive) {
  ASSERT_EQ(_chdir("c:\\pics"), 0);
  // From c:\pics one step up is the root, and a second is refused. "\..\c" would end inside the
  // drive's own host directory again, but the step above the root is enough to refuse it.
  const char *refused[] = {"..\\..",
                           "c:\\..",
                           "\\..\\c",
                           "c:\\pics\\..\\..\\x",
                           "d:..",
                           "x:\\anything",
                           "b:",
                           "c:\\Pics\\Sub\\..\\..\\..",
                           "../../etc/passwd"};
  for (const char *path : refused) {
    SCOPED_TRACE(path);
    std::string host = "untouched";
    EXPECT_FALSE(kernel::ToHostPath(path, &host));
  }
  EXPECT_FALSE(kernel::ToHostPath(nullptr, nullptr));
}

TEST_F(PathTest, AnExactNameWinsElseTheFirstInByteOrder) {
  struct Case {
    const char *path, *name;
  };
  // README sorts before Readme because E (0x45) is less than e (0x65), so a spelling that matches
  // neither exactly gets README.
  const Case cases[] = {
      {"Readme", "Readme"}, {"README", "README"}, {"readme", "README"}, {"rEADME", "README"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    std::string host;
    ASSERT_TRUE(kernel::ToHostPath(c.path, &host));
    EXPECT_EQ(host, Host(c.name));
  }
}

TEST_F(PathTest, HostPathsBecomeDosPathsOnTheDeepestDrive) {
  MapDrives("c=" + driveC + "\nd=" + driveD + "\ne=" + driveC + "/Pics\n");
  struct Case {
    const char *name;
    std::string host, dos;
  };
  // Cat.GIF lies under both c: and e:, and the longer root wins. A root must match whole path
  // parts, so a directory named like c: with an x added is outside. An empty result means no DOS
  // path.
  const Case cases[] = {
      {"a drive root", driveC, "c:\\"},
      {"names keep their case", Host("Readme"), "c:\\Readme"},
      {"the deepest drive wins", Host("Pics/Cat.GIF"), "e:\\Cat.GIF"},
      {"untidy host path", driveD + "//work/./", "d:\\work"},
      {"outside every drive", "/etc/passwd", ""},
      {"a sibling that shares a prefix", driveC + "x/file", ""},
      {"not absolute", "c/Readme", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kernel::ToDosPath(c.host), c.dos);
  }
}

TEST_F(PathTest, TheDefaultMapHasTheRootAsCAndHomeAsH) {
  std::string home = root + "/home";
  mkdir(home.c_str(), 0755);
  // The value is copied because setenv may make the pointer from getenv invalid.
  const char *oldHome = getenv("HOME");
  std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  unlink((windir + "/system.ini").c_str());
  kernel::StartKernel(windir);

  std::string host;
  EXPECT_TRUE(kernel::ToHostPath("c:\\etc", &host));
  EXPECT_EQ(host, "/etc");
  EXPECT_TRUE(kernel::ToHostPath("h:\\pics\\cat.gif", &host));
  EXPECT_EQ(host, home + "/pics/cat.gif");
  EXPECT_EQ(kernel::ToDosPath(home + "/x"), "h:\\x");
  EXPECT_FALSE(kernel::ToHostPath("h:\\..", &host));
  // _chdrive counts from 1 for a:, so 8 is h:.
  EXPECT_EQ(_chdrive(8), 0);

  if (oldHome)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST_F(PathTest, TheDrivesSectionReplacesTheWholeMap) {
  // The key may be in upper case and carry a colon. The relative directory is ignored, so q: (17)
  // does not exist, and without c: the current drive becomes d: (4).
  MapDrives("D:=" + driveD + "\nq=relative/ignored\n");
  EXPECT_EQ(_chdrive(3), -1); // no c: any more
  EXPECT_EQ(_chdrive(17), -1);
  EXPECT_EQ(_getdrive(), 4);
  std::string host;
  EXPECT_FALSE(kernel::ToHostPath("c:\\", &host));
  ASSERT_TRUE(kernel::ToHostPath("d:\\work", &host));
  EXPECT_EQ(host, driveD + "/work");
}

} // namespace
