// UTF-8 where it is valid, Windows-1252 for every other byte.
#include "text/characters.h"

namespace characters {

namespace {

// 0x80-0x9F of Windows-1252; the five bytes it leaves undefined become U+FFFD.
constexpr uint16_t Windows1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// A byte alone; the rest of Windows-1252 is Latin-1, code point for byte.
Character Alone(uint8_t byte) {
  return {byte >= 0x80 && byte < 0xA0 ? (uint32_t)Windows1252High[byte - 0x80] : byte, 1};
}

bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

void AppendUtf8(std::string &out, uint32_t code) {
  if (code < 0x80) {
    out += (char)code;
  } else if (code < 0x800) {
    out += (char)(0xC0 | code >> 6);
    out += (char)(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += (char)(0xE0 | code >> 12);
    out += (char)(0x80 | (code >> 6 & 0x3F));
    out += (char)(0x80 | (code & 0x3F));
  } else {
    out += (char)(0xF0 | code >> 18);
    out += (char)(0x80 | (code >> 12 & 0x3F));
    out += (char)(0x80 | (code >> 6 & 0x3F));
    out += (char)(0x80 | (code & 0x3F));
  }
}

} // namespace

size_t LeadLength(uint8_t byte) {
  if (byte < 0x80)
    return 1;
  if (byte >= 0xC2 && byte <= 0xDF)
    return 2;
  if (byte >= 0xE0 && byte <= 0xEF)
    return 3;
  if (byte >= 0xF0 && byte <= 0xF4)
    return 4;
  return 0;
}

Character Decode(std::string_view text, size_t at) {
  auto lead = (uint8_t)text[at];
  size_t length = LeadLength(lead);
  if (length <= 1 || text.size() - at < length)
    return Alone(lead);
  static constexpr uint32_t LeadBits[5] = {0, 0, 0x1F, 0x0F, 0x07};
  static constexpr uint32_t Least[5] = {0, 0, 0x80, 0x800, 0x10000};
  uint32_t code = lead & LeadBits[length];
  for (size_t k = 1; k < length; ++k) {
    auto next = (uint8_t)text[at + k];
    if (!IsContinuation(next))
      return Alone(lead);
    code = code << 6 | (next & 0x3F);
  }
  // Overlong forms, surrogates and what lies beyond U+10FFFF are no
  // characters: their bytes stand alone.
  if (code < Least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return Alone(lead);
  return {code, length};
}

// Only a byte that is no continuation byte can start a sequence, and every
// such byte starts a character: the character that holds byte at starts at
// the nearest of them at most three bytes before it when the sequence there
// reaches at, and at at itself otherwise.
size_t StartOf(std::string_view text, size_t at) {
  size_t lowest = at >= 3 ? at - 3 : 0;
  for (size_t q = at + 1; q-- > lowest;)
    if (!IsContinuation((uint8_t)text[q]))
      return q + At(text, q).length > at ? q : at;
  return at;
}

std::string ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    Character c = At(text, at);
    if (c.length > 1)
      out.append(text.substr(at, c.length));
    else
      AppendUtf8(out, c.code);
    at += c.length;
  }
  return out;
}

} // namespace characters
