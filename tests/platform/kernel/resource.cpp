// The resource script reader, on a script of its own.
#include "kernel/kernel.h"
#include "win16.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Feeds a small resource script to the parser and checks the table it returns, the look-up by type
// and name, and the splitting of single statements. Three tests parse the shared script afresh,
// with FindTestFile standing for the disk; the test of broken scripts brings its own texts but
// uses the same finder. The last test needs neither and hands one line at a time to
// ReadResourceStatement. The byte arrays are static, so the data pointers that a table holds stay
// valid for as long as a test reads them.
const uint8_t IconBytes[] = {0, 0, 1, 0, 1, 0};
const uint8_t HelpBytes[] = {'?', '_'};

// Matches the whole name and its case, so a script path such as res\\quilvo.ico finds its bytes
// only if the parser asks for the bare file name. On an unknown name it returns null and leaves
// *size as it was.
const uint8_t *FindTestFile(const char *name, size_t *size) {
  if (strcmp(name, "quilvo.ico") == 0) {
    *size = sizeof IconBytes;
    return IconBytes;
  }
  if (strcmp(name, "QUILVO.HLP") == 0) {
    *size = sizeof HelpBytes;
    return HelpBytes;
  }
  return nullptr;
}

// A raw string, so quotes and the doubled backslash reach the parser just as a script file would
// hold them.
const char *const Script = R"(// A resource script in the subset the platform reads.
#include "resource.h"
105 ICON "quilvo.ico"   // the program's icon
106 ICON "res\\quilvo.ico"
107 BITMAP "missing.bmp"
108 HELP QUILVO.HLP

104 MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open...", 40003   // a comment goes
        MENUITEM SEPARATOR
        MENUITEM "E&xit", 40001
    END

    POPUP "&Help", HELP
    BEGIN
        MENUITEM "&About // not a comment", 40005
    END
END

110 DIALOG DISCARDABLE 0, 0, 171, 191
STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT
CAPTION "Preferences"
FONT 10, "Times New Roman"
BEGIN
    DEFPUSHBUTTON "OK", 1, 95, 145, 50, 14, WS_TABSTOP
    GROUPBOX "Jpeg options", -1, 5, 5, 160, 100
END
Named MENU
BEGIN
END
)";

TEST(ResourceTest, FileResourcesCarryTheBytesOfTheirFile) {
  std::vector<kernel::Resource> table = kernel::ParseResourceScript(Script, FindTestFile);
  struct Case {
    const char *type;
    int id;
    const uint8_t *data;
    size_t size;
  };
  const Case cases[] = {{"ICON", 105, IconBytes, sizeof IconBytes},
                        {"ICON", 106, IconBytes, sizeof IconBytes},
                        {"BITMAP", 107, nullptr, 0},
                        {"HELP", 108, HelpBytes, sizeof HelpBytes}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    const kernel::Resource *r = kernel::FindResourceIn(table, c.type, MAKEINTRESOURCE(c.id));
    if (!c.data) {
      EXPECT_EQ(r, nullptr); // its file is missing: no resource
      continue;
    }
    ASSERT_NE(r, nullptr);
    // Compares addresses, not contents: the resource must point at the finder's own array rather
    // than at a copy.
    EXPECT_EQ(r->data, c.data);
    EXPECT_EQ(r->size, c.size);
  }
}

TEST(ResourceTest, BlocksKeepTheirInnerLines) {
  std::vector<kernel::Resource> table = kernel::ParseResourceScript(Script, FindTestFile);
  const kernel::Resource *menu = kernel::FindResourceIn(table, "MENU", MAKEINTRESOURCE(104));
  ASSERT_NE(menu, nullptr);
  // A menu with nothing between its type and BEGIN still has one header line, an empty one, not an
  // empty list.
  EXPECT_EQ(menu->header, std::vector<std::string>{""});
  // The outer BEGIN and END are dropped while the nested ones stay, with their indentation. The
  // blank line between the popups goes, and so does a trailing comment with the spaces before it,
  // so the first item ends at 40003; the // inside quotes is text and stays.
  EXPECT_EQ(menu->lines, (std::vector<std::string>{
                             "    POPUP \"&File\"",
                             "    BEGIN",
                             "        MENUITEM \"&Open...\", 40003",
                             "        MENUITEM SEPARATOR",
                             "        MENUITEM \"E&xit\", 40001",
                             "    END",
                             "    POPUP \"&Help\", HELP",
                             "    BEGIN",
                             "        MENUITEM \"&About // not a comment\", 40005",
                             "    END",
                         }));

  // The type is matched without regard to case, and "#110" is the text form of the number 110.
  const kernel::Resource *dialog = kernel::FindResourceIn(table, "dialog", "#110");
  ASSERT_NE(dialog, nullptr);
  // The first header line is what follows the type, here without the word DISCARDABLE; the
  // statements before BEGIN follow, one line each.
  EXPECT_EQ(dialog->header, (std::vector<std::string>{
                                "0, 0, 171, 191",
                                "STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_SETFONT",
                                "CAPTION \"Preferences\"",
                                "FONT 10, \"Times New Roman\"",
                            }));
  EXPECT_EQ(dialog->lines.size(), 2u);
  EXPECT_EQ(dialog->lines[1], "    GROUPBOX \"Jpeg options\", -1, 5, 5, 160, 100");
}

TEST(ResourceTest, NamesAndKinds) {
  std::vector<kernel::Resource> table = kernel::ParseResourceScript(Script, FindTestFile);
  // The script spells it Named, so names ignore case too.
  EXPECT_NE(kernel::FindResourceIn(table, "MENU", "named"), nullptr);
  EXPECT_EQ(kernel::FindResourceIn(table, "MENU", "#105"), nullptr); // 105 is an icon
  EXPECT_EQ(kernel::FindResourceIn(table, "DIALOG", MAKEINTRESOURCE(104)), nullptr);
  EXPECT_EQ(kernel::FindResourceIn(table, "MENU", "#1x"), nullptr);
  EXPECT_EQ(kernel::FindResourceIn(table, "MENU", "104"), nullptr); // a text, not an id
  // A null type matches nothing, even though a resource 104 exists.
  EXPECT_EQ(kernel::FindResourceIn(table, nullptr, "#104"), nullptr);
  // The type may be a number as well: 4 finds the resource whose type the script spells as MENU.
  EXPECT_NE(kernel::FindResourceIn(table, MAKEINTRESOURCE(4), "#104"), nullptr); // RT_MENU
}

TEST(ResourceTest, ABrokenScriptEndsWithoutHarm) {
  // Texts that stop early or make no sense: a menu without a block, a block or header that never
  // ends, stray ends, a lone quote, and an id too large for 16 bits.
  const char *broken[] = {"",
                          "104 MENU",
                          "104 MENU\nBEGIN\n  MENUITEM \"x\", 1\n",
                          "110 DIALOG 0, 0, 1, 1\nSTYLE 0\n",
                          "END\nEND\n}\n",
                          "\"",
                          "99999999 ICON \"quilvo.ico\""};
  for (const char *text : broken) {
    SCOPED_TRACE(text);
    std::vector<kernel::Resource> table = kernel::ParseResourceScript(text, FindTestFile);
    // Only an upper bound, so whether a half-read resource is kept is left open here; the unclosed
    // block below is the one case that is pinned down.
    EXPECT_LE(table.size(), 1u);
  }
  // A block cut off by the end of the text is kept with the lines read so far.
  std::vector<kernel::Resource> open =
      kernel::ParseResourceScript("104 MENU\nBEGIN\n  MENUITEM \"x\", 1\n", FindTestFile);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].lines, std::vector<std::string>{"  MENUITEM \"x\", 1"});
}

TEST(ResourceTest, StatementsSplitIntoAKeywordAndFields) {
  struct Field {
    const char *text;
    // True only for a field in closed quotes. The unclosed case expects false, with the opening
    // quote left in the text.
    bool quoted;
  };
  // A line that starts with a number has no keyword, so 0, 0, 171, 191 gives four fields. A
  // trailing comma adds an empty field: "FONT 10," has two, while a lone BEGIN has none.
  struct Case {
    const char *name;
    const char *line;
    const char *keyword;
    std::vector<Field> fields;
  } cases[] = {
      {"a menu item",
       "  MENUITEM \"&Open...\", 40003",
       "MENUITEM",
       {{"&Open...", true}, {"40003", false}}},
      {"a word field", "MENUITEM SEPARATOR", "MENUITEM", {{"SEPARATOR", false}}},
      {"options after the text",
       "POPUP \"&Help\", HELP",
       "POPUP",
       {{"&Help", true}, {"HELP", false}}},
      {"fields alone",
       "0, 0, 171, 191",
       "",
       {{"0", false}, {"0", false}, {"171", false}, {"191", false}}},
      {"a style keeps its words",
       "STYLE WS_POPUP | NOT WS_GROUP",
       "STYLE",
       {{"WS_POPUP | NOT WS_GROUP", false}}},
      {"a comma inside quotes", "LTEXT \"a, b\", -1", "LTEXT", {{"a, b", true}, {"-1", false}}},
      {"a doubled quote", "CAPTION \"say \"\"hi\"\"\"", "CAPTION", {{"say \"hi\"", true}}},
      {"an empty text", "LTEXT \"\", 5", "LTEXT", {{"", true}, {"5", false}}},
      {"an empty last field", "FONT 10,", "FONT", {{"10", false}, {"", false}}},
      {"no space after the keyword", "LTEXT\"x\",1", "LTEXT", {{"x", true}, {"1", false}}},
      {"a keyword alone", "  BEGIN\r", "BEGIN", {}},
      {"an unclosed quote", "LTEXT \"x, 1", "LTEXT", {{"\"x, 1", false}}},
      {"blanks", " \t ", "", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    kernel::ResourceStatement s = kernel::ReadResourceStatement(c.line);
    EXPECT_EQ(s.keyword, c.keyword);
    // Must stop the test on a mismatch, because the loop below indexes s.fields by the expected
    // count.
    ASSERT_EQ(s.fields.size(), c.fields.size());
    for (size_t i = 0; i < c.fields.size(); ++i) {
      EXPECT_EQ(s.fields[i].text, c.fields[i].text) << i;
      EXPECT_EQ(s.fields[i].quoted, c.fields[i].quoted) << i;
    }
    EXPECT_EQ(s.Field(c.fields.size()), ""); // past the last
  }
  // Fields count from 0 after the keyword, so field 1 is the -1 behind the quoted text. A field
  // that is absent reads as 0.
  EXPECT_EQ(kernel::ReadResourceStatement("GROUPBOX \"g\", -1, 5").Number(1), -1);
  EXPECT_EQ(kernel::ReadResourceStatement("GROUPBOX \"g\"").Number(3), 0);
}

} // namespace
