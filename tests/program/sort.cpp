// The five orders and the grouping, against hand-worked tables and against
// the exchange sort done literally, entry by entry.
#include "program_test.h"

#include <cstring>
#include <functional>
#include <strings.h>

namespace {

struct Item {
  const char *name;
  int16_t kind = Other;
  int32_t size = 0;
  uint16_t date = 0;
  uint16_t time = 0;
};

struct SortCase {
  const char *name;
  uint16_t mode;
  std::vector<Item> items;
  std::vector<std::string> expected;
};

class SortTest : public ProgramTest {
protected:
  void SetUp() override {
    ProgramTest::SetUp();
    UseEntryTable();
    MainClient = RECT{0, 0, 600, 300};
  }

  void Fill(const std::vector<Item> &items) {
    EntryCount = 0;
    for (const Item &item : items) {
      FileEntry &entry = AddEntry(item.name, item.kind, item.size);
      entry.writeDate = item.date;
      entry.writeTime = item.time;
    }
  }
};

TEST_F(SortTest, OrdersOfEachMode) {
  const SortCase cases[] = {
      {"by size, largest first",
       2,
       {{"A", Other, 10}, {"B", Other, 300}, {"C", Other, 20}},
       {"B", "C", "A"}},
      {"by extension, then name",
       1,
       {{"M.GIF", Other}, {"A.JPG", Other}, {"P.GIF", Other}},
       {"M.GIF", "P.GIF", "A.JPG"}},
      {"by extension without regard to case, then name",
       1,
       {{"a.jpg", Other}, {"B.JPG", Other}, {"c.gif", Other}, {"D.GIF", Other}},
       {"c.gif", "D.GIF", "a.jpg", "B.JPG"}},
      {"by name without regard to case",
       0,
       {{"a.jpg", Other}, {"B.JPG", Other}, {"c.gif", Other}, {"D.GIF", Other}},
       {"a.jpg", "B.JPG", "c.gif", "D.GIF"}},
      {"names equal but for case: capitals first, as their bytes go",
       0,
       {{"b.txt", Other}, {"a.JPG", Other}, {"A.jpg", Other}, {"a.jpg", Other}, {"A.JPG", Other}},
       {"A.JPG", "A.jpg", "a.JPG", "a.jpg", "b.txt"}},
      {"by kind, then name without regard to case",
       4,
       {{"zebra.gif", Gif}, {"Apple.gif", Gif}, {"mango.gif", Gif}},
       {"Apple.gif", "mango.gif", "zebra.gif"}},
      {"punctuation and digits keep their byte order",
       0,
       {{"IMG_2.jpg", Other}, {"img-1.jpg", Other}, {"Img 3.jpg", Other}},
       {"Img 3.jpg", "img-1.jpg", "IMG_2.jpg"}},
      {"by name in a root: directories first",
       0,
       {{"zeta.txt", Other}, {"Beta", Directory}, {"alpha.txt", Other}, {"Alpha", Directory}},
       {"Alpha", "Beta", "alpha.txt", "zeta.txt"}},
      {"parent first whatever the mode",
       2,
       {{"big", Other, 999}, {"..", Parent}, {"dir", Directory}},
       {"..", "dir", "big"}},
      {"by date, newest first; same date, later time first",
       3,
       {{"old", Other, 0, 0x2000, 100},
        {"early", Other, 0, 0x3000, 100},
        {"late", Other, 0, 0x3000, 200}},
       {"late", "early", "old"}},
      {"by kind, highest first, then name",
       4,
       {{"z.bmp", Bmp}, {"b.txt", Other}, {"a.gif", Gif}, {"c.bmp", Bmp}, {"a.txt", Other}},
       {"c.bmp", "z.bmp", "a.gif", "a.txt", "b.txt"}},
      {"directories sort by name in mode 4",
       4,
       {{"d2", Directory}, {"f", Jpeg}, {"d1", Directory}},
       {"d1", "d2", "f"}},
      // Worked through pass by pass: the grouping alone is not stable.
      {"unknown mode: only the grouping pass",
       7,
       {{"f1", Other}, {"d1", Directory}, {"..", Parent}, {"f2", Other}, {"d2", Directory}},
       {"..", "d1", "d2", "f2", "f1"}},
      {"already sorted stays",
       0,
       {{"..", Parent}, {"a", Directory}, {"b", Directory}, {"c.txt", Other}, {"d.txt", Other}},
       {"..", "a", "b", "c.txt", "d.txt"}},
      {"empty list", 0, {}, {}},
      {"one entry", 3, {{"only", Other}}, {"only"}},
  };
  for (const SortCase &c : cases) {
    SCOPED_TRACE(c.name);
    Fill(c.items);
    SortEntries(c.mode);
    EXPECT_EQ(Names(), c.expected);
  }
}

TEST_F(SortTest, SortingLaysTheEntriesOut) {
  Fill({{"b", Other}, {"a", Other}});
  SortEntries(0);
  EXPECT_EQ(EntryTable[0].cellX, 300);
  EXPECT_EQ(EntryTable[0].cellY, 0);
  EXPECT_EQ(EntryTable[1].cellX, 300);
  EXPECT_EQ(EntryTable[1].cellY, 14);
}

TEST_F(SortTest, EntriesMoveWhole) {
  Fill({{"b.gif", Gif, 7, 3, 4}, {"a.bmp", Bmp, 9, 5, 6}});
  SortEntries(0);
  const FileEntry &a = EntryTable[0];
  EXPECT_STREQ(a.name, "a.bmp");
  EXPECT_STREQ(a.extension, ".bmp");
  EXPECT_EQ(a.kind, Bmp);
  EXPECT_EQ(a.size, 9);
  EXPECT_EQ(a.writeDate, 5);
  EXPECT_EQ(a.writeTime, 6);
}

// The exchange sort as written, the oracle of SortEntries: one pass per
// rule, swapping whole entries whenever it says so.
typedef bool (*SortRule)(const FileEntry &i, const FileEntry &j); // true: j goes before i
void LiteralExchangeSort(std::vector<FileEntry> &entries, SortRule rule) {
  for (size_t i = 0; i + 1 < entries.size(); ++i)
    for (size_t j = i + 1; j < entries.size(); ++j)
      if (rule(entries[i], entries[j]))
        std::swap(entries[i], entries[j]);
}

bool ByGroup(const FileEntry &i, const FileEntry &j) {
  return j.group > i.group;
}
bool BySize(const FileEntry &i, const FileEntry &j) {
  return i.group == j.group && j.size > i.size;
}
bool ByDate(const FileEntry &i, const FileEntry &j) {
  return i.group == j.group && j.writeDate > i.writeDate;
}
bool ByTime(const FileEntry &i, const FileEntry &j) {
  return i.group == j.group && j.writeDate == i.writeDate && j.writeTime > i.writeTime;
}
// Without regard to case; texts equal but for case by their bytes.
int CompareLiterally(const char *a, const char *b) {
  int caseFree = strcasecmp(a, b);
  return caseFree != 0 ? caseFree : strcmp(a, b);
}
bool ByName(const FileEntry &i, const FileEntry &j) {
  return i.group == j.group && CompareLiterally(j.name, i.name) < 0;
}
bool ByExtension(const FileEntry &i, const FileEntry &j) {
  return i.group == j.group && CompareLiterally(j.extension, i.extension) < 0;
}
bool BySameExtensionName(const FileEntry &i, const FileEntry &j) {
  return i.group == j.group && strcasecmp(j.extension, i.extension) == 0 &&
         CompareLiterally(j.name, i.name) < 0;
}
bool ByKind(const FileEntry &i, const FileEntry &j) {
  return i.group == j.group && j.kind > i.kind;
}
bool BySameKindName(const FileEntry &i, const FileEntry &j) {
  return i.group == j.group && j.kind == i.kind && CompareLiterally(j.name, i.name) < 0;
}

// Many ties and a reversed start: the order of the ties is exactly that of
// the literal passes. Names repeat, some differing only in case, and so do
// extensions, kinds, sizes, dates, times.
TEST_F(SortTest, SameResultAsTheLiteralPasses) {
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  const char *const extensions[] = {".gif", ".GIF", ".txt", "", ".jpg"};
  const int16_t kinds[] = {Directory, Other, Gif, Jpeg, Bmp};
  std::vector<Item> items;
  std::vector<std::string> names;
  for (int i = 0; i < 400; ++i)
    names.push_back((i % 3 ? "n" : "N") + std::to_string((400 - i) % 40) + extensions[next() % 5]);
  for (int i = 0; i < 400; ++i) {
    int16_t kind = kinds[next() % 5];
    items.push_back({names[i].c_str(), kind, (int32_t)(next() % 7), (uint16_t)(next() % 3),
                     (uint16_t)(next() % 4)});
  }
  const struct {
    uint16_t mode;
    std::vector<SortRule> passes;
  } modes[] = {{0, {ByGroup, ByName}},
               {1, {ByGroup, ByExtension, BySameExtensionName}},
               {2, {ByGroup, BySize}},
               {3, {ByGroup, ByDate, ByTime}},
               {4, {ByGroup, ByKind, BySameKindName}},
               {9, {ByGroup}}};
  for (const auto &m : modes) {
    SCOPED_TRACE(m.mode);
    Fill(items);
    std::vector<FileEntry> literal(EntryTable, EntryTable + EntryCount);
    for (SortRule pass : m.passes)
      LiteralExchangeSort(literal, pass);
    SortEntries(m.mode);
    // Entries of the same name differ in the rest.
    auto whole = [](const FileEntry &e) {
      return std::string(e.name) + " " + std::to_string(e.kind) + " " + std::to_string(e.size) +
             " " + std::to_string(e.writeDate) + " " + std::to_string(e.writeTime);
    };
    for (int i = 0; i < EntryCount; ++i)
      ASSERT_EQ(whole(EntryTable[i]), whole(literal[i])) << "position " << i;
  }
}

// Whole tables, against the literal passes. Sizes and dates rising as the
// names do (a camera's folder), so that "largest" and "newest first"
// reverse the table, every size and date shared by a few entries: a long
// run of steps exchanges in every block of places. And a table already in
// order but for its largest entry, far down: one step finds one exchange,
// whichever place of a block it falls on.
TEST_F(SortTest, WholeTablesAsTheLiteralPasses) {
  struct Case {
    const char *name;
    std::function<int32_t(int)> size;
    std::function<uint16_t(int)> date;
  } cases[] = {
      {"reversed, with ties", [](int i) { return i / 3; }, [](int i) { return i / 5; }},
      {"in order but the largest", [](int i) { return i == 700 ? 100000 : ExactSortEntries - i; },
       [](int i) { return i == 700 ? 60000 : ExactSortEntries - i; }},
  };
  std::vector<std::string> names;
  for (int i = 0; i < ExactSortEntries; ++i)
    names.push_back("IMG_" + std::to_string(10000 + i) + ".JPG");
  for (const Case &c : cases) {
    std::vector<Item> items;
    for (int i = 0; i < ExactSortEntries; ++i)
      items.push_back({names[i].c_str(), i % 97 == 0 ? Directory : Jpeg, c.size(i), c.date(i),
                       (uint16_t)(i % 7)});
    const struct {
      uint16_t mode;
      std::vector<SortRule> passes;
    } modes[] = {{2, {ByGroup, BySize}}, {3, {ByGroup, ByDate, ByTime}}};
    for (const auto &m : modes) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(m.mode));
      Fill(items);
      ASSERT_EQ(EntryCount, ExactSortEntries);
      std::vector<FileEntry> literal(EntryTable, EntryTable + EntryCount);
      for (SortRule pass : m.passes)
        LiteralExchangeSort(literal, pass);
      SortEntries(m.mode);
      for (int i = 0; i < EntryCount; ++i)
        ASSERT_STREQ(EntryTable[i].name, literal[i].name) << "position " << i;
    }
  }
}

// Over the period's 1251 entries: the same keys, ties broken by name (in
// the order of texts: case aside, then the bytes). Names are unique, as in
// a folder; sizes, dates, kinds and extensions (some in capitals) repeat.
TEST_F(SortTest, LongListsSortByTheSameKeysWithTiesByName) {
  uint32_t seed = 777;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  const char *const extensions[] = {".gif", ".GIF", ".txt", "", ".jpg", ".Jpg"};
  const int16_t kinds[] = {Directory, Other, Gif, Jpeg, Bmp};
  constexpr int Count = 3000;
  std::vector<std::string> names;
  for (int i = 0; i < Count; ++i)
    names.push_back((next() % 2 ? "Pic" : "pic") + std::to_string(next() % 50) + "_" +
                    std::to_string(i) + extensions[next() % 6]);
  std::vector<Item> items;
  for (int i = 0; i < Count; ++i)
    items.push_back({names[i].c_str(), kinds[next() % 5], (int32_t)(next() % 9),
                     (uint16_t)(next() % 4), (uint16_t)(next() % 3)});
  items[0].kind = Parent;
  auto tieByName = [](const FileEntry &a, const FileEntry &b) {
    return CompareLiterally(a.name, b.name) < 0;
  };
  using Before = std::function<bool(const FileEntry &, const FileEntry &)>;
  const struct {
    uint16_t mode;
    Before before; // within a group, before the tie by name
    Before same;
  } modes[] = {
      {0, [](auto &, auto &) { return false; }, [](auto &, auto &) { return true; }},
      {1, [](auto &a, auto &b) { return strcasecmp(a.extension, b.extension) < 0; },
       [](auto &a, auto &b) { return strcasecmp(a.extension, b.extension) == 0; }},
      {2, [](auto &a, auto &b) { return a.size > b.size; },
       [](auto &a, auto &b) { return a.size == b.size; }},
      {3,
       [](auto &a, auto &b) {
         return a.writeDate != b.writeDate ? a.writeDate > b.writeDate : a.writeTime > b.writeTime;
       },
       [](auto &a, auto &b) { return a.writeDate == b.writeDate && a.writeTime == b.writeTime; }},
      {4, [](auto &a, auto &b) { return a.kind > b.kind; },
       [](auto &a, auto &b) { return a.kind == b.kind; }},
      {9, [](auto &, auto &) { return false; }, [](auto &, auto &) { return true; }},
  };
  for (const auto &m : modes) {
    SCOPED_TRACE(m.mode);
    Fill(items);
    ASSERT_EQ(EntryCount, Count);
    std::vector<FileEntry> expected(EntryTable, EntryTable + EntryCount);
    std::sort(expected.begin(), expected.end(), [&](const FileEntry &a, const FileEntry &b) {
      if (a.group != b.group)
        return a.group > b.group;
      if (!m.same(a, b))
        return m.before(a, b);
      return tieByName(a, b);
    });
    SortEntries(m.mode);
    for (int i = 0; i < EntryCount; ++i)
      ASSERT_STREQ(EntryTable[i].name, expected[i].name) << "position " << i;
  }
}

} // namespace
