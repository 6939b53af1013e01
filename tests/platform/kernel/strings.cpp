// Texts: comparison, bounded copies and formatting, lower case, splitpath.
#include "win16.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Runs the text calls of win16.h over tables of inputs and expected results. Comparisons pass
// through Sign, which reduces a result to -1, 0 or 1, so the tests fix its direction and not its
// size. The bounded calls write into buffers filled with '#', where a byte that is no longer '#'
// past the limit betrays an overrun.
int Sign(int x) {
  return (x > 0) - (x < 0);
}

TEST(StringTest, ComparisonIsByteOrderOrAsciiCaseFolded) {
  struct Case {
    const char *a, *b;
    int exact, folded;
  };
  // Bytes compare as unsigned, so \xE9 (233) sorts after z (122). Folding goes to lower case: _
  // (95) stays below a (97), but would sort above A (65). The two-byte pairs differ only in case
  // as UTF-8 letters and still compare unequal, since only ASCII folds.
  const Case cases[] = {
      {"GIF87a", "GIF87a", 0, 0},
      {"GIF87a", "GIF89a", -1, -1},
      {"a", "B", 1, -1},
      {"ABC", "abc", -1, 0},
      {"\xE9", "z", 1, 1},
      {"_", "a", -1, -1},
      {"\xC3\x89", "\xC3\xA9", -1, -1},
      {"", "x", -1, -1},
      {"abc", "ab", 1, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(Sign(lstrcmp(c.a, c.b)), c.exact);
    EXPECT_EQ(Sign(lstrcmpi(c.a, c.b)), c.folded);
    EXPECT_EQ(Sign(lstrcmp(c.b, c.a)), -c.exact);
  }
}

TEST(StringTest, BoundedCopyAndFormat) {
  struct Case {
    const char *name;
    int size;
    const char *copied;
  };
  // The size counts the terminator: the six letters need 7, and a size of 6 leaves room for five.
  // Sizes must stay below 24, as buffer[size] is read afterwards.
  const Case cases[] = {{"larger", 20, "abcdef"},
                        {"exact", 7, "abcdef"},
                        {"one short", 6, "abcde"},
                        {"one byte", 1, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[24];
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(lstrcpyn(buffer, "abcdef", c.size), buffer);
    EXPECT_STREQ(buffer, c.copied);
    EXPECT_EQ(buffer[c.size], '#');

    memset(buffer, '#', sizeof buffer);
    // The result is the length of the full text, 6, even when the copy is cut: at size 6 the
    // buffer holds "abcd4".
    EXPECT_EQ(wsnprintf(buffer, c.size, "%s%u", "abcd", 42u), 6);
    EXPECT_EQ(std::string(buffer), std::string("abcd42").substr(0, c.size - 1));
    EXPECT_EQ(buffer[c.size], '#');
  }
  char untouched[4] = "xyz";
  // With size 0 nothing is written, not even a terminator.
  lstrcpyn(untouched, "abc", 0);
  EXPECT_STREQ(untouched, "xyz");
  // A null buffer of size 0 only measures: 2 + 1 + 4 characters.
  EXPECT_EQ(wsnprintf(nullptr, 0, "%s\\%s", "c:", "name"), 7);
  EXPECT_EQ(lstrlen("four"), 4);
  EXPECT_EQ(lstrlen(nullptr), 0);
  char joined[16] = "c:\\";
  EXPECT_STREQ(lstrcat(joined, "pics"), "c:\\pics");
  EXPECT_STREQ(lstrcpy(joined, "new"), "new");
}

TEST(StringTest, LowerCaseChangesAsciiLettersOnly) {
  char text[] = "C:\\PICS\\Caf\xC3\x89 [1].GIF";
  EXPECT_EQ(_strlwr(text), text);
  EXPECT_STREQ(text, "c:\\pics\\caf\xC3\x89 [1].gif");
  // The characters @ [ ` { are the direct neighbours of the two letter ranges, so a range that is
  // off by one shows up.
  char other[] = "AZ@[`{\xC0";
  EXPECT_STREQ(AnsiLower(other), "az@[`{\xC0");
}

TEST(StringTest, SplitPath) {
  struct Case {
    const char *path, *drive, *dir, *fname, *ext;
  };
  // The four parts joined give the path back. The extension starts at the last dot of the name, so
  // .bashrc is all extension, but ".." counts as a name and a dot in a folder is ignored. A drive
  // needs a letter, so "1:x" has none.
  const Case cases[] = {
      {"c:\\dir\\sub\\name.ext", "c:", "\\dir\\sub\\", "name", ".ext"},
      {"H:pics/cat.gif", "H:", "pics/", "cat", ".gif"},
      {"name", "", "", "name", ""},
      {"archive.tar.gz", "", "", "archive.tar", ".gz"},
      {".bashrc", "", "", "", ".bashrc"},
      {"dir.d\\noext", "", "dir.d\\", "noext", ""},
      {"c:\\", "c:", "\\", "", ""},
      {"..", "", "", "..", ""},
      {"sub/..", "", "sub/", "..", ""},
      {"/native/path/file.JPG", "", "/native/path/", "file", ".JPG"},
      {"1:x", "", "", "1:x", ""},
      {"", "", "", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.path, drive, dir, fname, ext);
    EXPECT_STREQ(drive, c.drive);
    EXPECT_STREQ(dir, c.dir);
    EXPECT_STREQ(fname, c.fname);
    EXPECT_STREQ(ext, c.ext);
  }
  char fname[_MAX_FNAME];
  // Parts that are not wanted may be null.
  _splitpath("x:\\only\\the.name", nullptr, nullptr, fname, nullptr);
  EXPECT_STREQ(fname, "the");
}

TEST(StringTest, SplitPathStaysInsideItsBuffers) {
  std::string longName(600, 'n');
  std::string path = "c:\\" + longName + "." + std::string(400, 'e');
  struct Parts {
    // One byte more than each limit, so that the '#' at index _MAX_FNAME or _MAX_EXT survives only
    // if the call stops in time.
    char drive[_MAX_DRIVE + 1], dir[_MAX_DIR + 1], fname[_MAX_FNAME + 1], ext[_MAX_EXT + 1];
  } parts;
  memset(&parts, '#', sizeof parts);
  _splitpath(path.c_str(), parts.drive, parts.dir, parts.fname, parts.ext);
  EXPECT_EQ(std::string(parts.fname), std::string(_MAX_FNAME - 1, 'n'));
  EXPECT_EQ(parts.fname[_MAX_FNAME], '#');
  EXPECT_EQ(strlen(parts.ext), (size_t)_MAX_EXT - 1);
  EXPECT_EQ(parts.ext[_MAX_EXT], '#');
}

} // namespace
