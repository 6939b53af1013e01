// Stepping through a text by whole characters, by the rule every text of
// the platform is drawn with: a valid UTF-8 sequence is one character, any
// other byte one Windows-1252 character.
#include "gdi/text.h"
#include "win16.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int LongestSequence = 4;
} // namespace

LPSTR AnsiNext(LPCSTR current) {
  if (!current || !*current)
    return const_cast<LPSTR>(current);
  int length = (int)strnlen(current, LongestSequence);
  int pos = 0;
  gdi::NextCharacter(current, length, &pos);
  return const_cast<LPSTR>(current + pos);
}

// The characters are read from the start of the text, so the one before
// current is the longest valid sequence that ends there: a sequence begins
// with a lead byte, which is no part of the character before it. Where
// none ends there, the last byte stands alone.
LPSTR AnsiPrev(LPCSTR start, LPCSTR current) {
  if (!start || !current || current <= start)
    return const_cast<LPSTR>(start);
  for (int back = (int)std::min<ptrdiff_t>(LongestSequence, current - start); back > 1; --back) {
    int pos = 0;
    gdi::NextCharacter(current - back, back, &pos);
    if (pos == back)
      return const_cast<LPSTR>(current - back);
  }
  return const_cast<LPSTR>(current - 1);
}
