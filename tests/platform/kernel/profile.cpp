// Private profile files: reading values, rewriting one line and keeping the
// rest, atomic replacement, and files that are no profiles.
#include "kernel_fixture.h"

#include <csignal>
#include <dirent.h>
#include <sys/file.h>
#include <sys/resource.h>

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Drives the private profile calls against quilvo.ini in the temporary Windows directory. WriteIni
// lays down exact bytes and ReadFile takes them back, so the tests see line endings and untouched
// text as well as values. WindowsFiles lists the directory to show temporaries that a write left
// behind. The later tests use WriteSix and ReadSix, inside and outside a batch, to check that a
// group of settings reaches the file as one, even when the writer is killed.
class ProfileTest : public KernelTest {
protected:
  std::string Ini() const { return windir + "/quilvo.ini"; }
  void WriteIni(const std::string &text) const { WriteFile(Ini(), text); }
  std::vector<std::string> WindowsFiles() const {
    std::vector<std::string> names;
    if (DIR *dir = opendir(windir.c_str())) {
      // Only "." and ".." are to be skipped. Longer names with a leading dot are kept, because the
      // temporaries have such names.
      while (dirent *e = readdir(dir))
        if (e->d_name[0] != '.' || strlen(e->d_name) > 2)
          names.push_back(e->d_name);
      closedir(dir);
    }
    // readdir gives no fixed order, so the names are sorted to compare with a list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ProfileTest, IntegerValues) {
  // The section appears twice, once with spaces and in lower case, and keys from both parts must
  // be found. SortMode under [Other] must not be taken for the one in [Prefs].
  WriteIni("; the program's preferences\r\n"
           "[Other]\r\n"
           "SortMode=9\r\n"
           "[ prefs ]\r\n"
           "  DitherMode = 2  \r\n"
           "SortMode=12abc\r\n"
           "IdentifyFlag=65535\r\n"
           "FancyUpFlag=70000\r\n"
           "SlowDctFlag=abc\r\n"
           "TwoPassFlag=\r\n"
           "Negative=-1\r\n"
           "Quoted=\"7\"\r\n"
           ";Commented=5\r\n"
           "[Prefs]\r\n"
           "Later=4\r\n");
  struct Case {
    const char *key;
    int fallback;
    UINT value;
  };
  // Values are cut to 16 bits: 70000 - 65536 = 4464, and -1 reads as 65535, also when it is the
  // fallback. Digits count up to the first other character, so 12abc is 12. A key that is present
  // but has no number gives 0, and the fallback is only for a missing key.
  const Case cases[] = {
      {"DitherMode", 0, 2},     {"sortmode", 0, 12},   {"IdentifyFlag", 0, 65535},
      {"FancyUpFlag", 0, 4464}, {"SlowDctFlag", 9, 0}, {"TwoPassFlag", 9, 0},
      {"Negative", 0, 65535},   {"Quoted", 0, 7},      {"Commented", 3, 3},
      {"Later", 0, 4},          {"Missing", 77, 77},   {"Missing", -1, 65535},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(GetPrivateProfileInt("Prefs", c.key, c.fallback, "quilvo.ini"), c.value);
  }
  EXPECT_EQ(GetPrivateProfileInt("Prefs", "DitherMode", 5, "QUILVO.INI"), 2u); // name ignores case
  EXPECT_EQ(GetPrivateProfileInt("Prefs", "DitherMode", 5, "absent.ini"), 5u);
  EXPECT_EQ(GetPrivateProfileInt("Nowhere", "DitherMode", 5, "quilvo.ini"), 5u);
  EXPECT_EQ(GetPrivateProfileInt("Prefs", "DitherMode", 5, Ini().c_str()), 2u); // a full path
}

TEST_F(ProfileTest, StringValuesFillTheBufferWithoutOverflow) {
  WriteIni("[Prefs]\nName=abcdef\n");
  struct Case {
    const char *name;
    int size;
    const char *text;
  };
  // "abcdef" needs seven bytes with its zero. A size of 6 leaves room for five characters and
  // returns 5, and a size of 1 holds just the zero and returns 0.
  const Case cases[] = {{"larger", 20, "abcdef"},
                        {"exact", 7, "abcdef"},
                        {"one short", 6, "abcde"},
                        {"one byte", 1, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[32];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetPrivateProfileString("Prefs", "Name", "", buffer, c.size, "quilvo.ini"),
              (int)strlen(c.text));
    EXPECT_STREQ(buffer, c.text);
    // The byte just past the size passed in must still hold the filler, or the call wrote too far.
    EXPECT_EQ(buffer[c.size], '#');
  }
  char buffer[32];
  EXPECT_EQ(GetPrivateProfileString("Prefs", "None", "dflt", buffer, 32, "quilvo.ini"), 4);
  EXPECT_STREQ(buffer, "dflt");
  // A null key lists the keys, each ended by a zero.
  WriteIni("[Prefs]\nA=1\nBee=2\n");
  memset(buffer, '#', sizeof buffer);
  // The count is 2 for "A" and its zero plus 4 for "Bee" and its zero. One more zero ends the list
  // and is not counted, which is why the next line compares seven bytes.
  EXPECT_EQ(GetPrivateProfileString("Prefs", nullptr, "", buffer, 32, "quilvo.ini"), 6);
  EXPECT_EQ(std::string(buffer, 7), std::string("A\0Bee\0\0", 7));
}

TEST_F(ProfileTest, FirstWriteCreatesTheFileInTheWindowsDirectory) {
  const char *keys[] = {"DitherMode",  "SortMode",    "IdentifyFlag",
                        "FancyUpFlag", "SlowDctFlag", "TwoPassFlag"};
  for (const char *key : keys)
    EXPECT_TRUE(WritePrivateProfileString("Prefs", key, "0", "quilvo.ini"));
  // Writing a key again replaces its value in place, so FancyUpFlag stays fourth.
  EXPECT_TRUE(WritePrivateProfileString("Prefs", "FancyUpFlag", "65535", "quilvo.ini"));
  EXPECT_EQ(ReadFile(Ini()), "[Prefs]\nDitherMode=0\nSortMode=0\nIdentifyFlag=0\n"
                             "FancyUpFlag=65535\nSlowDctFlag=0\nTwoPassFlag=0\n");
  struct stat st;
  ASSERT_EQ(stat(Ini().c_str(), &st), 0);
  // A new file gets the usual 0666 less the umask. The umask can only be read by setting it, so
  // the lambda sets it to 0 and puts it back at once.
  EXPECT_EQ(
      st.st_mode & 0777, 0666 & ~[] {
        mode_t m = umask(0);
        umask(m);
        return m;
      }());
}

TEST_F(ProfileTest, AWriteChangesOneLineAndKeepsTheRest) {
  // The text has CRLF line ends, odd spacing, a trailing comment and no final newline, so that a
  // writer that tidied up the rest would be caught.
  const std::string before = "; kept comment\r\n"
                             "[Display]\r\n"
                             "depth=8\r\n"
                             "\r\n"
                             "[Prefs]\r\n"
                             "  SortMode = 1 ; odd but kept\r\n"
                             "DitherMode=0\r\n"
                             "\r\n"
                             "[Last]\r\n"
                             "x=y";
  struct Case {
    const char *name, *section, *key, *value;
    std::string after;
  };
  // A new key goes after the last key of its section, before the blank line, and takes the CRLF of
  // the file. The unfinished last line is ended before anything follows it. A null value deletes
  // the key, and a null key deletes the section with the blank line after it. Deleting what is
  // missing succeeds and changes nothing.
  const Case cases[] = {
      {"replace a value, keep the key's spelling", "prefs", "DITHERMODE", "2",
       "; kept comment\r\n[Display]\r\ndepth=8\r\n\r\n[Prefs]\r\n  SortMode = 1 ; odd but kept\r\n"
       "DitherMode=2\r\n\r\n[Last]\r\nx=y"},
      {"add a key at the end of its section", "Prefs", "TwoPassFlag", "0",
       "; kept comment\r\n[Display]\r\ndepth=8\r\n\r\n[Prefs]\r\n  SortMode = 1 ; odd but kept\r\n"
       "DitherMode=0\r\nTwoPassFlag=0\r\n\r\n[Last]\r\nx=y"},
      {"add to the last section, which has no final newline", "Last", "z", "1",
       "; kept comment\r\n[Display]\r\ndepth=8\r\n\r\n[Prefs]\r\n  SortMode = 1 ; odd but kept\r\n"
       "DitherMode=0\r\n\r\n[Last]\r\nx=y\r\nz=1\r\n"},
      {"add a section", "New", "k", "v",
       "; kept comment\r\n[Display]\r\ndepth=8\r\n\r\n[Prefs]\r\n  SortMode = 1 ; odd but kept\r\n"
       "DitherMode=0\r\n\r\n[Last]\r\nx=y\r\n\r\n[New]\r\nk=v\r\n"},
      {"delete a key", "Prefs", "sortmode", nullptr,
       "; kept "
       "comment\r\n[Display]\r\ndepth=8\r\n\r\n[Prefs]\r\nDitherMode=0\r\n\r\n[Last]\r\nx=y"},
      {"delete a section", "display", nullptr, nullptr,
       "; kept comment\r\n[Prefs]\r\n  SortMode = 1 ; odd but kept\r\nDitherMode=0\r\n\r\n"
       "[Last]\r\nx=y"},
      {"delete what is not there", "Prefs", "Nothing", nullptr, before},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(before);
    EXPECT_TRUE(WritePrivateProfileString(c.section, c.key, c.value, "quilvo.ini"));
    EXPECT_EQ(ReadFile(Ini()), c.after);
  }
}

TEST_F(ProfileTest, TextsThatWouldBreakTheFileAreRefused) {
  const std::string before = "[Prefs]\nSortMode=1\n";
  struct Case {
    const char *name, *section, *key, *value;
  };
  // Each text would read back as something else: the first would add a section [Evil], and "a=b"
  // would become key a with value "b=1". The empty key is an error, unlike a null key, which
  // deletes the section.
  const Case cases[] = {
      {"newline in a value", "Prefs", "SortMode", "1\n[Evil]\nx=1"},
      {"carriage return in a value", "Prefs", "SortMode", "1\r"},
      {"equals sign in a key", "Prefs", "a=b", "1"},
      {"key that reads as a section", "Prefs", "[x", "1"},
      {"key that reads as a comment", "Prefs", ";x", "1"},
      {"empty key", "Prefs", "", "1"},
      {"bracket in a section", "Pr]efs", "k", "1"},
      {"no section", nullptr, "k", "1"},
      {"no file", "Prefs", "k", "1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(before);
    // Case has no field for the file, so this one row is picked out by its name.
    const char *file = std::string(c.name) == "no file" ? nullptr : "quilvo.ini";
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file));
    EXPECT_EQ(ReadFile(Ini()), before);
  }
}

TEST_F(ProfileTest, AWriteKeepsTheModeAndALink) {
  WriteIni("[Prefs]\nSortMode=1\n");
  chmod(Ini().c_str(), 0640);
  EXPECT_TRUE(WritePrivateProfileString("Prefs", "SortMode", "2", "quilvo.ini"));
  struct stat st;
  ASSERT_EQ(stat(Ini().c_str(), &st), 0);
  // A write that puts a new file in the old one's place has to carry the mode over, or 0640 would
  // turn into the default for new files.
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  std::string real = root + "/elsewhere.ini";
  WriteFile(real, "[Prefs]\nSortMode=1\n");
  unlink(Ini().c_str());
  ASSERT_EQ(symlink(real.c_str(), Ini().c_str()), 0);
  EXPECT_TRUE(WritePrivateProfileString("Prefs", "SortMode", "3", "quilvo.ini"));
  // lstat looks at the link itself, where stat would follow it and could not show that the link is
  // still there.
  ASSERT_EQ(lstat(Ini().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile(real), "[Prefs]\nSortMode=3\n");
}

TEST_F(ProfileTest, AFailedWriteLeavesTheOldFile) {
  const std::string before = "[Prefs]\nSortMode=1\n";
  WriteIni(before);
  // A directory the writer may not change.
  chmod(windir.c_str(), 0555);
  // Mode 0555 still allows reading, so the old value is found, but no file can be made or renamed
  // in the directory. The check drops root's rights first, since root would pass over the mode.
  EXPECT_TRUE(AsPlainUser([] {
    return GetPrivateProfileInt("Prefs", "SortMode", 0, "quilvo.ini") == 1 &&
           !WritePrivateProfileString("Prefs", "SortMode", "2", "quilvo.ini");
  }));
  chmod(windir.c_str(), 0755);
  EXPECT_EQ(ReadFile(Ini()), before);

  // A disk that fills up half way through the new file.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // The new text would be 19 bytes of old lines plus 206 for the long one, 225 in all, so the
  // write runs into the limit of 64. With SIGXFSZ ignored the write fails with an error instead of
  // ending the process.
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  BOOL written =
      WritePrivateProfileString("Prefs", "Long", std::string(200, 'v').c_str(), "quilvo.ini");
  // The limit holds for the whole process, so it is lifted before the checks, which may have
  // output of their own to write.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFile(Ini()), before);
  // The half-written temporary must be gone as well.
  EXPECT_EQ(WindowsFiles(), (std::vector<std::string>{"quilvo.ini", "system.ini"}));
}

TEST_F(ProfileTest, FilesThatAreNoProfilesGiveDefaultsAndAreLeftAlone) {
  struct Case {
    const char *name;
    std::string bytes;
  };
  // Both texts start with a valid SortMode=3, so a reader that stopped at the first match would
  // return 3. The expected 0 shows that the file is refused as a whole.
  const Case cases[] = {
      {"over a mebibyte", "[Prefs]\nSortMode=3\n" + std::string(1 << 20, ';')},
      {"binary", "[Prefs]\nSortMode=3\n" + std::string("\0\x01\x02", 3)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    WriteIni(c.bytes);
    EXPECT_EQ(GetPrivateProfileInt("Prefs", "SortMode", 0, "quilvo.ini"), 0u);
    EXPECT_FALSE(WritePrivateProfileString("Prefs", "SortMode", "1", "quilvo.ini"));
    EXPECT_EQ(ReadFile(Ini()), c.bytes);
  }
  // Exactly a mebibyte is still a profile.
  std::string full = "[Prefs]\nSortMode=3\n";
  // The filler brings the text to exactly 1048576 bytes, the largest size still accepted.
  full += std::string((1 << 20) - full.size(), ';');
  WriteIni(full);
  EXPECT_EQ(GetPrivateProfileInt("Prefs", "SortMode", 0, "quilvo.ini"), 3u);

  // A FIFO in the profile's place must not hang either call.
  unlink(Ini().c_str());
  // A plain open of a FIFO for reading waits until a writer comes, and none ever does here.
  mkfifo(Ini().c_str(), 0644);
  EXPECT_EQ(GetPrivateProfileInt("Prefs", "SortMode", 4, "quilvo.ini"), 4u);
  EXPECT_FALSE(WritePrivateProfileString("Prefs", "SortMode", "1", "quilvo.ini"));
  struct stat st;
  ASSERT_EQ(lstat(Ini().c_str(), &st), 0);
  // The refused write must not have replaced the FIFO with a regular file.
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ProfileTest, PlatformSettingsAndTheWindowsDirectory) {
  // A full path and a bare name reach the same system.ini, and section names ignore case here too.
  EXPECT_EQ(kernel::ProfileString(windir + "/system.ini", "DRIVES", "c", ""), driveC);
  EXPECT_EQ(kernel::ProfileString("system.ini", "drives", "d", ""), driveD);
  EXPECT_EQ(kernel::ProfileString("system.ini", "display", "depth", "24"), "24");

  char buffer[_MAX_PATH];
  EXPECT_EQ(GetWindowsDirectory(buffer, sizeof buffer), windir.size());
  EXPECT_EQ(std::string(buffer), windir); // on no drive: the host path
  // The size is one short, because the ending zero has no room. The call then returns the size it
  // needs, zero included, while on success it returns the length without the zero.
  EXPECT_EQ(GetWindowsDirectory(buffer, (UINT)windir.size()), windir.size() + 1);

  // With c: on the parent of the Windows directory, that directory has a DOS path, and the call
  // gives it in place of the host path.
  MapDrives("c=" + root + "\n");
  EXPECT_GT(GetWindowsDirectory(buffer, sizeof buffer), 0u);
  EXPECT_STREQ(buffer, "c:\\windows");
}

// The six preferences the program writes at its end, all set to one value.
const char *const SixKeys[] = {"DitherMode",  "SortMode",    "IdentifyFlag",
                               "FancyUpFlag", "SlowDctFlag", "TwoPassFlag"};

// These are six separate calls, and only a batch around them makes them reach the file together.
void WriteSix(int value) {
  std::string text = std::to_string(value);
  for (const char *key : SixKeys)
    WritePrivateProfileString("Prefs", key, text.c_str(), "quilvo.ini");
}

// The six values as the file holds them now; -1 for a key that is missing.
std::vector<int> ReadSix() {
  std::vector<int> values;
  // The fallback -1 comes back as 65535 in a UINT, and the cast through int16_t turns it into -1
  // again.
  for (const char *key : SixKeys)
    values.push_back((int)(int16_t)GetPrivateProfileInt("Prefs", key, -1, "quilvo.ini"));
  return values;
}

TEST_F(ProfileTest, WritesOfOneBatchGoOutTogether) {
  WriteSix(1);
  const std::string before = ReadFile(Ini());
  kernel::BeginProfileBatch();
  WriteSix(2);
  kernel::BeginProfileBatch(); // a nested message: still one batch
  WritePrivateProfileString("Other", "Key", "x", "quilvo.ini");
  // This ends only the inner batch. The outer one is still open, so the file must stay as it was
  // until the second call.
  kernel::EndProfileBatch();
  EXPECT_EQ(ReadFile(Ini()), before) << "nothing is written before the batch ends";
  EXPECT_EQ(ReadSix(), std::vector<int>(6, 2)) << "reads see the writes that wait";
  char text[8];
  GetPrivateProfileString("Other", "Key", "", text, sizeof text, "quilvo.ini");
  EXPECT_STREQ(text, "x");
  kernel::EndProfileBatch();
  // The writes appear in the order they were made, with a blank line before the new section.
  EXPECT_EQ(ReadFile(Ini()), "[Prefs]\nDitherMode=2\nSortMode=2\nIdentifyFlag=2\nFancyUpFlag=2\n"
                             "SlowDctFlag=2\nTwoPassFlag=2\n\n[Other]\nKey=x\n");
  EXPECT_EQ(WindowsFiles(), (std::vector<std::string>{"quilvo.ini", "system.ini"}));
}

// A writer killed at a random moment, three hundred times: the file always
// holds the six values of one batch, and whatever temporaries the kills left
// are gone after the next write.
TEST_F(ProfileTest, AKillAtAnyMomentLeavesTheOldSettingsOrTheNew) {
  // All six keys must be in the file before the first kill, since a child may die before it has
  // written anything.
  WriteSix(0);
  uint32_t seed = 12345;
  // The counter hides the function of the same name, so the call below needs its leading colons.
  for (int kill = 0; kill < 300; ++kill) {
    // A fixed seed gives the same delays in every run. The product wraps at 32 bits, which is
    // defined for unsigned numbers. The shift drops the low bits, which repeat after a short
    // cycle, and the delay falls between 0 and 2999 microseconds.
    seed = seed * 1103515245 + 12345;
    useconds_t delay = (seed >> 8) % 3000;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The loop has no exit, so the child never gets into the rest of the test or the fixture's
      // TearDown, which would remove the parent's tree.
      for (int value = 1;; ++value) {
        kernel::BeginProfileBatch();
        WriteSix(value);
        kernel::EndProfileBatch();
      }
    }
    usleep(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    // Once the child has been waited for, it can write no more, so the read below does not race
    // with it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::vector<int> values = ReadSix();
    // A file caught between two batches would show a mix such as 4, 4, 4, 3, 3, 3.
    ASSERT_EQ(values, std::vector<int>(6, values[0])) << "after kill " << kill;
    // An empty or missing file would give six times -1, which passes the comparison above, so the
    // sign is checked as well.
    ASSERT_GE(values[0], 0);
  }
  WriteSix(7);
  EXPECT_EQ(ReadSix(), std::vector<int>(6, 7));
  EXPECT_EQ(WindowsFiles(), (std::vector<std::string>{"quilvo.ini", "system.ini"}));
}

TEST_F(ProfileTest, TheNextWriteRemovesTemporariesNoWriterHolds) {
  WriteIni("[Prefs]\nSortMode=1\n");
  // A temporary is the profile's name with a dot in front and six more characters after another
  // dot. The first two fit and must go. ".bak" and "Ab3xY" are too short, and the fourth dot name
  // with system.ini belongs to another profile.
  for (const char *name : {".quilvo.ini.Ab3xYz", ".quilvo.ini.000000", ".quilvo.ini.bak",
                           ".quilvo.ini.Ab3xY", ".system.ini.Ab3xYz", ".quilvo.ini.held00"})
    WriteFile(windir + "/" + name, "left by a crash");
  // A writer at work holds its temporary locked: that one stays.
  int ready[2];
  // The child reports through the pipe once it has the lock. Without that wait the write below
  // could run first and remove the file.
  ASSERT_EQ(pipe(ready), 0);
  pid_t writer = fork();
  if (writer == 0) {
    int held = open((windir + "/.quilvo.ini.held00").c_str(), O_RDONLY | O_CLOEXEC);
    bool locked = held >= 0 && flock(held, LOCK_EX) == 0;
    (void)!write(ready[1], locked ? "y" : "n", 1);
    // The lock lasts only while the child keeps the file open, so it sleeps here until the parent
    // kills it.
    pause();
    _exit(0);
  }
  char locked = 0;
  ASSERT_EQ(read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');
  EXPECT_TRUE(WritePrivateProfileString("Prefs", "SortMode", "2", "quilvo.ini"));
  // The child is killed only after the write, so its lock was held all the while.
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(WindowsFiles(),
            (std::vector<std::string>{".quilvo.ini.Ab3xY", ".quilvo.ini.bak", ".quilvo.ini.held00",
                                      ".system.ini.Ab3xYz", "quilvo.ini", "system.ini"}));
}

} // namespace
