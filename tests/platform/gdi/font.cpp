// Fonts: what the font mapper picks for a request, the cell heights and
// metrics CreateFont gives, and the stock fonts.
#include "gdi/text.h"
#include "gdi_test.h"

#include <algorithm>
#include <climits>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

class Fonts : public PlatformTest {};

HFONT MakeFont(int height, int weight, int pitchAndFamily, const char *face, bool italic = false) {
  return CreateFont(height, 0, 0, 0, weight, italic, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, pitchAndFamily, face);
}

// The font of the file list, exactly as the program asks for it.
HFONT MakeListFont() {
  return MakeFont(14, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, nullptr);
}

FT_Face FaceOf(HFONT font) {
  return (FT_Face)gdi::GetFont(font)->ftFace;
}

// The family name of the face behind a font ("" when it has none).
std::string FontFamily(HFONT font) {
  gdi::Font *f = gdi::GetFont(font);
  if (!f || !f->ftFace || !FaceOf(font)->family_name)
    return "";
  return FaceOf(font)->family_name;
}

TEXTMETRIC MetricsOf(HFONT font) {
  MemoryDC m = MakeMemoryDC(4, 4);
  SelectObject(m.dc, font);
  TEXTMETRIC tm{};
  EXPECT_TRUE(GetTextMetrics(m.dc, &tm));
  return tm;
}

// fonts-dejavu-core and fonts-liberation (1 and 2) are what the build
// installs; the names below are theirs.
TEST_F(Fonts, TheMapperPicksTheFaceOfTheKindAskedFor) {
  struct Case {
    const char *name;
    const char *face;
    int pitchAndFamily;
    const char *family;
  } cases[] = {
      {"swiss without a face: the sans-serif", nullptr, VARIABLE_PITCH | FF_SWISS, "DejaVu Sans"},
      {"no face and no family: the sans-serif", "", 0, "DejaVu Sans"},
      {"Times New Roman: its metric twin", "Times New Roman", 0, "Liberation Serif"},
      {"an unknown face falls back to its family", "No Such Face Here", FF_SWISS, "DejaVu Sans"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    HFONT font = MakeFont(14, FW_NORMAL, row.pitchAndFamily, row.face);
    ASSERT_NE(font, 0);
    EXPECT_EQ(FontFamily(font), row.family);
  }
}

TEST_F(Fonts, RomanGetsASerifFaceAndFixedPitchAMonospacedOne) {
  std::string sans = FontFamily(MakeListFont());
  HFONT roman = MakeFont(14, FW_NORMAL, VARIABLE_PITCH | FF_ROMAN, nullptr);
  EXPECT_NE(FontFamily(roman), sans);
  EXPECT_NE(FontFamily(roman).find("Serif"), std::string::npos) << FontFamily(roman);
  for (int pitchAndFamily : {FIXED_PITCH | FF_DONTCARE, FF_MODERN}) {
    SCOPED_TRACE(pitchAndFamily);
    HFONT fixed = MakeFont(14, FW_NORMAL, pitchAndFamily, nullptr);
    EXPECT_TRUE(FT_IS_FIXED_WIDTH(FaceOf(fixed))) << FontFamily(fixed);
    EXPECT_EQ(gdi::TextWidth(fixed, "iiii", 4), gdi::TextWidth(fixed, "WWWW", 4));
  }
}

TEST_F(Fonts, WeightAndSlantSelectOrSynthesizeTheStyle) {
  HFONT bold = MakeFont(14, FW_BOLD, FF_SWISS, nullptr);
  HFONT italic = MakeFont(14, FW_NORMAL, FF_SWISS, nullptr, true);
  HFONT regular = MakeListFont();
  EXPECT_TRUE((FaceOf(bold)->style_flags & FT_STYLE_FLAG_BOLD) ||
              gdi::GetFont(bold)->glyphs->emboldened);
  EXPECT_TRUE((FaceOf(italic)->style_flags & FT_STYLE_FLAG_ITALIC) ||
              gdi::GetFont(italic)->glyphs->slanted);
  EXPECT_FALSE(FaceOf(regular)->style_flags & (FT_STYLE_FLAG_BOLD | FT_STYLE_FLAG_ITALIC));
  EXPECT_GT(gdi::TextWidth(bold, "Preferences", -1), gdi::TextWidth(regular, "Preferences", -1));
  EXPECT_EQ(MetricsOf(bold).tmWeight, FW_BOLD);
  EXPECT_EQ(MetricsOf(italic).tmItalic, 1);
}

TEST_F(Fonts, APositiveHeightIsTheCellAndANegativeOneTheEm) {
  struct Case {
    const char *name;
    int height;
    int cell; // 0: not fixed by the request
    int em;   // 0: not fixed by the request
  } cases[] = {
      {"the list font's 14-pixel cell", 14, 14, 0},
      {"a 9-pixel cell", 9, 9, 0},
      {"a 40-pixel cell", 40, 40, 0},
      {"0 is the default cell of 16", 0, 16, 0},
      {"Times New Roman 10 points at 96 dpi", -13, 0, 13},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    HFONT font = MakeFont(row.height, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, nullptr);
    TEXTMETRIC tm = MetricsOf(font);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_GT(tm.tmDescent, 0);
    EXPECT_GE(tm.tmInternalLeading, 0);
    if (row.cell) {
      EXPECT_EQ(tm.tmHeight, row.cell);
    }
    if (row.em) {
      EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, row.em);
    }
    EXPECT_EQ(gdi::FontHeight(font), tm.tmHeight);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
  }
  // The cell holds the accents above the em: a 14-pixel cell has a smaller
  // em, and so narrower glyphs, than a 14-pixel em.
  HFONT cell = MakeListFont(), em = MakeFont(-14, FW_NORMAL, VARIABLE_PITCH | FF_SWISS, nullptr);
  EXPECT_GT(MetricsOf(cell).tmInternalLeading, 0);
  EXPECT_GT(MetricsOf(em).tmHeight, 14);
  EXPECT_LT(gdi::TextWidth(cell, "Preferences", -1), gdi::TextWidth(em, "Preferences", -1));
}

TEST_F(Fonts, TheExtentGrowsWithTheTextAndAddsUp) {
  MemoryDC m = MakeMemoryDC(4, 4);
  SelectObject(m.dc, MakeListFont());
  const char *name = "kestrel.gif";
  int previous = 0;
  for (int n = 1; n <= (int)strlen(name); ++n) {
    DWORD extent = GetTextExtent(m.dc, name, n);
    EXPECT_GT(LOWORD(extent), previous) << n;
    EXPECT_EQ(HIWORD(extent), 14);
    previous = LOWORD(extent);
  }
  // Glyphs advance by whole pixels and nothing kerns: widths add up, so a
  // name measured in parts lays out like the name measured whole.
  EXPECT_EQ(LOWORD(GetTextExtent(m.dc, "kestrel", 7)) + LOWORD(GetTextExtent(m.dc, ".gif", 4)),
            LOWORD(GetTextExtent(m.dc, name, 11)));
  EXPECT_EQ(LOWORD(GetTextExtent(m.dc, name, 0)), 0);
  EXPECT_EQ(HIWORD(GetTextExtent(m.dc, name, 0)), 14);
}

TEST_F(Fonts, StockFontsHaveTheirCellsPitchesAndWeights) {
  struct Case {
    const char *name;
    int object;
    int cell;
    bool fixed;
    int weight;
  } cases[] = {
      {"SYSTEM_FONT", SYSTEM_FONT, 16, false, FW_BOLD},
      {"DEVICE_DEFAULT_FONT", DEVICE_DEFAULT_FONT, 16, false, FW_BOLD},
      {"ANSI_VAR_FONT", ANSI_VAR_FONT, 13, false, FW_NORMAL},
      {"ANSI_FIXED_FONT", ANSI_FIXED_FONT, 13, true, FW_NORMAL},
      {"OEM_FIXED_FONT", OEM_FIXED_FONT, 12, true, FW_NORMAL},
      {"SYSTEM_FIXED_FONT", SYSTEM_FIXED_FONT, 16, true, FW_NORMAL},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    HFONT font = (HFONT)GetStockObject(row.object);
    ASSERT_NE(font, 0);
    TEXTMETRIC tm = MetricsOf(font);
    EXPECT_EQ(tm.tmHeight, row.cell);
    EXPECT_EQ(tm.tmWeight, row.weight);
    // Windows reports variable pitch with the low bit set.
    EXPECT_EQ((tm.tmPitchAndFamily & 1) == 0, row.fixed);
    EXPECT_EQ(gdi::TextWidth(font, "ilil", 4) == gdi::TextWidth(font, "WMWM", 4), row.fixed);
  }
  EXPECT_EQ(gdi::StockFont(LTGRAY_BRUSH), 0) << "no font behind a brush's index";
}

TEST_F(Fonts, ADCWithoutAFontDrawsInTheSystemFont) {
  MemoryDC m = MakeMemoryDC(4, 4);
  TEXTMETRIC tm{};
  ASSERT_TRUE(GetTextMetrics(m.dc, &tm));
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  EXPECT_EQ(gdi::FontHeight(0), 16);
  EXPECT_EQ(LOWORD(GetTextExtent(m.dc, "OK", 2)), gdi::TextWidth(gdi::SystemFont(), "OK", 2));
  EXPECT_FALSE(GetTextMetrics(0, &tm));
}

TEST_F(Fonts, TheSystemFontSurvivesAResetOfGdi) {
  HFONT before = gdi::SystemFont();
  ASSERT_NE(before, 0);
  HFONT list = MakeListFont();
  gdi::ResetGdi();
  gdi::ResetFonts();
  EXPECT_EQ(gdi::GetFont(list), nullptr) << "a reset frees every font the program made";
  HFONT after = gdi::SystemFont();
  ASSERT_NE(gdi::GetFont(after), nullptr);
  EXPECT_EQ(gdi::FontHeight(after), 16);
  EXPECT_GT(gdi::TextWidth(after, "File", 4), 0) << "the face was opened again";
}

TEST_F(Fonts, DeletingAFontFreesItsHandle) {
  HFONT font = MakeListFont();
  ASSERT_NE(gdi::GetFont(font), nullptr);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(gdi::GetFont(font), nullptr);
  MemoryDC m = MakeMemoryDC(4, 4);
  EXPECT_EQ(SelectObject(m.dc, font), 0) << "a deleted font cannot be selected";
}

// The width of a glyph's first vertical stroke, on the row three tenths up
// its ink: above the serifs, below the middle arm of an F.
int StemWidth(HFONT font, char c) {
  const gdi::Glyph &glyph = gdi::GlyphFor(*gdi::GetFont(font), (uint8_t)c);
  int top = 0;
  for (const gdi::InkSpan &span : glyph.ink)
    top = std::min<int>(top, span.y);
  int row = -1 - (-top * 3) / 10;
  int width = 0, left = INT_MAX;
  for (const gdi::InkSpan &span : glyph.ink)
    if (span.y == row && span.x0 < left) {
      left = span.x0;
      width = span.x1 - span.x0;
    }
  return width;
}

// In black and white a stem is a whole number of pixels, and one face's
// capitals must not be bolder than its small letters: at every size the
// stems of T, D, F, H, I, L and E are as wide as that of l. (N's first
// stroke is a hairline in a serif face.) Liberation 2 fails this at 12 to
// 14 pixels to the em; scripts/setup installs Liberation 1 beside it.
TEST_F(Fonts, CapitalsHaveTheStemsOfSmallLettersAtEverySize) {
  struct Case {
    const char *name;
    const char *face;
    int weight, pitchAndFamily;
  } cases[] = {
      {"the dialogs' Times New Roman", "Times New Roman", FW_NORMAL, FF_ROMAN},
      {"Times New Roman, bold", "Times New Roman", FW_BOLD, FF_ROMAN},
      {"Arial", "Arial", FW_NORMAL, FF_SWISS},
      {"Arial, bold", "Arial", FW_BOLD, FF_SWISS},
      {"Courier New", "Courier New", FW_NORMAL, FIXED_PITCH | FF_MODERN},
      {"the list's sans-serif", nullptr, FW_NORMAL, VARIABLE_PITCH | FF_SWISS},
      {"the system font's bold sans-serif", nullptr, FW_BOLD, VARIABLE_PITCH | FF_SWISS},
  };
  for (const Case &row : cases)
    for (int em = 9; em <= 20; ++em) {
      HFONT font = MakeFont(-em, row.weight, row.pitchAndFamily, row.face);
      SCOPED_TRACE(std::string(row.name) + " (" + FontFamily(font) + ") at " + std::to_string(em) +
                   " pixels to the em");
      int small = StemWidth(font, 'l');
      EXPECT_GT(small, 0);
      for (char capital : std::string("TDFHILE"))
        EXPECT_EQ(StemWidth(font, capital), small) << capital;
      DeleteObject(font);
    }
}

bool SameInk(const gdi::Glyph &a, const gdi::Glyph &b) {
  if (a.ink.size() != b.ink.size())
    return false;
  for (size_t i = 0; i < a.ink.size(); ++i)
    if (a.ink[i].y != b.ink[i].y || a.ink[i].x0 != b.ink[i].x0 || a.ink[i].x1 != b.ink[i].x1)
      return false;
  return true;
}

// scripts/setup installs a CJK face; the list font's face has no CJK.
TEST_F(Fonts, ACharacterTheFaceLacksComesFromAnInstalledFaceThatHasIt) {
  if (!testsupport::Run("fc-list ':charset=732b' | grep -q ."))
    GTEST_SKIP() << "no installed font has U+732B";
  HFONT font = MakeListFont();
  gdi::Font *f = gdi::GetFont(font);
  ASSERT_EQ(FT_Get_Char_Index(FaceOf(font), 0x732B), 0u) << "the list face has CJK after all";
  const gdi::Glyph cat = gdi::GlyphFor(*f, 0x732B);          // 猫
  const gdi::Glyph nowhere = gdi::GlyphFor(*f, 0x10FFFD);    // a private code no face has
  const gdi::Glyph nowhereToo = gdi::GlyphFor(*f, 0x10FFFC); // the same box
  EXPECT_FALSE(cat.ink.empty());
  EXPECT_GT(cat.advance, f->averageWidth) << "a CJK character is about an em wide";
  EXPECT_FALSE(SameInk(cat, nowhere)) << "the character is drawn as the missing box";
  EXPECT_TRUE(SameInk(nowhere, nowhereToo)) << "characters that no face has share the box";
  EXPECT_FALSE(nowhere.ink.empty());
  // Its ink stays in the font's cell.
  for (const gdi::InkSpan &span : cat.ink) {
    EXPECT_GE(span.y, -f->ascent);
    EXPECT_LT(span.y, f->descent);
  }
  EXPECT_EQ(gdi::GetFont(font)->glyphs->fallbacks.size(), 1u);
}

// The font mapper's answers are kept in fonts.cache in the Windows
// directory for the next run, which takes them without asking fontconfig:
// an answer edited in the file shows. The file holds only while the font
// configuration and the answer's font file are as it says; a link at its
// path is replaced, never written through.
TEST_F(Fonts, TheMapperKeepsItsAnswersForTheNextRun) {
  std::string cache = windir + "/fonts.cache";
  std::string sans = FontFamily(MakeListFont());
  std::string serifFile = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
  struct stat st;
  ASSERT_EQ(stat(serifFile.c_str(), &st), 0);
  std::string facts =
      std::to_string((long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec) + "\t" +
      std::to_string((long long)st.st_size);
  // The file as this run left it: a title, the signature, an answer a line.
  std::istringstream in(testsupport::ReadFile(cache));
  std::string title, signature, line;
  std::getline(in, title);
  std::getline(in, signature);
  std::string serifAnswers, staleAnswers;
  while (std::getline(in, line)) {
    std::string key = line.substr(0, line.find('\t'));
    serifAnswers += key + "\t" + serifFile + "\t0\t" + facts + "\n";
    staleAnswers += key + "\t" + serifFile + "\t0\t1\t" + std::to_string(st.st_size) + "\n";
  }
  ASSERT_FALSE(serifAnswers.empty());
  struct Case {
    const char *what;
    std::string contents;
    bool kept; // the edited answer is taken
  } const cases[] = {
      {"the answers of the last run", title + "\n" + signature + "\n" + serifAnswers, true},
      {"a font file changed since", title + "\n" + signature + "\n" + staleAnswers, false},
      {"another font configuration", title + "\n0000000000000000\n" + serifAnswers, false},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.what);
    Restart(24);
    testsupport::WriteFile(cache, row.contents);
    std::string family = FontFamily(MakeListFont());
    EXPECT_EQ(family == sans, !row.kept) << family;
  }
  // A link planted at the cache's path is replaced by the file, never
  // followed when the cache is written.
  Restart(24);
  std::string victim = root + "/victim";
  testsupport::WriteFile(victim, "keep me");
  unlink(cache.c_str());
  ASSERT_EQ(symlink(victim.c_str(), cache.c_str()), 0);
  EXPECT_EQ(FontFamily(MakeListFont()), sans);
  EXPECT_EQ(testsupport::ReadFile(victim), "keep me");
  struct stat link;
  ASSERT_EQ(lstat(cache.c_str(), &link), 0);
  EXPECT_TRUE(S_ISREG(link.st_mode));
}

} // namespace
