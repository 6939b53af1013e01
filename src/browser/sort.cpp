// The five orders of the list. A list of up to ExactSortEntries is sorted
// as the period sorted it: every pass is the same exchange sort with
// another rule, and the result, ties included, is exactly what swapping the
// entries pass after pass gives. The swaps are made on a table of indices
// and the entries are moved into their new places once per pass: an entry
// is hundreds of bytes, and a list in reverse order would otherwise copy
// each of them hundreds of times.
//
// The passes of SortEntries do not read the entries in their inner loop: a
// pass over 1251 entries asks its rule 780,000 times, and the entries' whole
// megabyte does not stay in the cache. Every rule of the five orders says
// "j goes before i" exactly when both entries lie in the same part (their
// group; or their group and extension, date or kind) and j has the smaller
// key. So each entry gets its part and key first, names and extensions as
// their ranks in the order of texts, and the exchange sort compares those.
// An entry is only ever exchanged with entries of its own part, so the
// places each part holds stay its own through a pass: the exchange sort
// runs on each part by itself, its keys (ranked once more, to 16 bits) side
// by side, where the step that looks for a smaller key looks at eight at a
// time.
//
// A longer list is sorted once, by the same keys with ties broken by name,
// in O(n log n): passes of n² steps over 100,000 entries would take
// minutes. Its names are compared through a copy of them in lower case,
// so that most comparisons are one memcmp.
//
// The case of letters does not decide the order: texts compare without
// regard to case, and only texts equal but for case are then ordered by
// their bytes, so that the order stays total. "The same extension" of the
// second pass of mode 1 means the same but for case, so ".gif" and ".GIF"
// files are one run, ordered by name.
#include "browser/browser.h"

#include "settings/settings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

int16_t SortOrder[ExactSortEntries];

struct SortKey {
  int32_t part; // only entries of the same part are compared
  int32_t key;  // the smaller goes first
};
SortKey Keys[ExactSortEntries];
int16_t PartRank[ExactSortEntries]; // by place in the pass
int16_t KeyRank[ExactSortEntries];
int16_t RankedOrder[ExactSortEntries];
// The places of the pass grouped by part, each part's in order, and beside
// them the key and the entry (its place when the pass began) each holds.
int16_t PartPlaces[ExactSortEntries];
int16_t RunKeys[ExactSortEntries];
int16_t RunEntries[ExactSortEntries];
int16_t PartStarts[ExactSortEntries + 1];
int16_t NameRank[ExactSortEntries]; // by place in EntryTable
int16_t ExtensionRank[ExactSortEntries];
int16_t ExtensionCaseFreeRank[ExactSortEntries]; // equal for extensions equal but for case
int16_t RankOrder[ExactSortEntries];

// The rule each pass stands for, "j goes before i", is given beside its key.
enum class Pass {
  HigherGroup,           // j.group > i.group
  NameLess,              // same group, j.name < i.name
  ExtensionLess,         // same group, j.extension < i.extension
  SameExtensionNameLess, // same group and extension but for case, j.name < i.name
  Larger,                // same group, j.size > i.size
  NewerDate,             // same group, j.writeDate > i.writeDate
  SameDateLaterTime,     // same group and date, j.writeTime > i.writeTime
  HigherKind,            // same group, j.kind > i.kind
  SameKindNameLess,      // same group and kind, j.name < i.name
};

int16_t SortedCount() {
  return (int16_t)std::clamp<int32_t>(EntryCount, 0, ExactSortEntries);
}

// Moves the entries into the order of SortOrder, following each cycle of
// the permutation with one entry-sized temporary.
void ApplySortOrder(int16_t count) {
  FileEntry held;
  for (int16_t start = 0; start < count; ++start) {
    if (SortOrder[start] == start)
      continue;
    held = EntryTable[start];
    int16_t place = start;
    while (SortOrder[place] != start) {
      int16_t from = SortOrder[place];
      EntryTable[place] = EntryTable[from];
      SortOrder[place] = place;
      place = from;
    }
    EntryTable[place] = held;
    SortOrder[place] = place;
  }
}

const char *NameOf(const FileEntry &entry) {
  return entry.name;
}

const char *ExtensionOf(const FileEntry &entry) {
  return entry.extension;
}

typedef int (*TextCompare)(LPCSTR a, LPCSTR b);

int CompareTexts(LPCSTR a, LPCSTR b) {
  int caseFree = lstrcmpi(a, b);
  return caseFree != 0 ? caseFree : lstrcmp(a, b);
}

// The rank of every entry's text in the order of compare; texts that
// compare equal share one.
void RankTexts(const char *(*text)(const FileEntry &), TextCompare compare, int16_t *rank) {
  int16_t count = SortedCount();
  for (int16_t k = 0; k < count; ++k)
    RankOrder[k] = k;
  std::sort(RankOrder, RankOrder + count, [text, compare](int16_t a, int16_t b) {
    return compare(text(EntryTable[a]), text(EntryTable[b])) < 0;
  });
  int16_t next = 0;
  for (int16_t k = 0; k < count; ++k) {
    if (k > 0 && compare(text(EntryTable[RankOrder[k - 1]]), text(EntryTable[RankOrder[k]])) != 0)
      ++next;
    rank[RankOrder[k]] = next;
  }
}

// A part of the group and one more 16-bit value: equal exactly when both are.
int32_t GroupAnd(int16_t group, uint16_t value) {
  return (int32_t)((int64_t)group * 0x10000 + value);
}

// Larger, newer and higher first: the complement turns the order round
// without the overflow of a negation.
int32_t Descending(int32_t value) {
  return ~value;
}

SortKey KeyOf(Pass pass, int16_t k) {
  const FileEntry &e = EntryTable[k];
  switch (pass) {
  case Pass::HigherGroup:
    return {0, Descending(e.group)};
  case Pass::NameLess:
    return {e.group, NameRank[k]};
  case Pass::ExtensionLess:
    return {e.group, ExtensionRank[k]};
  case Pass::SameExtensionNameLess:
    return {GroupAnd(e.group, (uint16_t)ExtensionCaseFreeRank[k]), NameRank[k]};
  case Pass::Larger:
    return {e.group, Descending(e.size)};
  case Pass::NewerDate:
    return {e.group, Descending(e.writeDate)};
  case Pass::SameDateLaterTime:
    return {GroupAnd(e.group, e.writeDate), Descending(e.writeTime)};
  case Pass::HigherKind:
    return {e.group, Descending(e.kind)};
  case Pass::SameKindNameLess:
    return {GroupAnd(e.group, (uint16_t)e.kind), NameRank[k]};
  }
  return {0, 0};
}

// The rank of every key's field among the values that field takes; equal
// values share one.
template <typename Field> int16_t RankField(int16_t count, Field field, int16_t *rank) {
  for (int16_t k = 0; k < count; ++k)
    RankedOrder[k] = k;
  std::sort(RankedOrder, RankedOrder + count,
            [field](int16_t a, int16_t b) { return field(Keys[a]) < field(Keys[b]); });
  int16_t next = 0;
  for (int16_t k = 0; k < count; ++k) {
    if (k > 0 && field(Keys[RankedOrder[k - 1]]) != field(Keys[RankedOrder[k]]))
      ++next;
    rank[RankedOrder[k]] = next;
  }
  return count > 0 ? next + 1 : 0;
}

// The places of every part in order, by a count of each part's places.
void GroupPlacesByPart(int16_t count, int16_t parts) {
  if (parts <= 0)
    return;
  std::fill(PartStarts, PartStarts + parts + 1, 0);
  for (int16_t k = 0; k < count; ++k)
    ++PartStarts[PartRank[k] + 1];
  for (int16_t p = 0; p < parts; ++p)
    PartStarts[p + 1] += PartStarts[p];
  int16_t *fill = RankedOrder; // free again: the next free slot of each part
  std::copy(PartStarts, PartStarts + parts, fill);
  for (int16_t k = 0; k < count; ++k) {
    int16_t at = fill[PartRank[k]]++;
    PartPlaces[at] = k;
    RunKeys[at] = KeyRank[k];
    RunEntries[at] = k;
  }
}

// Whether any of the block's keys is below the one in hand, eight keys to
// a vector (as every x86-64 processor has them).
typedef int16_t EightKeys __attribute__((vector_size(16)));
constexpr int BlockKeys = 16;

bool AnyBelow(const int16_t *keys, int16_t hand) {
  EightKeys low, high;
  memcpy(&low, keys, sizeof low);
  memcpy(&high, keys + 8, sizeof high);
  EightKeys below = (EightKeys)(low < hand) | (EightKeys)(high < hand);
  uint64_t halves[2];
  memcpy(halves, &below, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

// The exchange sort of one part's run of keys and entries, as a hand that
// holds i's walks the places after it: wherever a key is below the one in
// hand, the two change places, and the hand's is i's at the end. The
// exchanges are made without a branch, since where they fall follows no
// pattern a processor could guess; blocks without one are passed by whole.
bool SortRun(int16_t *keys, int16_t *entries, int count) {
  bool moved = false;
  for (int i = 0; i + 1 < count; ++i) {
    int16_t hand = keys[i], handEntry = entries[i];
    for (int j = i + 1; j < count;) {
      if (j + BlockKeys <= count && !AnyBelow(keys + j, hand)) {
        j += BlockKeys;
        continue;
      }
      for (int end = std::min(count, j + BlockKeys); j < end; ++j) {
        int16_t key = keys[j], entry = entries[j];
        // All ones where j's key is below the hand's, so the two change;
        // written as masks, as compilers turn a choice back into a branch.
        int16_t change = (int16_t) - (key < hand);
        int16_t keyFlip = (int16_t)((key ^ hand) & change);
        int16_t entryFlip = (int16_t)((entry ^ handEntry) & change);
        keys[j] = (int16_t)(key ^ keyFlip);
        entries[j] = (int16_t)(entry ^ entryFlip);
        hand = (int16_t)(hand ^ keyFlip);
        handEntry = (int16_t)(handEntry ^ entryFlip);
        moved |= change != 0;
      }
    }
    keys[i] = hand;
    entries[i] = handEntry;
  }
  return moved;
}

// The exchange sort, on the keys of one pass: each part's run is sorted by
// itself, as only entries of one part are compared. The ranks are taken
// afresh, as the pass before may have moved the entries.
void SortPass(Pass pass) {
  int16_t count = SortedCount();
  if (pass == Pass::NameLess || pass == Pass::SameExtensionNameLess ||
      pass == Pass::SameKindNameLess)
    RankTexts(NameOf, CompareTexts, NameRank);
  if (pass == Pass::ExtensionLess)
    RankTexts(ExtensionOf, CompareTexts, ExtensionRank);
  if (pass == Pass::SameExtensionNameLess)
    RankTexts(ExtensionOf, lstrcmpi, ExtensionCaseFreeRank);
  for (int16_t k = 0; k < count; ++k)
    Keys[k] = KeyOf(pass, k);
  int16_t parts = RankField(
      count, [](const SortKey &k) { return k.part; }, PartRank);
  RankField(
      count, [](const SortKey &k) { return k.key; }, KeyRank);
  GroupPlacesByPart(count, parts);
  bool moved = false;
  for (int16_t p = 0; p < parts; ++p)
    moved |= SortRun(RunKeys + PartStarts[p], RunEntries + PartStarts[p],
                     PartStarts[p + 1] - PartStarts[p]);
  for (int16_t at = 0; at < count; ++at)
    SortOrder[PartPlaces[at]] = RunEntries[at];
  if (moved)
    ApplySortOrder(count);
}

// The key of a long list's entry: its group and the number that orders it
// within the group (larger, newer or higher first), then its texts.
struct LongKey {
  int64_t number;
  uint32_t folded; // where its name in lower case starts in FoldedNames
  uint32_t length;
  uint32_t extension; // where the extension starts in that copy
};
std::vector<LongKey> LongKeys;
std::vector<char> FoldedNames;
std::vector<int32_t> LongOrder;

constexpr int64_t GroupStep = int64_t(1) << 40;

// Within its group: 0 for the orders by text alone.
int64_t NumberWithinGroup(uint16_t mode, const FileEntry &e) {
  switch (mode) {
  case 2:
    return (int64_t)INT32_MAX - e.size; // larger first
  case 3:
    return 0xFFFFFFFFLL - ((int64_t)e.writeDate << 16 | e.writeTime); // newer first
  case 4:
    return 0x7FFF - e.kind; // higher first
  default:
    return 0;
  }
}

void MakeLongKeys(uint16_t mode) {
  LongKeys.resize((size_t)EntryCount);
  FoldedNames.clear();
  for (int32_t k = 0; k < EntryCount; ++k) {
    const FileEntry &e = EntryTable[k];
    LongKey &key = LongKeys[(size_t)k];
    key.number = (2 - e.group) * GroupStep + NumberWithinGroup(mode, e);
    key.folded = (uint32_t)FoldedNames.size();
    key.length = (uint32_t)strlen(e.name);
    key.extension = key.folded + (uint32_t)(e.extension - e.name);
    FoldedNames.insert(FoldedNames.end(), e.name, e.name + key.length);
  }
  for (char &c : FoldedNames)
    c = c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// The texts compare as lstrcmpi does: byte by byte in lower case, a text
// that is the start of another first.
int CompareFolded(uint32_t a, uint32_t aLength, uint32_t b, uint32_t bLength) {
  int c = memcmp(&FoldedNames[a], &FoldedNames[b], std::min(aLength, bLength));
  if (c != 0)
    return c;
  return aLength < bLength ? -1 : aLength > bLength ? 1 : 0;
}

bool LongKeyBefore(uint16_t mode, int32_t a, int32_t b) {
  const LongKey &x = LongKeys[(size_t)a], &y = LongKeys[(size_t)b];
  if (x.number != y.number)
    return x.number < y.number;
  if (mode == 1) {
    int c = CompareFolded(x.extension, x.folded + x.length - x.extension, y.extension,
                          y.folded + y.length - y.extension);
    if (c != 0)
      return c < 0;
  }
  int c = CompareFolded(x.folded, x.length, y.folded, y.length);
  if (c != 0)
    return c < 0;
  return strcmp(EntryTable[a].name, EntryTable[b].name) < 0;
}

// Moves the entries into LongOrder's order, following each cycle of the
// permutation with one entry-sized temporary.
void ApplyLongOrder() {
  for (int32_t start = 0; start < EntryCount; ++start) {
    if (LongOrder[(size_t)start] == start)
      continue;
    FileEntry held = EntryTable[start];
    int32_t place = start;
    while (LongOrder[(size_t)place] != start) {
      int32_t from = LongOrder[(size_t)place];
      EntryTable[place] = EntryTable[from];
      LongOrder[(size_t)place] = place;
      place = from;
    }
    EntryTable[place] = held;
    LongOrder[(size_t)place] = place;
  }
}

void SortLongList(uint16_t mode) {
  MakeLongKeys(mode);
  LongOrder.resize((size_t)EntryCount);
  for (int32_t k = 0; k < EntryCount; ++k)
    LongOrder[(size_t)k] = k;
  std::sort(LongOrder.begin(), LongOrder.end(),
            [mode](int32_t a, int32_t b) { return LongKeyBefore(mode, a, b); });
  ApplyLongOrder();
}

} // namespace

void SortEntries(uint16_t mode) {
  if (EntryTable && EntryCount > ExactSortEntries) {
    SortLongList(mode);
  } else if (EntryTable) {
    SortPass(Pass::HigherGroup);
    switch (mode) {
    case 0:
      SortPass(Pass::NameLess);
      break;
    case 1:
      SortPass(Pass::ExtensionLess);
      SortPass(Pass::SameExtensionNameLess);
      break;
    case 2:
      SortPass(Pass::Larger);
      break;
    case 3:
      SortPass(Pass::NewerDate);
      SortPass(Pass::SameDateLaterTime);
      break;
    case 4:
      SortPass(Pass::HigherKind);
      SortPass(Pass::SameKindNameLess);
      break;
    default:
      break; // an unknown mode from the profile: the grouping alone
    }
  }
  LayoutEntries();
}
