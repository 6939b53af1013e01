// The one rule of characters (UTF-8 where it is valid, Windows-1252 for
// every other byte), over valid, overlong, cut and stray sequences, as each
// of its users meets it: the decoder, AnsiNext and AnsiPrev (by which the
// list cuts its names), GDI's glyphs and text output, the host's window
// titles, the edit control's caret and quilvo-script's typing.
#include "test_support.h"

#include "gdi/gdi.h"
#include "platform.h"
#include "script.h"
#include "text/characters.h"
#include "user/user.h"
#include "win16.h"

#include <string>
#include <vector>

namespace {

struct Shown {
  uint32_t code; // what it shows
  size_t length; // its bytes
};

struct Case {
  const char *name;
  std::string bytes;
  std::vector<Shown> characters;
};

const Case Cases[] = {
    {"ASCII", "a.b", {{'a', 1}, {'.', 1}, {'b', 1}}},
    {"two-byte UTF-8", "caf\xC3\xA9", {{'c', 1}, {'a', 1}, {'f', 1}, {0xE9, 2}}},
    {"three-byte UTF-8", "\xE2\x82\xAC!", {{0x20AC, 3}, {'!', 1}}},
    {"four-byte UTF-8", "\xF0\x9F\x98\x80", {{0x1F600, 4}}},
    {"a lone Latin-1 byte", "caf\xE9", {{'c', 1}, {'a', 1}, {'f', 1}, {0xE9, 1}}},
    {"Windows-1252 in 0x80-0x9F", "\x80\x92\x9F", {{0x20AC, 1}, {0x2019, 1}, {0x0178, 1}}},
    {"bytes Windows-1252 leaves undefined",
     "\x81\x8D\x8F\x90\x9D",
     {{0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}}},
    {"stray continuation bytes", "\x80\x80z", {{0x20AC, 1}, {0x20AC, 1}, {'z', 1}}},
    {"a stray continuation after a character", "\xC3\xA9\xA9", {{0xE9, 2}, {0xA9, 1}}},
    {"a lead byte before a valid sequence", "\xE2\xC3\xA9", {{0xE2, 1}, {0xE9, 2}}},
    {"a character after a lead byte alone", "\xC3\xC3\xA9\xA9", {{0xC3, 1}, {0xE9, 2}, {0xA9, 1}}},
    {"a sequence cut by the end", "\xE2\x82", {{0xE2, 1}, {0x201A, 1}}},
    {"a sequence cut by ASCII", "\xF0\x9F\x98z", {{0xF0, 1}, {0x0178, 1}, {0x02DC, 1}, {'z', 1}}},
    {"an overlong slash", "\xC0\xAF", {{0xC0, 1}, {0xAF, 1}}},
    {"an overlong three-byte form", "\xE0\x80\xAF", {{0xE0, 1}, {0x20AC, 1}, {0xAF, 1}}},
    {"a surrogate", "\xED\xA0\x80", {{0xED, 1}, {0xA0, 1}, {0x20AC, 1}}},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", {{0xF4, 1}, {0xFFFD, 1}, {0x20AC, 1}, {0x20AC, 1}}},
};

// The characters written as UTF-8 by an encoder of this test's own.
std::string Utf8Of(const std::vector<Shown> &characters) {
  std::string out;
  for (const Shown &c : characters) {
    uint32_t v = c.code;
    if (v < 0x80) {
      out += (char)v;
    } else if (v < 0x800) {
      out += {(char)(0xC0 | v >> 6), (char)(0x80 | (v & 0x3F))};
    } else if (v < 0x10000) {
      out += {(char)(0xE0 | v >> 12), (char)(0x80 | (v >> 6 & 0x3F)), (char)(0x80 | (v & 0x3F))};
    } else {
      out += {(char)(0xF0 | v >> 18), (char)(0x80 | (v >> 12 & 0x3F)),
              (char)(0x80 | (v >> 6 & 0x3F)), (char)(0x80 | (v & 0x3F))};
    }
  }
  return out;
}

// Where each character starts, and the end.
std::vector<size_t> Boundaries(const Case &row) {
  std::vector<size_t> at = {0};
  for (const Shown &c : row.characters)
    at.push_back(at.back() + c.length);
  return at;
}

TEST(Characters, TheDecoderReadsEachCharacterAndFindsItsStartFromAnyByte) {
  for (const Case &row : Cases) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(Boundaries(row).back(), row.bytes.size()) << "the row's lengths";
    size_t at = 0;
    for (const Shown &expected : row.characters) {
      characters::Character c = characters::At(row.bytes, at);
      EXPECT_EQ(c.code, expected.code) << "at byte " << at;
      EXPECT_EQ(c.length, expected.length) << "at byte " << at;
      for (size_t k = 0; k < expected.length; ++k)
        EXPECT_EQ(characters::StartOf(row.bytes, at + k), at) << "byte " << at + k;
      EXPECT_EQ(characters::Next(row.bytes, at), at + expected.length);
      EXPECT_EQ(characters::Previous(row.bytes, at + expected.length), at);
      at += expected.length;
    }
  }
}

// AnsiNext steps on over each character of a zero-terminated text, and
// AnsiPrev back over the same ones.
TEST(Characters, AnsiNextAndAnsiPrevStepOverEachCharacter) {
  for (const Case &row : Cases) {
    SCOPED_TRACE(row.name);
    const char *text = row.bytes.c_str();
    std::vector<size_t> at = Boundaries(row), forward = {0}, back;
    for (const char *p = text; *p; p = AnsiNext(p))
      forward.push_back((size_t)(AnsiNext(p) - text));
    EXPECT_EQ(forward, at);
    for (const char *p = text + row.bytes.size(); p > text; p = AnsiPrev(text, p))
      back.insert(back.begin(), (size_t)(AnsiPrev(text, p) - text));
    back.push_back(row.bytes.size());
    EXPECT_EQ(back, at);
  }
  const char *empty = "";
  EXPECT_EQ(AnsiNext(empty), empty);
  EXPECT_EQ(AnsiPrev(empty, empty), empty);
}

TEST(Characters, TheHostsTitlesShowEachCharacterInUtf8) {
  for (const Case &row : Cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(characters::ToUtf8(row.bytes), Utf8Of(row.characters));
  }
  EXPECT_EQ(characters::ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

// quilvo-script types a character with a key as that key, and every other
// character whole, as one text event.
TEST(Characters, TheDriverTypesEachCharacterWhole) {
  for (const Case &row : Cases) {
    SCOPED_TRACE(row.name);
    std::vector<display::InputEvent> events = script::TypingEvents(row.bytes);
    size_t next = 0, at = 0;
    for (const Shown &c : row.characters) {
      ASSERT_LT(next, events.size()) << "at byte " << at;
      const display::InputEvent &e = events[next];
      if (c.code < 0x80) {
        EXPECT_EQ(e.type, display::InputEvent::KeyDown) << "at byte " << at;
        next += 2; // pressed and released
      } else {
        EXPECT_EQ(e.type, display::InputEvent::Text) << "at byte " << at;
        EXPECT_EQ(e.text, row.bytes.substr(at, c.length)) << "at byte " << at;
        ++next;
      }
      at += c.length;
    }
    EXPECT_EQ(next, events.size());
  }
}

class CharactersShown : public PlatformTest {};

// What GDI makes of the bytes is what it makes of the characters written
// in UTF-8: the same width up to every character, the same pixels.
TEST_F(CharactersShown, GdiDrawsTheCharactersTheRuleReads) {
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bitmap = CreateCompatibleBitmap(0, 160, 24);
  SelectObject(dc, bitmap);
  RECT all{0, 0, 160, 24};
  auto pixels = [&](const std::string &text) {
    FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
    TextOut(dc, 2, 2, text.data(), (int)text.size());
    std::vector<COLORREF> out;
    for (int y = 0; y < all.bottom; ++y)
      for (int x = 0; x < all.right; ++x)
        out.push_back(GetPixel(dc, x, y));
    return out;
  };
  for (const Case &row : Cases) {
    SCOPED_TRACE(row.name);
    std::string utf8 = Utf8Of(row.characters);
    std::vector<size_t> at = Boundaries(row);
    for (size_t k = 0; k < at.size(); ++k) {
      std::vector<Shown> first(row.characters.begin(), row.characters.begin() + (long)k);
      std::string shown = Utf8Of(first);
      EXPECT_EQ(gdi::TextWidth(0, row.bytes.data(), (int)at[k]),
                gdi::TextWidth(0, shown.data(), (int)shown.size()))
          << "up to byte " << at[k];
    }
    EXPECT_EQ(pixels(row.bytes), pixels(utf8));
  }
  DeleteDC(dc);
  DeleteObject(bitmap);
}

// The caret steps over one character at a time, both ways, and a place
// given inside a character goes back to its start.
TEST_F(CharactersShown, TheEditCaretStepsOverEachCharacter) {
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "CaretTestParent";
  RegisterClass(&wc);
  HWND parent = CreateWindow("CaretTestParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 80, 0, 0, 0, 0);
  auto caret = [](HWND edit) { return (size_t)HIWORD(SendMessage(edit, EM_GETSEL, 0, 0)); };
  for (const Case &row : Cases) {
    SCOPED_TRACE(row.name);
    HWND edit = CreateWindow("EDIT", row.bytes.c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0,
                             0, 300, 20, parent, 0, 0, nullptr);
    std::vector<size_t> at = Boundaries(row);
    SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0));
    for (size_t k = 1; k < at.size(); ++k) {
      SendMessage(edit, WM_KEYDOWN, VK_RIGHT, 0);
      EXPECT_EQ(caret(edit), at[k]) << "Right to character " << k;
    }
    for (size_t k = at.size() - 1; k-- > 0;) {
      SendMessage(edit, WM_KEYDOWN, VK_LEFT, 0);
      EXPECT_EQ(caret(edit), at[k]) << "Left to character " << k;
    }
    for (size_t k = 0; k + 1 < at.size(); ++k)
      for (size_t byte = at[k]; byte < at[k + 1]; ++byte) {
        SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(byte, byte));
        EXPECT_EQ(caret(edit), at[k]) << "a place at byte " << byte;
      }
    DestroyWindow(edit);
  }
  DestroyWindow(parent);
}

} // namespace
