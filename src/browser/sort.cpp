// The five orders of the list. Every pass is the same exchange sort with
// another rule, and the result, ties included, is exactly what swapping the
// entries pass after pass gives. The swaps are made on a table of indices
// and the entries are moved into their new places once per pass: an entry
// is hundreds of bytes, and a list in reverse order would otherwise copy
// each of them hundreds of times.
#include "browser/browser.h"

#include "settings/settings.h"

namespace {

int16_t SortOrder[MaxEntries];

bool SameGroup(const FileEntry &i, const FileEntry &j) {
  return i.group == j.group;
}

bool HigherGroup(const FileEntry &i, const FileEntry &j) {
  return j.group > i.group;
}

bool NameLess(const FileEntry &i, const FileEntry &j) {
  return SameGroup(i, j) && lstrcmp(j.name, i.name) < 0;
}

bool ExtensionLess(const FileEntry &i, const FileEntry &j) {
  return SameGroup(i, j) && lstrcmp(j.extension, i.extension) < 0;
}

bool SameExtensionNameLess(const FileEntry &i, const FileEntry &j) {
  return SameGroup(i, j) && lstrcmp(j.extension, i.extension) == 0 && lstrcmp(j.name, i.name) < 0;
}

bool Larger(const FileEntry &i, const FileEntry &j) {
  return SameGroup(i, j) && j.size > i.size;
}

bool NewerDate(const FileEntry &i, const FileEntry &j) {
  return SameGroup(i, j) && j.writeDate > i.writeDate;
}

bool SameDateLaterTime(const FileEntry &i, const FileEntry &j) {
  return SameGroup(i, j) && j.writeDate == i.writeDate && j.writeTime > i.writeTime;
}

bool HigherKind(const FileEntry &i, const FileEntry &j) {
  return SameGroup(i, j) && j.kind > i.kind;
}

bool SameKindNameLess(const FileEntry &i, const FileEntry &j) {
  return SameGroup(i, j) && j.kind == i.kind && lstrcmp(j.name, i.name) < 0;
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

} // namespace

void ExchangeSort(SortRule rule) {
  if (!EntryTable)
    return;
  int16_t count = EntryCount < MaxEntries ? EntryCount : MaxEntries;
  for (int16_t k = 0; k < count; ++k)
    SortOrder[k] = k;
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
  ExchangeSort(HigherGroup);
  switch (mode) {
  case 0:
    ExchangeSort(NameLess);
    break;
  case 1:
    ExchangeSort(ExtensionLess);
    ExchangeSort(SameExtensionNameLess);
    break;
  case 2:
    ExchangeSort(Larger);
    break;
  case 3:
    ExchangeSort(NewerDate);
    ExchangeSort(SameDateLaterTime);
    break;
  case 4:
    ExchangeSort(HigherKind);
    ExchangeSort(SameKindNameLess);
    break;
  default:
    break; // an unknown mode from the profile: the grouping alone
  }
  LayoutEntries();
}
