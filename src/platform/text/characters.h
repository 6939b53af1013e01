// The characters of a text, by the one rule of this platform: texts are
// bytes, a valid UTF-8 sequence is one character, and any other byte is one
// character of Windows-1252. Every byte so belongs to exactly one
// character whatever the bytes are: GDI draws by this rule, the host's
// window titles show it, the edit control steps over it, the driver types
// by it, and AnsiNext and AnsiPrev walk by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace characters {

struct Character {
  uint32_t code = 0; // the code point it shows; U+FFFD for a byte Windows-1252 leaves undefined
  size_t length = 0; // its bytes, 1 to 4
};

// The character that starts at byte at of text (at < text.size()).
Character Decode(std::string_view text, size_t at);
inline Character At(std::string_view text, size_t at) {
  auto lead = (uint8_t)text[at];
  return lead < 0x80 ? Character{lead, 1} : Decode(text, at);
}

// The first byte of the character that holds byte at (at < text.size()).
size_t StartOf(std::string_view text, size_t at);
// The start of the character before byte at (0 at the start).
inline size_t Previous(std::string_view text, size_t at) {
  return at == 0 ? 0 : StartOf(text, at - 1);
}
// The start of the character after the one at byte at (text.size() at most).
inline size_t Next(std::string_view text, size_t at) {
  return at >= text.size() ? text.size() : at + At(text, at).length;
}

// The bytes of the sequence a byte leads: 1 for ASCII, 2 to 4 for a lead
// byte of UTF-8, 0 for a byte that leads none. Whether the bytes that follow
// make it a character, Decode tells.
size_t LeadLength(uint8_t byte);

// The text with every character in UTF-8, as the host wants its texts.
std::string ToUtf8(std::string_view text);

} // namespace characters
