// The five orders of the list. Every pass is the same exchange sort with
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
// Ranked once more, part and key make one code, and "same part, smaller
// key" is then "a code between the part's first and the held one": one
// comparison, which the compiler makes on many codes at a time, so a pass
// looks at most entries only to pass them by.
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

namespace {

int16_t SortOrder[MaxEntries];

struct SortKey {
  int32_t part; // only entries of the same part are compared
  int32_t key;  // the smaller goes first
};
SortKey Keys[MaxEntries];
// By place in the pass: the rank of the part above the rank of the key, so
// codes of one part are one range and keep the keys' order. They move with
// the indices, so the inner loop reads them in order.
constexpr int KeyBits = 11;
static_assert(MaxEntries <= 1 << KeyBits, "a rank must fit its field");
uint32_t Codes[MaxEntries];
int16_t CodeOrder[MaxEntries];
int16_t NameRank[MaxEntries]; // by place in EntryTable
int16_t ExtensionRank[MaxEntries];
int16_t ExtensionCaseFreeRank[MaxEntries]; // equal for extensions equal but for case
int16_t RankOrder[MaxEntries];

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
  return EntryCount < MaxEntries ? EntryCount : MaxEntries;
}

void ResetSortOrder(int16_t count) {
  for (int16_t k = 0; k < count; ++k)
    SortOrder[k] = k;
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
template <typename Field> void RankField(int16_t count, Field field, uint32_t shift) {
  for (int16_t k = 0; k < count; ++k)
    CodeOrder[k] = k;
  std::sort(CodeOrder, CodeOrder + count,
            [field](int16_t a, int16_t b) { return field(Keys[a]) < field(Keys[b]); });
  uint32_t rank = 0;
  for (int16_t k = 0; k < count; ++k) {
    if (k > 0 && field(Keys[CodeOrder[k - 1]]) != field(Keys[CodeOrder[k]]))
      ++rank;
    Codes[CodeOrder[k]] |= rank << shift;
  }
}

void MakeCodes(int16_t count) {
  for (int16_t k = 0; k < count; ++k)
    Codes[k] = 0;
  RankField(
      count, [](const SortKey &k) { return k.part; }, KeyBits);
  RankField(
      count, [](const SortKey &k) { return k.key; }, 0);
}

// The first place from `from` whose code lies in [low, low + span), or
// count. Blocks of codes are passed by whole, none of them in the range,
// four codes to a vector (as every x86-64 processor has them).
typedef uint32_t FourCodes __attribute__((vector_size(16)));
constexpr int BlockCodes = 16;

bool AnyInRange(const uint32_t *codes, uint32_t low, uint32_t span) {
  FourCodes in = {0, 0, 0, 0};
  for (int k = 0; k < BlockCodes; k += 4) {
    FourCodes four;
    memcpy(&four, codes + k, sizeof four);
    in |= (FourCodes)(four - low < span);
  }
  return (in[0] | in[1] | in[2] | in[3]) != 0;
}

// One step of the exchange sort at place i, as a hand that holds i's entry
// walks the places after it: wherever an entry goes before the one in hand,
// the two change places. The hand's entry is i's at the end. The exchanges
// are made without a branch, since where they fall follows no pattern a
// processor could guess; blocks without one are passed by whole.
bool SortStep(int16_t i, int16_t count) {
  uint32_t hand = Codes[i];
  int16_t handIndex = SortOrder[i];
  uint32_t partStart = hand >> KeyBits << KeyBits;
  bool moved = false;
  for (int j = i + 1; j < count;) {
    if (j + BlockCodes <= count && !AnyInRange(Codes + j, partStart, hand - partStart)) {
      j += BlockCodes;
      continue;
    }
    for (int end = std::min<int>(count, j + BlockCodes); j < end; ++j) {
      uint32_t code = Codes[j];
      int16_t index = SortOrder[j];
      // j goes before the hand: of its part, with a smaller key.
      bool before = code - partStart < hand - partStart;
      Codes[j] = before ? hand : code;
      SortOrder[j] = before ? handIndex : index;
      hand = before ? code : hand;
      handIndex = before ? index : handIndex;
      moved |= before;
    }
  }
  Codes[i] = hand;
  SortOrder[i] = handIndex;
  return moved;
}

// The exchange sort of ExchangeSort, on the keys of one pass. The ranks are
// taken afresh, as the pass before may have moved the entries.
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
  MakeCodes(count);
  ResetSortOrder(count);
  bool moved = false;
  for (int16_t i = 0; i + 1 < count; ++i)
    moved |= SortStep(i, count);
  if (moved)
    ApplySortOrder(count);
}

} // namespace

void ExchangeSort(SortRule rule) {
  if (!EntryTable)
    return;
  int16_t count = SortedCount();
  ResetSortOrder(count);
  bool moved = false;
  for (int16_t i = 0; i + 1 < count; ++i) {
    for (int16_t j = i + 1; j < count; ++j) {
      if (rule(EntryTable[SortOrder[i]], EntryTable[SortOrder[j]])) {
        int16_t swap = SortOrder[i];
        SortOrder[i] = SortOrder[j];
        SortOrder[j] = swap;
        moved = true;
      }
    }
  }
  if (moved)
    ApplySortOrder(count);
}

void SortEntries(uint16_t mode) {
  if (EntryTable) {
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
