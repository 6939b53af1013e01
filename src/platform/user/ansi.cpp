// Stepping through a text by whole characters, by the rule every text of
// the platform is drawn with (text/characters.h).
#include "text/characters.h"
#include "win16.h"

#include <cstring>

namespace {

// The longest character, in bytes: enough to read one from where it starts.
constexpr size_t LongestCharacter = 4;

} // namespace

LPSTR AnsiNext(LPCSTR current) {
  if (!current || !*current)
    return const_cast<LPSTR>(current);
  std::string_view text(current, strnlen(current, LongestCharacter));
  return const_cast<LPSTR>(current + characters::At(text, 0).length);
}

// The text from start is read up to the character that holds the byte
// before current, however far that one reaches.
LPSTR AnsiPrev(LPCSTR start, LPCSTR current) {
  if (!start || !current || current <= start)
    return const_cast<LPSTR>(start);
  size_t before = (size_t)(current - start);
  std::string_view text(start, before + strnlen(current, LongestCharacter - 1));
  return const_cast<LPSTR>(start + characters::Previous(text, before));
}
