// AnsiNext and AnsiPrev: a valid UTF-8 sequence is one character, any other
// byte one; stepping back finds the same places as stepping on.
#include "test_support.h"

#include "win16.h"

#include <string>
#include <vector>

namespace {

struct Case {
  const char *name;
  std::string text;
  std::vector<size_t> starts; // where AnsiNext stops, the end included
};

TEST(AnsiTest, StepsByWholeCharacters) {
  const Case cases[] = {
      {"ASCII", "ab", {0, 1, 2}},
      {"two, three and four bytes", "\xC3\xA9\xE2\x80\xA6\xF0\x9F\x93\xB7", {0, 2, 5, 9}},
      {"a lone continuation byte",
       "a\x80"
       "b",
       {0, 1, 2, 3}},
      {"Windows-1252 bytes", "caf\xE9!", {0, 1, 2, 3, 4, 5}},
      {"a sequence cut short", "\xE2\x80", {0, 1, 2}},
      {"an overlong form",
       "\xC0\xAF"
       "x",
       {0, 1, 2, 3}},
      {"a surrogate", "\xED\xA0\x80", {0, 1, 2, 3}},
      {"a lead byte before a valid sequence", "\xE2\xC3\xA9", {0, 1, 3}},
      {"valid after a bad lead", "\xC3\xC3\xA9\xA9", {0, 1, 3, 4}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const char *text = c.text.c_str();
    std::vector<size_t> forward{0};
    for (const char *at = text; *at; at = AnsiNext(at))
      forward.push_back((size_t)(AnsiNext(at) - text));
    EXPECT_EQ(forward, c.starts);
    std::vector<size_t> back{c.text.size()};
    for (const char *at = text + c.text.size(); at > text; at = AnsiPrev(text, at))
      back.insert(back.begin(), (size_t)(AnsiPrev(text, at) - text));
    EXPECT_EQ(back, c.starts);
  }
  const char *empty = "";
  EXPECT_EQ(AnsiNext(empty), empty);
  EXPECT_EQ(AnsiPrev(empty, empty), empty);
}

} // namespace
