// The DOS run-time: drives and current directories, remove, rename, the
// stream for the JPEG library and the program's exit.
#include "kernel_fixture.h"

#include "platform.h"

#include <climits>
#include <cstring>
#include <vector>

namespace {

using testsupport::FileExists;
using testsupport::ReadFile;

// Runs the DOS-style calls on drives that stand for host directories and checks the outcome twice:
// by return value and by looking at the host's files. CurrentDirectory reads the directory kept
// for each drive, while ProcessDirectory reads the real one of the host process. The tests on
// listed names depend on order: files are written, the directory is listed, something changes, and
// only then is a name acted on. Listing ties a name to the file and folder seen at that moment,
// and later calls must respect that tie.
std::string CurrentDirectory(int drive) {
  char buffer[_MAX_PATH];
  return _getdcwd(drive, buffer, sizeof buffer) ? buffer : "(null)";
}

// Asks the host directly, past the state kept per drive, so a before-and-after comparison exposes
// a call that moved the real process. Gives an empty string on failure.
std::string ProcessDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

class DosTest : public KernelTest {
protected:
  void SetUp() override {
    KernelTest::SetUp();
    MakeDir("Pics");
    MakeDir("Pics/Deep");
    // Created directly under d:'s host root, as MakeDir works on c:. It gives the tests a
    // directory to enter on a second drive.
    mkdir((driveD + "/sub").c_str(), 0755);
  }
};

TEST_F(DosTest, EachDriveKeepsItsOwnCurrentDirectory) {
  std::string hostBefore = ProcessDirectory();
  EXPECT_EQ(_getdrive(), 3); // the working directory is on no drive: c:
  EXPECT_EQ(CurrentDirectory(0), "c:\\");
  // The path is typed in lower case but reads back below as "Pics\Deep", so the stored directory
  // takes the spelling on disk.
  ASSERT_EQ(_chdir("pics\\deep"), 0);
  ASSERT_EQ(_chdrive(4), 0);
  ASSERT_EQ(_chdir("SUB"), 0);
  EXPECT_EQ(_getdrive(), 4);
  EXPECT_EQ(CurrentDirectory(3), "c:\\Pics\\Deep");
  EXPECT_EQ(CurrentDirectory(4), "d:\\sub");
  EXPECT_EQ(CurrentDirectory(0), "d:\\sub");
  // A drive-qualified change leaves the current drive where it is.
  ASSERT_EQ(_chdir("c:.."), 0);
  EXPECT_EQ(_getdrive(), 4);
  EXPECT_EQ(CurrentDirectory(3), "c:\\Pics");
  EXPECT_EQ(ProcessDirectory(), hostBefore); // the host process never moves
}

TEST_F(DosTest, DrivesOutsideTheMapAreRefused) {
  // 1, 2, 5 and 26 are drive letters with nothing mapped, while 0, 27 and -1 are no letters at
  // all.
  for (int drive : {1, 2, 5, 26, 0, 27, -1}) {
    SCOPED_TRACE(drive);
    EXPECT_EQ(_chdrive(drive), -1);
    // For _getdcwd drive 0 means the current drive, which succeeds, so it is skipped here.
    // _chdrive has no such meaning and refuses it.
    if (drive != 0) {
      char buffer[64];
      EXPECT_EQ(_getdcwd(drive, buffer, sizeof buffer), nullptr);
    }
  }
  EXPECT_EQ(_getdrive(), 3);
}

TEST_F(DosTest, ChangesOfDirectoryThatMustFail) {
  Write("file.txt");
  MakeFifo("fifo");
  Link("Pics", "link-to-pics");
  struct Case {
    const char *path;
    int result;
  };
  // The rows run in order and share the current directory. The link succeeds and moves into it, so
  // the last row, "\", is needed to return to the root before the final check. Going above the
  // root is an error, not a silent stay.
  const Case cases[] = {{"..", -1},      {"c:\\..", -1}, {"file.txt", -1},    {"fifo", -1},
                        {"missing", -1}, {"x:\\", -1},   {"link-to-pics", 0}, {"\\", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(_chdir(c.path), c.result);
  }
  EXPECT_EQ(CurrentDirectory(0), "c:\\");
}

TEST_F(DosTest, TheStartingDriveHoldsTheWorkingDirectory) {
  std::string before = ProcessDirectory();
  ASSERT_EQ(chdir((driveD + "/sub").c_str()), 0);
  // Started again because the starting drive is taken from the process's directory at that moment;
  // the fixture's own start came before the chdir.
  kernel::StartKernel(windir);
  int drive = _getdrive();
  std::string dir = CurrentDirectory(0), onC = CurrentDirectory(3);
  // Results are collected first and the process directory put back before they are checked, since
  // that directory is shared by every test in the process.
  ASSERT_EQ(chdir(before.c_str()), 0);
  EXPECT_EQ(drive, 4);
  EXPECT_EQ(dir, "d:\\sub");
  EXPECT_EQ(onC, "c:\\");
}

TEST_F(DosTest, GetDcwdNeverCutsThePath) {
  ASSERT_EQ(_chdir("Pics\\Deep"), 0);
  const std::string expected = "c:\\Pics\\Deep";
  struct Case {
    const char *name;
    int size;
    bool fits;
  };
  // The path has 12 characters and needs 13 bytes with its terminator, so 13 fits exactly and 12
  // must fail.
  const Case cases[] = {{"larger", (int)expected.size() + 5, true},
                        {"exact", (int)expected.size() + 1, true},
                        {"one short", (int)expected.size(), false},
                        {"none", 0, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The '#' filling shows stray writes: on success the byte after the terminator must be intact,
    // on failure the first byte must be.
    std::vector<char> buffer(64, '#');
    char *result = _getdcwd(0, buffer.data(), c.size);
    if (c.fits) {
      EXPECT_EQ(result, buffer.data());
      EXPECT_EQ(std::string(buffer.data()), expected);
      EXPECT_EQ(buffer[expected.size() + 1], '#');
    } else {
      EXPECT_EQ(result, nullptr);
      EXPECT_EQ(buffer[0], '#');
    }
  }
  // With a null buffer the call allocates one itself, even for size 0, and the caller must release
  // it with free.
  char *allocated = _getdcwd(3, nullptr, 0);
  ASSERT_NE(allocated, nullptr);
  EXPECT_EQ(std::string(allocated), expected);
  free(allocated);
}

TEST_F(DosTest, RemoveDeletesRegularFilesOnly) {
  Write("victim.txt", "x");
  Write("Other.TXT", "x");
  Write("readonly.txt", "x");
  // On a POSIX host, deleting depends on the directory's permissions, not the file's, so a plain
  // unlink could succeed here. The refusal has to come from an explicit check.
  chmod(Host("readonly.txt").c_str(), 0444);
  MakeFifo("fifo");
  Link("Pics", "dirlink");
  Link("nowhere", "broken");
  struct Case {
    const char *name, *path;
    int result;
    std::string remains; // what must still be there afterwards
  };
  const Case cases[] = {
      {"a regular file", "victim.txt", 0, ""},
      {"by another case", "other.txt", 0, ""},
      {"a directory", "Pics", -1, "Pics"},
      {"an empty directory", "Pics\\Deep", -1, "Pics/Deep"},
      {"a FIFO", "fifo", -1, "fifo"},
      {"a link to a directory", "dirlink", -1, "dirlink"},
      {"a broken link", "broken", -1, "broken"},
      {"a read-only file", "readonly.txt", -1, "readonly.txt"},
      {"nothing", "missing.txt", -1, ""},
      {"the parent at a root", "..", -1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(_dos_remove(c.path), c.result);
    if (!c.remains.empty()) {
      EXPECT_TRUE(FileExists(Host(c.remains)));
    }
  }
  EXPECT_FALSE(FileExists(Host("victim.txt")));
  EXPECT_FALSE(FileExists(Host("Other.TXT")));
}

// Lists the current directory as the program's scan does.
void ListCurrentDirectory() {
  find_t found;
  // The body is empty because only the side effect counts: running the search to its end records
  // the names as listed for the calls that follow.
  for (unsigned r = _dos_findfirst("*.*", 0x37, &found); r == 0; r = _dos_findnext(&found)) {
  }
}

TEST_F(DosTest, AListedNameWithABackslashIsThatFileAndNoOther) {
  // "a\b" on the host is one name; a DOS reading would make it a/b.
  MakeDir("a");
  Write("a/b", "keep me");
  Write("a\\b", "the listed file");
  // Has to come after both files exist. Without the listing, "a\b" would be taken as a path and
  // reach the wrong one.
  ListCurrentDirectory();
  ASSERT_EQ(_dos_remove("a\\b"), 0);
  EXPECT_FALSE(FileExists(Host("a\\b")));
  EXPECT_EQ(ReadFile(Host("a/b")), "keep me");
  // Gone, it stays that name: nothing else is removed in its place.
  EXPECT_EQ(_dos_remove("a\\b"), -1);
  EXPECT_EQ(ReadFile(Host("a/b")), "keep me");
}

// The program lists a folder; while the user confirms, another program
// changes it. A listed name is then acted on only while it still is the
// file that was listed, in the folder that was listed, and nothing else in
// the tree changes.
struct Meanwhile {
  const char *name;
  const char *change; // a shell command in drive c:'s root
  const char *chosen; // where the listed file is afterwards; empty: it may not be touched
};

// GoogleTest finds this by the type's namespace and uses it to print the parameter; otherwise a
// failure would show raw bytes.
void PrintTo(const Meanwhile &c, std::ostream *os) {
  *os << c.name;
}

class ListedNameTest : public KernelTest {
protected:
  void SetUp() override {
    KernelTest::SetUp();
    MakeDir("Pics");
    MakeDir("Other");
    Write("Pics/a.gif", "the listed file");
    // Needs a host file system that tells case apart; otherwise this would overwrite a.gif instead
    // of making a second file.
    Write("Pics/A.GIF", "its twin in another case");
    Write("Pics/..\\victim.gif", "a name holding a backslash");
    Write("victim.gif", "the file that name would reach as a DOS path");
    Write("Other/a.gif", "same name, another folder");
    ASSERT_EQ(_chdir("Pics"), 0);
    // Listed last, after the files are written and Pics is current, so the names are tied to this
    // folder and these files.
    ListCurrentDirectory();
  }
  void Change(const char *command) const {
    // A fatal assertion in a helper leaves just the helper, so after a failed command the test
    // still runs on and may report more failures.
    ASSERT_TRUE(testsupport::Run("cd '" + driveC + "' && " + command));
  }
};

class ChangedMeanwhileTest : public ListedNameTest,
                             public ::testing::WithParamInterface<Meanwhile> {};

// A chosen path means the call must succeed on that file; an empty one means it must fail. In the
// second row a lookup that ignores case would wrongly settle on the twin. The last row builds a
// new file and moves it over a.gif, which makes it a different file; writing into a.gif would have
// kept the same one.
const Meanwhile ChangesWhileAsked[] = {
    {"nothing changes", "true", "Pics/a.gif"},
    {"the name is moved away, its twin in another case stays", "mv Pics/a.gif moved.gif", ""},
    {"the folder is renamed and a link to another takes its place",
     "mv Pics Pics.old && ln -s Other Pics", "Pics.old/a.gif"},
    {"a directory takes the file's place", "rm Pics/a.gif && mkdir Pics/a.gif", ""},
    {"another file takes its name", "echo new > Pics/new && mv Pics/new Pics/a.gif", ""},
};

TEST_P(ChangedMeanwhileTest, RemoveActsOnTheListedFileOrOnNone) {
  const Meanwhile &c = GetParam();
  Change(c.change);
  // Taken after the change and before the call, so every difference found later is the call's
  // doing. Comparing the whole tree also catches harm to the twin or to the other folder.
  auto expected = testsupport::TreeSums(driveC);
  bool acts = *c.chosen != 0;
  EXPECT_EQ(_dos_remove("a.gif"), acts ? 0 : -1);
  if (acts)
    expected.erase(c.chosen);
  EXPECT_EQ(testsupport::TreeSums(driveC), expected);
}

TEST_P(ChangedMeanwhileTest, RenameActsOnTheListedFileOrOnNone) {
  const Meanwhile &c = GetParam();
  Change(c.change);
  auto expected = testsupport::TreeSums(driveC);
  bool acts = *c.chosen != 0;
  EXPECT_EQ(_dos_rename("a.gif", "b.gif"), acts ? 0 : -1);
  if (acts) {
    // Keeps the folder and swaps the last part: "Pics.old/a.gif" becomes "Pics.old/b.gif", so the
    // file stays in the folder that was listed even when that was renamed.
    std::string chosen = c.chosen, renamed = chosen.substr(0, chosen.rfind('/') + 1) + "b.gif";
    expected[renamed] = expected[chosen];
    expected.erase(chosen);
  }
  EXPECT_EQ(testsupport::TreeSums(driveC), expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedMeanwhileTest, ::testing::ValuesIn(ChangesWhileAsked));

TEST_F(ListedNameTest, AListedNameIsNeverReadAsAPath) {
  // The listed file is gone, but read as a path from Pics the name would reach victim.gif in the
  // root. All three calls must fail instead of falling back to that.
  Change("rm 'Pics/..\\victim.gif'");
  auto expected = testsupport::TreeSums(driveC);
  EXPECT_EQ(_dos_remove("..\\victim.gif"), -1);
  EXPECT_EQ(_dos_rename("..\\victim.gif", "x.gif"), -1);
  EXPECT_EQ(_lopen("..\\victim.gif", OF_READ), HFILE_ERROR);
  EXPECT_EQ(testsupport::TreeSums(driveC), expected);
}

// A listed name opens in the folder that was listed; a name not listed is
// looked up as a person would type it.
TEST_F(ListedNameTest, OpeningAListedNameReadsTheListedFolder) {
  Change("mv Pics Pics.old && ln -s Other Pics");
  HFILE file = _lopen("a.gif", OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  char text[32] = {};
  // _lread adds no terminator. Reading one byte less than the zeroed array holds keeps a zero at
  // the end for the string comparison.
  _lread(file, text, sizeof text - 1);
  _lclose(file);
  EXPECT_STREQ(text, "the listed file");
  FILE *stream = _dos_fopen("a.gif", "rb");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(fread(text, 1, 3, stream), 3u);
  fclose(stream);
  // A folder listed afresh under the same path is that new folder.
  ListCurrentDirectory();
  // The current path now leads through the link into Other, and the new listing has tied a.gif to
  // that folder, so the same call gives the other file's text.
  file = _lopen("a.gif", OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  memset(text, 0, sizeof text);
  _lread(file, text, sizeof text - 1);
  _lclose(file);
  EXPECT_STREQ(text, "same name, another folder");
}

TEST_F(DosTest, RenameNeverReplacesAndRefusesPaths) {
  Write("old.txt", "old");
  Write("taken.txt", "taken");
  struct Case {
    const char *name, *from, *to;
  };
  // The new name must be a bare name, so anything with a separator is refused even if the folder
  // exists. Existing targets need their own check, because a POSIX rename would replace a file
  // silently.
  const Case refused[] = {
      {"onto an existing file", "old.txt", "taken.txt"},
      {"onto an existing directory", "old.txt", "Pics"},
      {"a slash", "old.txt", "Pics/new.txt"},
      {"a backslash", "old.txt", "Pics\\new.txt"},
      {"empty", "old.txt", ""},
      {"dot", "old.txt", "."},
      {"dot dot", "old.txt", ".."},
      {"from nothing", "missing.txt", "new.txt"},
      {"the parent", "Pics\\..", "new"},
      {"a drive's directory", "c:", "new"},
      {"a drive's root", "c:\\", "new"},
  };
  for (const Case &c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(_dos_rename(c.from, c.to), -1);
  }
  EXPECT_EQ(ReadFile(Host("old.txt")), "old");
  EXPECT_EQ(ReadFile(Host("taken.txt")), "taken");
  EXPECT_FALSE(FileExists(Host("Pics/new.txt")));
  EXPECT_FALSE(FileExists(Host("new")));
}

TEST_F(DosTest, RenameWithinTheDirectoryOfTheOldName) {
  Write("Pics/Cat.gif", "cat");
  struct Case {
    const char *name, *from, *to, *result;
  };
  // The rows form a chain, each starting from the name the one before left, so they cannot be
  // reordered. In the first row the target matches the source when case is ignored, which must not
  // count as an existing file in the way.
  const Case cases[] = {
      {"a change of case only", "c:\\pics\\cat.gif", "CAT.GIF", "Pics/CAT.GIF"},
      {"a new name", "c:\\pics\\CAT.GIF", "dog.gif", "Pics/dog.gif"},
      {"relative old name", "pics\\dog.gif", "Dog Two.gif", "Pics/Dog Two.gif"},
      {"the same name", "pics\\Dog Two.gif", "Dog Two.gif", "Pics/Dog Two.gif"},
      {"a directory", "pics\\deep", "Deeper", "Pics/Deeper"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(_dos_rename(c.from, c.to), 0);
    EXPECT_TRUE(FileExists(Host(c.result)));
  }
  EXPECT_EQ(ReadFile(Host("Pics/Dog Two.gif")), "cat");
}

TEST_F(DosTest, TheStreamOpensRegularFilesOnlyAndNeverBlocks) {
  Write("photo.jpg", "\xFF\xD8 bytes");
  MakeFifo("fifo");
  FILE *f = _dos_fopen("PHOTO.JPG", "rb");
  ASSERT_NE(f, nullptr);
  char buffer[16] = {};
  // Asks for 16 bytes and gets the 8 there are: two marker bytes and the six of " bytes".
  EXPECT_EQ(fread(buffer, 1, sizeof buffer, f), 8u);
  fclose(f);
  // On the host, opening a FIFO can wait for the other end, so a plain fopen could hang the test.
  // The writing modes must not create or truncate anything either.
  for (const char *mode : {"rb", "r+b", "wb", "ab"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(_dos_fopen("fifo", mode), nullptr);
    EXPECT_EQ(_dos_fopen("Pics", mode), nullptr);
    EXPECT_EQ(_dos_fopen("/dev/null", mode), nullptr);
  }
  EXPECT_EQ(_dos_fopen("missing.jpg", "rb"), nullptr);
  // A mode that names neither reading, writing nor appending is refused, although the file exists.
  EXPECT_EQ(_dos_fopen("photo.jpg", "x"), nullptr);
  FILE *made = _dos_fopen("made.txt", "wb");
  ASSERT_NE(made, nullptr);
  fputs("new", made);
  fclose(made);
  EXPECT_EQ(ReadFile(Host("made.txt")), "new");
}

// quilvo-script waits for a picture's decode by the files the program holds
// open, so every close counts, the stream's as well as the handle's.
TEST_F(DosTest, OpenFilesCountHandlesAndStreamsUntilTheyClose) {
  Write("photo.jpg", "0123456789");
  // Counts are compared with this starting value, so files that are already open do not matter.
  int before = kernel::OpenFileCount();
  HFILE handle = _lopen("photo.jpg", OF_READ);
  ASSERT_NE(handle, HFILE_ERROR);
  FILE *stream = _dos_fopen("photo.jpg", "rb");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(kernel::OpenFileCount(), before + 2);
  // The stream reads, seeks and tells as a stdio stream does.
  char buffer[4] = {};
  // Seeking to 6 and reading 3 bytes gives "678" and leaves the position at 9. The fourth byte of
  // the buffer stays zero and ends the string.
  ASSERT_EQ(fseek(stream, 6, SEEK_SET), 0);
  EXPECT_EQ(fread(buffer, 1, 3, stream), 3u);
  EXPECT_STREQ(buffer, "678");
  EXPECT_EQ(ftell(stream), 9);
  EXPECT_EQ(fclose(stream), 0);
  EXPECT_EQ(kernel::OpenFileCount(), before + 1);
  _lclose(handle);
  EXPECT_EQ(kernel::OpenFileCount(), before);
  FILE *appended = _dos_fopen("photo.jpg", "ab");
  ASSERT_NE(appended, nullptr);
  EXPECT_GE(fputs("ab", appended), 0);
  EXPECT_EQ(fclose(appended), 0);
  EXPECT_EQ(ReadFile(Host("photo.jpg")), "0123456789ab");
  EXPECT_EQ(kernel::OpenFileCount(), before);
}

TEST_F(DosTest, ExitReportsItselfAndUnwinds) {
  std::vector<std::string> events;
  platform::SetEventSink([&](const std::string &e) { events.push_back(e); });
  // A value other than the expected 3, so the check fails if no exception arrives.
  int status = -1;
  try {
    // The exit is thrown as an exception, so the stack unwinds to the catch and the test process
    // lives on. The status travels inside it.
    _dos_exit(3);
  } catch (const platform::ProgramExit &exit) {
    status = exit.status;
  }
  // The sink holds a reference to the local events vector, so it must be removed before the
  // function returns.
  platform::SetEventSink(nullptr);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(events, std::vector<std::string>{"exit 3"});
}

} // namespace
