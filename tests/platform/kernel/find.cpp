// The directory search: pattern matching, order, attributes, the mask,
// times, sizes, and names that are not plain ASCII.
#include "kernel_fixture.h"

#include <ctime>
#include <sys/time.h>
#include <vector>

namespace {

// Runs the DOS find calls over a small tree on drive c: and compares the reports with fixed lists.
// Search drives _dos_findfirst and _dos_findnext to their end and keeps names and attributes, and
// Names drops the attributes where only spelling and order matter. The fixture builds the sub
// directory before each of its tests, and tests that need other kinds of entries add their own.
// Sizes, times and the state kept between calls are checked on find_t records directly, as Found
// does not carry them.
struct Found {
  std::string name;
  int attrib;
  bool operator==(const Found &) const = default;
};

// GoogleTest finds this function by argument lookup, so a failed comparison shows names and hex
// attributes instead of raw bytes.
void PrintTo(const Found &f, std::ostream *os) {
  *os << "{\"" << f.name << "\", 0x" << std::hex << f.attrib << "}";
}

// A nonzero return from either call ends the loop, so a search that fails at once gives an empty
// vector, the same as one that matches nothing.
std::vector<Found> Search(const char *pattern, unsigned mask) {
  std::vector<Found> found;
  find_t record;
  for (unsigned r = _dos_findfirst(pattern, mask, &record); r == 0; r = _dos_findnext(&record))
    found.push_back({record.name, record.attrib});
  return found;
}

std::vector<std::string> Names(const std::vector<Found> &found) {
  std::vector<std::string> names;
  for (const Found &f : found)
    names.push_back(f.name);
  return names;
}

TEST(PatternTest, MatchingIgnoresCaseAsOnDos) {
  struct Case {
    const char *pattern, *name;
    bool matches;
  };
  // "*.*" also takes names without a dot, and "foo.*" takes plain "foo" but not "food", while "?"
  // needs exactly one character. The last row has many stars and no b to find: a matcher that
  // tried every split of the a's would run practically for ever, so the row checks the running
  // time too.
  const Case cases[] = {
      {"*.*", "README", true},
      {"*.*", ".bashrc", true},
      {"*.*", "a.b.c", true},
      {"*.*", "..", true},
      {"*.JPG", "cat.jpg", true},
      {"*.JPG", "Cat.Jpg", true},
      {"*.JPG", "cat.jpeg", false},
      {"*.JPG", "cat.jpg.bak", false},
      {"*.jpg", "jpg", false},
      {"?at.gif", "Cat.GIF", true},
      {"?at.gif", "at.gif", false},
      {"?at.gif", "Chat.gif", false},
      {"foo.*", "foo", true},
      {"foo.*", "FOO.TXT", true},
      {"foo.*", "food", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
      {"*", "", true},
      {"", "x", false},
      {"\xC3\x89*", "\xC3\xA9t\xC3\xA9", false}, // no case above ASCII
      {"*\xC3\xA9", "caf\xC3\xA9", true},
      {"*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    EXPECT_EQ(kernel::MatchesPattern(c.pattern, c.name), c.matches);
  }
}

class FindTest : public KernelTest {
protected:
  void SetUp() override {
    // The base must run first, because it makes drive c:, under which MakeDir and Write create
    // their entries.
    KernelTest::SetUp();
    MakeDir("sub");
    // The names mix upper case, lower case, a leading dot and bytes above ASCII, so that byte
    // order differs from alphabetical order.
    for (const char *name :
         {"sub/b.txt", "sub/B", "sub/a", "sub/\xC3\xA9t\xC3\xA9.JPG", "sub/Cat.JPG", "sub/.hidden"})
      Write(name, "12345");
    MakeDir("sub/dir");
  }
};

TEST_F(FindTest, DotEntriesFirstThenByteOrder) {
  // 0x37 lets in read-only 0x01, hidden 0x02, system 0x04, directory 0x10 and archive 0x20. In
  // byte order B (0x42) comes before a (0x61), and the name starting with 0xC3 comes last.
  EXPECT_EQ(Names(Search("sub\\*.*", 0x37)),
            (std::vector<std::string>{".", "..", ".hidden", "B", "Cat.JPG", "a", "b.txt", "dir",
                                      "\xC3\xA9t\xC3\xA9.JPG"}));
  // A root has no dot entries.
  Write("top.txt");
  EXPECT_EQ(Names(Search("c:\\*.*", 0x37)), (std::vector<std::string>{"sub", "top.txt"}));
  EXPECT_EQ(Names(Search("c:\\sub\\*.jpg", 0x37)),
            (std::vector<std::string>{"Cat.JPG", "\xC3\xA9t\xC3\xA9.JPG"}));
  // A native path serves as a pattern too. "?.*" takes one character before an optional extension,
  // so B, a and b.txt match, and mask 0 keeps the directories out.
  EXPECT_EQ(Names(Search((driveC + "/sub/?.*").c_str(), 0)),
            (std::vector<std::string>{"B", "a", "b.txt"}));
}

TEST_F(FindTest, TheSearchPatternIsRelativeToTheCurrentDirectory) {
  ASSERT_EQ(_chdir("SUB"), 0);
  EXPECT_EQ(Names(Search("*.txt", 0)), std::vector<std::string>{"b.txt"});
  // One step up from sub is the root of c:, which holds only sub and reports no dot entries. The
  // next search goes a second step up, which would leave the drive, and finds nothing.
  EXPECT_EQ(Names(Search("..\\*.*", 0x10)), std::vector<std::string>{"sub"});
  EXPECT_TRUE(Search("..\\..\\*.*", 0x37).empty());
  EXPECT_TRUE(Search("missing\\*.*", 0x37).empty());
  EXPECT_TRUE(Search("q:\\*.*", 0x37).empty());
}

TEST_F(FindTest, AttributesAndTheMask) {
  MakeDir("kinds");
  Write("kinds/plain", "x");
  Write("kinds/locked", "x");
  chmod(Host("kinds/locked").c_str(), 0444);
  Write("kinds/.dotfile", "x");
  MakeDir("kinds/folder");
  MakeDir("kinds/.dotdir");
  MakeFifo("kinds/fifo");
  // Links that resolve take the attributes of their target. The broken link and the one that
  // points to itself cannot be resolved and count as system entries, like the FIFO.
  Link("plain", "kinds/to-plain");
  Link("folder", "kinds/to-folder");
  Link("nowhere", "kinds/broken");
  Link("loop", "kinds/loop");
  ASSERT_EQ(_chdir("kinds"), 0);

  // The list is in the order a search reports. Attributes add up: .dotdir is hidden 0x02 plus
  // directory 0x10, and locked is archive 0x20 plus read-only 0x01, because its write bits are
  // gone.
  const std::vector<Found> all = {
      {".", 0x10},      {"..", 0x10},    {".dotdir", 0x12},   {".dotfile", 0x22},
      {"broken", 0x04}, {"fifo", 0x04},  {"folder", 0x10},    {"locked", 0x21},
      {"loop", 0x04},   {"plain", 0x20}, {"to-folder", 0x10}, {"to-plain", 0x20},
  };
  struct Case {
    const char *name;
    unsigned mask;
  };
  const Case cases[] = {{"plain files only", 0x00}, {"and directories", 0x10},
                        {"and hidden", 0x02},       {"and system", 0x04},
                        {"everything", 0x37},       {"read-only and archive do not select", 0x21}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Found> expected;
    // Only hidden, system and directory (together 0x16) can shut an entry out, when the mask lacks
    // that bit. With mask 0x10, .dotdir leaves 0x12 & 0x16 & ~0x10 = 0x02 and is dropped, while
    // folder leaves 0 and stays.
    for (const Found &f : all)
      if ((f.attrib & 0x16 & ~c.mask) == 0)
        expected.push_back(f);
    EXPECT_EQ(Search("*.*", c.mask), expected);
  }
}

TEST_F(FindTest, TimesDatesAndSizes) {
  Write("sub/old", "x");
  Write("sub/dated", "abc");
  std::string sparse = Host("sub/huge");
  int fd = open(sparse.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Three GiB is more than a signed 32-bit size can hold, and the sparse file takes hardly any
  // disk space. The cast comes before the shift because 3 << 30 overflows an int.
  ASSERT_EQ(ftruncate(fd, (off_t)3 << 30), 0);
  close(fd);

  tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 4; // May
  when.tm_mday = 6;
  when.tm_hour = 7;
  when.tm_min = 8;
  when.tm_sec = 11; // DOS keeps two-second steps
  // With -1 mktime works out daylight saving itself, so the local hour stays 7 in every time zone.
  when.tm_isdst = -1;
  timeval dated[2] = {{mktime(&when), 0}, {mktime(&when), 0}};
  ASSERT_EQ(utimes(Host("sub/dated").c_str(), dated), 0);
  timeval old[2] = {{86400 * 365, 0}, {86400 * 365, 0}}; // 1971
  ASSERT_EQ(utimes(Host("sub/old").c_str(), old), 0);

  struct Case {
    const char *name;
    unsigned time, date;
    int32_t size;
  };
  // Eleven seconds are stored as 11 / 2 = 5 steps. The file from 1971 lies before the first DOS
  // year and gets 1 January 1980 at midnight, and the huge size is capped at INT32_MAX. ~0u marks
  // rows whose times are not checked.
  const Case cases[] = {
      {"dated", (7 << 11) | (8 << 5) | 5, ((2024 - 1980) << 9) | (5 << 5) | 6, 3},
      {"old", 0, (1 << 5) | 1, 1},
      {"huge", ~0u, ~0u, INT32_MAX},
      {"dir", ~0u, ~0u, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    find_t record;
    ASSERT_EQ(_dos_findfirst((std::string("sub\\") + c.name).c_str(), 0x10, &record), 0u);
    EXPECT_EQ(record.size, c.size);
    if (c.time != ~0u) {
      EXPECT_EQ(record.wr_time, c.time);
      EXPECT_EQ(record.wr_date, c.date);
    }
  }
}

TEST_F(FindTest, NamesPassThroughUnchanged) {
  MakeDir("odd");
  // The long name is as long as common host file systems allow. The others hold bytes that are not
  // UTF-8, control characters, and the backslash and colon that DOS paths use as separators.
  const std::vector<std::string> names = {std::string(255, 'n'), "bad\xFF\xFE", "line\nbreak",
                                          "tab\there",           "a\\b",        "x:y"};
  for (const std::string &name : names)
    Write("odd/" + name, "x");
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  sorted.insert(sorted.begin(), {".", ".."});
  EXPECT_EQ(Names(Search("odd\\*.*", 0x37)), sorted);
  // Each reported name opens the file it came from.
  ASSERT_EQ(_chdir("odd"), 0);
  for (const std::string &name : names) {
    SCOPED_TRACE(name);
    // Read as DOS paths, "a\b" would be b in directory a and "x:y" a file on drive x:, yet both
    // must open the host file of that very name.
    HFILE f = _lopen(name.c_str(), OF_READ);
    EXPECT_NE(f, HFILE_ERROR);
    _lclose(f);
  }
}

TEST_F(FindTest, SearchStateBelongsToItsRecord) {
  find_t first, second;
  ASSERT_EQ(_dos_findfirst("sub\\*.txt", 0, &first), 0u);
  // The second search starts while the first is still open, and each must go on from its own
  // place.
  ASSERT_EQ(_dos_findfirst("sub\\*.jpg", 0, &second), 0u);
  EXPECT_STREQ(first.name, "b.txt");
  EXPECT_STREQ(second.name, "Cat.JPG");
  ASSERT_EQ(_dos_findnext(&second), 0u);
  EXPECT_STREQ(second.name, "\xC3\xA9t\xC3\xA9.JPG");
  EXPECT_NE(_dos_findnext(&first), 0u); // exhausted, and ended
  EXPECT_NE(_dos_findnext(&first), 0u);

  // A new search on the same record replaces the old one.
  ASSERT_EQ(_dos_findfirst("sub\\a", 0, &second), 0u);
  EXPECT_STREQ(second.name, "a");
  EXPECT_NE(_dos_findnext(&second), 0u);

  // A record that never saw a findfirst finds nothing.
  find_t fresh{};
  EXPECT_NE(_dos_findnext(&fresh), 0u);
  // A findfirst that fails must also leave the record ended, so that the findnext after it fails
  // too.
  EXPECT_NE(_dos_findfirst("sub\\*.none", 0x37, &fresh), 0u);
  EXPECT_NE(_dos_findnext(&fresh), 0u);
}

TEST_F(FindTest, AnUnreadableDirectoryFindsNothing) {
  chmod(Host("sub").c_str(), 0);
  EXPECT_TRUE(AsPlainUser([] { return Search("sub\\*.*", 0x37).empty(); }));
  // The second search shows that the mode alone hid the entries, and TearDown needs the access
  // back to remove the tree.
  chmod(Host("sub").c_str(), 0755);
  EXPECT_TRUE(AsPlainUser([] { return !Search("sub\\*.*", 0x37).empty(); }));
}

} // namespace
