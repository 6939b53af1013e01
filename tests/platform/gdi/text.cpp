// Text output: where TextOut puts its ink and its background, the clip, the
// decoding of names, DrawText's alignment, lines and '&' mnemonics.
#include "gdi/text.h"
#include "gdi_test.h"

#include <cstring>

namespace {

// Draws text into memory bitmaps prefilled with a marker value and reads the raw pixels back, so
// untouched, ink and background pixels can be told apart. MakeTextDC gives each drawing the same
// starting state. Many tests render twice, once through the call under test and once through a
// simpler call at a position worked out by hand, then compare the two with Pixels, so no glyph
// shape is stored here. The fixture with a depth parameter repeats the basic placement checks at
// 8, 16 and 24 bits. The tests rest on the list font having a 14-row cell.
constexpr uint32_t Sentinel = 0x5A;
constexpr COLORREF Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255);

// A positive height asks GDI for a character cell of 14 rows, not an em of 14, and the line
// heights expected below depend on that. With no face name, the character set, pitch and family
// decide the face.
HFONT MakeListFont() {
  return CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, nullptr);
}

// A bitmap of the sentinel with the list font selected, red text, transparent.
MemoryDC MakeTextDC(int width, int height) {
  MemoryDC m = MakeMemoryDC(width, height);
  // The fill must differ from the stored value of the ink at each depth used, or drawn pixels
  // would pass for untouched ones.
  FillRaw(m.bitmap, Sentinel);
  SelectObject(m.dc, MakeListFont());
  SetTextColor(m.dc, Red);
  // With a transparent background only glyph pixels change. Tests that want the cell box filled
  // switch to OPAQUE themselves.
  SetBkMode(m.dc, TRANSPARENT);
  return m;
}

// Flattens the bitmap row by row, so pixel (x, y) is at y * width + x. Callers index with a
// literal width, which must equal the one they gave MakeTextDC.
std::vector<uint32_t> Pixels(HBITMAP bitmap) {
  display::Surface &s = gdi::GetBitmap(bitmap)->surface;
  std::vector<uint32_t> all;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      all.push_back(RawPixel(bitmap, x, y));
  return all;
}

struct InkBox {
  int count = 0;
  // Starts inside out, so the first ink pixel sets all four edges. With no ink it stays that way,
  // and a check on the left edge then fails rather than passing by accident.
  gdi::Rect bounds{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
};

// The right and bottom edges are one past the last ink pixel: a single pixel at (7, 5) gives the
// bounds 7, 5, 8, 6 and a count of 1.
InkBox InkOf(HBITMAP bitmap, uint32_t ink) {
  display::Surface &s = gdi::GetBitmap(bitmap)->surface;
  InkBox box;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      if (RawPixel(bitmap, x, y) == ink) {
        ++box.count;
        box.bounds = {std::min(box.bounds.left, x), std::min(box.bounds.top, y),
                      std::max(box.bounds.right, x + 1), std::max(box.bounds.bottom, y + 1)};
      }
  return box;
}

// Half-open like the rectangles it tests: a pixel at r.right or r.bottom is outside, so two boxes
// that touch share no pixel.
bool Inside(const gdi::Rect &r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

class TextAtDepth : public GdiDepthTest {};

TEST_P(TextAtDepth, TextOutInksOnlyInsideItsCellBoxInTheTextColour) {
  MemoryDC m = MakeTextDC(120, 40);
  const char *name = "Quilvo.gif";
  // GetTextExtent packs the width into the low word and the height into the high word.
  int width = LOWORD(GetTextExtent(m.dc, name, 10));
  ASSERT_TRUE(TextOut(m.dc, 7, 5, name, 10));
  uint32_t ink = gdi::PixelOf(m.dc, Red);
  gdi::Rect box{7, 5, 7 + width, 5 + 14};
  int inked = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) {
      uint32_t p = RawPixel(m.bitmap, x, y);
      // Just two values are allowed, so a blended edge pixel fails as well as a wrong colour.
      ASSERT_TRUE(p == Sentinel || p == ink) << "a pixel of neither colour at " << x << "," << y;
      if (p == ink) {
        ASSERT_TRUE(Inside(box, x, y)) << "ink outside the text's box at " << x << "," << y;
        ++inked;
      }
    }
  // Ten characters must leave more than 40 ink pixels, which rules out a blank or nearly blank
  // result that would meet the box check.
  EXPECT_GT(inked, 40);
  InkBox drawn = InkOf(m.bitmap, ink);
  // Glyphs may have a little empty space at their sides, so the ink may start up to 2 pixels after
  // x = 7 and end up to 3 before the full extent.
  EXPECT_LE(drawn.bounds.left, 9) << "the text starts at its x";
  EXPECT_GE(drawn.bounds.right, 7 + width - 3) << "and reaches the end of its extent";
}

TEST_P(TextAtDepth, OpaqueFillsTheCellBoxAndTransparentLeavesItAlone) {
  for (int mode : {OPAQUE, TRANSPARENT}) {
    SCOPED_TRACE(mode == OPAQUE ? "OPAQUE" : "TRANSPARENT");
    MemoryDC m = MakeTextDC(80, 30);
    // Replaces the TRANSPARENT mode that MakeTextDC set; the second pass sets the same mode again.
    SetBkMode(m.dc, mode);
    SetBkColor(m.dc, Blue);
    int width = LOWORD(GetTextExtent(m.dc, "Sort", 4));
    ASSERT_TRUE(TextOut(m.dc, 3, 4, "Sort", 4));
    uint32_t ink = gdi::PixelOf(m.dc, Red), background = gdi::PixelOf(m.dc, Blue);
    gdi::Rect box{3, 4, 3 + width, 4 + 14};
    int backgroundCount = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 80; ++x) {
        uint32_t p = RawPixel(m.bitmap, x, y);
        // Outside the box nothing may change in either mode. Inside it, a pixel that is not ink
        // must be background when opaque and still the sentinel when transparent.
        if (!Inside(box, x, y)) {
          ASSERT_EQ(p, Sentinel) << x << "," << y;
        } else if (p != ink) {
          ASSERT_EQ(p, mode == OPAQUE ? background : Sentinel) << x << "," << y;
        }
        backgroundCount += p == background;
      }
    if (mode == OPAQUE) {
      // Ink covers less than half of the cell box. For a width of 20 the box has 280 pixels, and
      // more than 140 must be background.
      EXPECT_GT(backgroundCount, width * 14 / 2);
    } else {
      EXPECT_EQ(backgroundCount, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllDepths, TextAtDepth, ::testing::Values(8, 16, 24), DepthName);

class TextOutput : public PlatformTest {};

TEST_F(TextOutput, EveryGlyphOfTheListFontStaysInItsFourteenRowCell) {
  // Eight lines of 28 characters cover 0x20 to 0xFF exactly, as 8 * 28 = 224. Each line gets a
  // band of 20 rows.
  MemoryDC m = MakeTextDC(700, 8 * 20);
  uint32_t ink = gdi::PixelOf(m.dc, Red);
  // The printable characters of Windows-1252, 28 per line, as lone bytes.
  for (int line = 0; line < 8; ++line) {
    std::string text;
    for (int c = 0x20 + line * 28; c < 0x20 + (line + 1) * 28 && c < 0x100; ++c)
      text += (char)c;
    // The 14-row cell starts 3 rows into its band, leaving 3 spare rows above and 3 below. Ink
    // that leaves the cell lands there and is charged to its own line, not to a neighbour.
    TextOut(m.dc, 2, 3 + line * 20, text.c_str(), (int)text.size());
  }
  display::Surface &s = gdi::GetBitmap(m.bitmap)->surface;
  // Both start out of range so the first ink row sets them. The final span counts both ends: rows
  // 1 to 12 give 12, the least accepted.
  int highest = 1 << 20, lowest = -1; // rows of the cell, over all lines
  for (int line = 0; line < 8; ++line) {
    SCOPED_TRACE(line);
    int top = 3 + line * 20;
    for (int y = line * 20; y < line * 20 + 20; ++y)
      for (int x = 0; x < s.width; ++x)
        if (RawPixel(m.bitmap, x, y) == ink) {
          ASSERT_GE(y, top);
          ASSERT_LT(y, top + 14);
          highest = std::min(highest, y - top), lowest = std::max(lowest, y - top);
        }
  }
  // Accented capitals and descenders fill the cell: the face was scaled to
  // it, not to an em of 14.
  EXPECT_GE(lowest - highest + 1, 12);
}

TEST_F(TextOutput, NothingIsDrawnOutsideTheClipOrTheRect) {
  const char *name = "Quilvo";
  MemoryDC reference = MakeTextDC(60, 24);
  TextOut(reference.dc, 3, 2, name, 6);
  std::vector<uint32_t> whole = Pixels(reference.bitmap);

  // The draw function sets up its own clip, and visible repeats that area for the checks. The two
  // must agree, or the test would measure the wrong region.
  struct Case {
    const char *name;
    gdi::Rect visible;
    void (*draw)(HDC dc, const char *text);
  } cases[] = {
      {"DrawText clips to its rectangle",
       {5, 4, 20, 10},
       [](HDC dc, const char *text) {
         RECT r{5, 4, 20, 10};
         SetBkMode(dc, OPAQUE); // the box fill obeys the clip too
         // Text and background are both red, so a fill that escapes the rectangle shows just as
         // escaping ink does.
         SetBkColor(dc, Red);
         DrawText(dc, text, -1, &r, DT_LEFT | DT_NOPREFIX);
       }},
      {"TextOut obeys the DC's visible area",
       {8, 0, 30, 9},
       [](HDC dc, const char *text) {
         gdi::DC *d = gdi::GetDC(dc);
         // The clip is put straight into the DC's own fields, together with the flag that says one
         // is present.
         d->paintClip = {8, 0, 30, 9};
         d->hasPaintClip = true;
         TextOut(dc, 3, 2, text, 6);
       }},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    MemoryDC m = MakeTextDC(60, 24);
    row.draw(m.dc, name);
    std::vector<uint32_t> got = Pixels(m.bitmap);
    int drawn = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 60; ++x) {
        uint32_t p = got[y * 60 + x];
        if (!Inside(row.visible, x, y)) {
          ASSERT_EQ(p, Sentinel) << "outside the clip at " << x << "," << y;
        }
        // Counts changed pixels so that a clip which suppresses everything cannot pass.
        drawn += p != Sentinel;
      }
    EXPECT_GT(drawn, 0);
  }
  // Inside the visible area a clipped TextOut is the unclipped one.
  MemoryDC m = MakeTextDC(60, 24);
  // The loops below repeat this row's visible area, x 8 to 29 and y 0 to 8. Reordering the table
  // or changing its clip means changing them too.
  cases[1].draw(m.dc, name);
  std::vector<uint32_t> got = Pixels(m.bitmap);
  for (int y = 0; y < 9; ++y)
    for (int x = 8; x < 30; ++x)
      ASSERT_EQ(got[y * 60 + x], whole[y * 60 + x]) << x << "," << y;
}

TEST_F(TextOutput, TextHangingOffTheBitmapDrawsWhatIsOnIt) {
  MemoryDC reference = MakeTextDC(40, 20);
  TextOut(reference.dc, 10, 6, "Wg", 2);
  std::vector<uint32_t> whole = Pixels(reference.bitmap);
  // The origin moves from (10, 6) to (4, 3), a shift of 6 and 3, so pixel (0, 0) here is index 3 *
  // 40 + 6 = 126 of the reference.
  MemoryDC m = MakeTextDC(8, 8); // sees the reference's x 6-13, y 3-10
  TextOut(m.dc, 4, 3, "Wg", 2);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(RawPixel(m.bitmap, x, y), whole[(y + 3) * 40 + x + 6]) << x << "," << y;
  // Text wholly off the bitmap still counts as success. These coordinates are near the limits of
  // 16 bits, where adding an extent could overflow a narrow type.
  EXPECT_TRUE(TextOut(m.dc, -30000, -30000, "Wg", 2));
  EXPECT_TRUE(TextOut(m.dc, 30000, 30000, "Wg", 2));
}

TEST_F(TextOutput, ALoneLatin1ByteRendersAsItsUTF8Character) {
  // The bytes must render like sameAs and unlike differentFrom, so two blank results cannot pass.
  // In the first row 0xE9 would open a three-byte UTF-8 sequence, but the '.' after it cannot
  // continue one, so the byte is taken as a character by itself. The last row compares two
  // different code points, U+FFFF and U+E0000, which must draw the same box.
  struct Case {
    const char *name;
    const char *bytes;
    const char *sameAs;
    const char *differentFrom;
  } cases[] = {
      {"e acute", "caf\xE9.gif", "caf\xC3\xA9.gif", "cafe.gif"},
      {"the euro sign of cp1252", "\x80", "\xE2\x82\xAC", "E"},
      {"a character the face lacks gets its box, not nothing", "\xEF\xBF\xBF", "\xF3\xA0\x80\x80",
       " "},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    // Each call draws on a fresh bitmap, so nothing from an earlier text can affect the
    // comparison.
    auto render = [](const char *text) {
      MemoryDC m = MakeTextDC(80, 16);
      TextOut(m.dc, 1, 1, text, (int)strlen(text));
      return Pixels(m.bitmap);
    };
    EXPECT_EQ(render(row.bytes), render(row.sameAs));
    EXPECT_NE(render(row.bytes), render(row.differentFrom));
  }
}

TEST_F(TextOutput, DrawTextAlignsItsLineInTheRectangle) {
  const char *text = "Identify Files";
  MemoryDC probe = MakeTextDC(4, 4);
  int width = LOWORD(GetTextExtent(probe.dc, text, (int)strlen(text)));
  // The rectangle is 100 pixels wide. Wider text would give negative offsets and be clipped, while
  // the TextOut it is compared with is not clipped to the rectangle.
  ASSERT_LT(width, 100);
  // x and y are where TextOut must start to give the same picture. For a width of 71, centring
  // gives 10 + 29 / 2 = 24, the odd pixel going to the right, and right alignment gives 110 - 71 =
  // 39. Vertical centring gives 5 + 16 / 2 = 13.
  struct Case {
    const char *name;
    UINT format;
    int x, y;
  } cases[] = {
      {"left, top", DT_LEFT | DT_SINGLELINE, 10, 5},
      {"centred", DT_CENTER | DT_SINGLELINE, 10 + (100 - width) / 2, 5},
      {"right", DT_RIGHT | DT_SINGLELINE, 110 - width, 5},
      {"centred both ways", DT_CENTER | DT_VCENTER | DT_SINGLELINE, 10 + (100 - width) / 2,
       5 + (30 - 14) / 2},
      {"vertical centring needs a single line", DT_LEFT | DT_VCENTER, 10, 5},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    MemoryDC drawn = MakeTextDC(130, 40), expected = MakeTextDC(130, 40);
    RECT r{10, 5, 110, 35};
    // The result is the height of the one line, 14, even when vertical centring moves that line
    // down.
    EXPECT_EQ(DrawText(drawn.dc, text, -1, &r, row.format), 14);
    TextOut(expected.dc, row.x, row.y, text, (int)strlen(text));
    EXPECT_EQ(Pixels(drawn.bitmap), Pixels(expected.bitmap));
  }
}

TEST_F(TextOutput, DrawTextBreaksLinesAndMeasuresThem) {
  MemoryDC m = MakeTextDC(4, 4);
  int ab = LOWORD(GetTextExtent(m.dc, "ab", 2)), wide = LOWORD(GetTextExtent(m.dc, "wxyz", 4));
  struct Case {
    const char *name;
    const char *text;
    UINT format;
    // The width is that of the widest line. A negative value means it is not known exactly and is
    // checked only against a lower bound.
    int width, height;
  } cases[] = {
      {"two lines", "ab\nwxyz", DT_LEFT, wide, 28},
      {"CR LF is one break", "ab\r\nwxyz", DT_LEFT, wide, 28},
      {"a final break adds no line", "ab\n", DT_LEFT, ab, 14},
      {"an empty line between", "ab\n\nwxyz", DT_LEFT, wide, 42},
      {"a single line ignores breaks", "ab\nwxyz", DT_SINGLELINE, -1, 14},
      {"an empty text is one empty line", "", DT_LEFT, 0, 14},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    // Starts empty, so right and bottom must come from the measurement while left and top stay as
    // the fixed corner.
    RECT r{3, 7, 3, 7};
    EXPECT_EQ(DrawText(m.dc, row.text, -1, &r, row.format | DT_CALCRECT), row.height);
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 7);
    EXPECT_EQ(r.bottom, 7 + row.height);
    if (row.width >= 0) {
      EXPECT_EQ(r.right, 3 + row.width);
    } else {
      // On a single line "ab", the break and "wxyz" stand side by side, so the width exceeds that
      // of "wxyz" alone.
      EXPECT_GT(r.right, 3 + wide);
    }
  }
  // The second line is drawn one cell below the first.
  MemoryDC drawn = MakeTextDC(60, 40), expected = MakeTextDC(60, 40);
  RECT r{2, 3, 60, 40};
  DrawText(drawn.dc, "ab\r\nwxyz", -1, &r, DT_LEFT);
  TextOut(expected.dc, 2, 3, "ab", 2);
  // Row 17 is the first line's row 3 plus the cell height of 14. The comparison also shows that
  // the CR leaves no mark.
  TextOut(expected.dc, 2, 17, "wxyz", 4);
  EXPECT_EQ(Pixels(drawn.bitmap), Pixels(expected.bitmap));
}

TEST_F(TextOutput, DrawTextWithWordBreaksWrapsBetweenWordsWithinTheRectangle) {
  MemoryDC m = MakeTextDC(4, 4);
  auto extent = [&](const char *t) { return (int)LOWORD(GetTextExtent(m.dc, t, (int)strlen(t))); };
  // These widths set the boxes below. A box of oneTwo + 2 holds "one two" but not the next word,
  // so the line must break before "three".
  int oneTwo = extent("one two"), three = extent("three");
  struct Case {
    const char *name;
    const char *text;
    int boxWidth;
    std::vector<const char *> lines; // what each line shows
  } cases[] = {
      {"what fits stays on one line", "one two three", extent("one two three"), {"one two three"}},
      {"a break between words, the space dropped",
       "one two three",
       oneTwo + 2,
       {"one two", "three"}},
      {"each word alone when only one fits", "one two three", three, {"one", "two", "three"}},
      {"a word wider than the box stays whole", "onetwothree", three, {"onetwothree"}},
      {"hard breaks still break", "one\ntwo three", extent("two three"), {"one", "two three"}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    int lineHeight = 14, boxHeight = 60;
    // With DT_CALCRECT the right edge is an input too: it sets the wrapping width, while the
    // bottom starts equal to the top.
    RECT calc{5, 4, (int16_t)(5 + row.boxWidth), 4};
    EXPECT_EQ(DrawText(m.dc, row.text, -1, &calc, DT_LEFT | DT_WORDBREAK | DT_CALCRECT),
              (int)row.lines.size() * lineHeight);
    // The bitmap is larger than the box by 4 rows above and below and has free columns to the
    // right, so text drawn past the box would show in the comparison.
    MemoryDC drawn = MakeTextDC(200, boxHeight + 8), expected = MakeTextDC(200, boxHeight + 8);
    RECT box{5, 4, (int16_t)(5 + row.boxWidth), (int16_t)(4 + boxHeight)};
    DrawText(drawn.dc, row.text, -1, &box, DT_LEFT | DT_WORDBREAK);
    // Each line as a single line of its own, clipped to the box's width.
    for (size_t i = 0; i < row.lines.size(); ++i) {
      RECT line{box.left, (int16_t)(box.top + i * lineHeight), box.right,
                (int16_t)(box.top + (i + 1) * lineHeight)};
      // DrawText rather than TextOut, because it clips: "onetwothree" is wider than its box and
      // must be cut at the same column on both sides. The second line spans rows 18 to 31.
      DrawText(expected.dc, row.lines[i], -1, &line, DT_LEFT | DT_SINGLELINE);
    }
    EXPECT_EQ(Pixels(drawn.bitmap), Pixels(expected.bitmap));
  }
}

TEST_F(TextOutput, CentredWrappedLinesCentreEachLine) {
  MemoryDC m = MakeTextDC(4, 4);
  int width = LOWORD(GetTextExtent(m.dc, "three", 5));
  MemoryDC drawn = MakeTextDC(120, 40), expected = MakeTextDC(120, 40);
  // Ten pixels wider than "three", which leaves that word 5 on each side and is too narrow for
  // both words together.
  RECT box{0, 0, (int16_t)(width + 10), 40};
  DrawText(drawn.dc, "one three", -1, &box, DT_CENTER | DT_WORDBREAK);
  int one = LOWORD(GetTextExtent(m.dc, "one", 3));
  // Each line is centred by its own width. If "three" were 30 wide and "one" 20, "one" would start
  // at (40 - 20) / 2 = 10 and "three" at 5.
  TextOut(expected.dc, (width + 10 - one) / 2, 0, "one", 3);
  TextOut(expected.dc, 5, 14, "three", 5);
  EXPECT_EQ(Pixels(drawn.bitmap), Pixels(expected.bitmap));
}

TEST_F(TextOutput, AnAmpersandUnderlinesTheNextCharacter) {
  MemoryDC probe = MakeTextDC(4, 4);
  // The rectangle starts at x = 0, so its right edge after measuring is the width itself.
  auto calcWidth = [&](const char *text, UINT format) {
    RECT r{0, 0, 0, 0};
    DrawText(probe.dc, text, -1, &r, format | DT_CALCRECT | DT_SINGLELINE);
    return (int)r.right;
  };
  auto extent = [&](const char *text) {
    return (int)LOWORD(GetTextExtent(probe.dc, text, (int)strlen(text)));
  };
  // A marking '&' takes no width, a doubled one takes the width of a single '&', and one at the
  // end with nothing to mark vanishes. DT_NOPREFIX turns all of this off.
  EXPECT_EQ(calcWidth("&Open", 0), extent("Open"));
  EXPECT_EQ(calcWidth("A&&B", 0), extent("A&B"));
  EXPECT_EQ(calcWidth("&Open", DT_NOPREFIX), extent("&Open"));
  EXPECT_EQ(calcWidth("Open&", 0), extent("Open"));

  TEXTMETRIC tm{};
  GetTextMetrics(probe.dc, &tm);
  struct Case {
    const char *name;
    const char *text;
    UINT format;
    const char *plain;      // what TextOut draws of it
    const char *before;     // the text before the underlined character
    const char *underlined; // "": nothing is underlined
  } cases[] = {
      {"the first character", "&Open", 0, "Open", "", "O"},
      {"a later character", "E&xit", 0, "Exit", "E", "x"},
      {"a doubled ampersand is literal", "A&&B", 0, "A&B", "", ""},
      {"DT_NOPREFIX shows the ampersand", "&Open", DT_NOPREFIX, "&Open", "", ""},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    MemoryDC drawn = MakeTextDC(80, 20), plain = MakeTextDC(80, 20);
    RECT r{4, 2, 80, 20};
    DrawText(drawn.dc, row.text, -1, &r, row.format | DT_SINGLELINE);
    TextOut(plain.dc, 4, 2, row.plain, (int)strlen(row.plain));
    // The columns the underline may use. For "E&xit" they start after the width of "E" and run for
    // the width of "x". With nothing underlined the range is empty, so any difference fails.
    int from = 4 + extent(row.before), to = from + extent(row.underlined);
    std::vector<uint32_t> got = Pixels(drawn.bitmap), want = Pixels(plain.bitmap);
    int differences = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 80; ++x) {
        if (got[y * 80 + x] == want[y * 80 + x])
          continue;
        ++differences;
        // The text's top is row 2, so rows from 2 + tmAscent on lie below the baseline. With an
        // ascent of 11 that means row 13 or lower.
        EXPECT_TRUE(x >= from && x < to && y > 2 + tm.tmAscent - 1) << x << "," << y;
      }
    if (*row.underlined) {
      EXPECT_GE(differences, 1) << "no underline";
    } else {
      EXPECT_EQ(differences, 0);
    }
  }
}

TEST(Mnemonic, TheFirstMarkedCharacterInLowerCase) {
  // Pairs are consumed from the left: in "A&&&B" the first two make a literal '&' and the third
  // marks B. The first mark wins, and 0 means there is none.
  struct Case {
    const char *text;
    char mnemonic;
  } cases[] = {
      {"&Open", 'o'}, {"E&xit", 'x'}, {"A&&B", 0},   {"A&&&B", 'b'}, {"Open&", 0},
      {"", 0},        {"&&", 0},      {"&1st", '1'}, {"&A &B", 'a'},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(gdi::MnemonicOf(c.text), c.mnemonic);
  }
}

TEST_F(TextOutput, TheGlyphCacheOfAFontStaysBounded) {
  MemoryDC m = MakeTextDC(40, 20);
  gdi::Font *font = gdi::FontOfDC(m.dc);
  ASSERT_NE(font, nullptr);
  // A directory of names in many scripts: each character once.
  for (uint32_t code = 0x4E00; code < 0x4E00 + 3 * gdi::MaxOtherGlyphs; ++code) {
    // Encodes the code point as three UTF-8 bytes: 0x4E00 becomes E4 B8 80. There is no
    // terminator, so the length is passed to TextOut.
    char utf8[3] = {(char)(0xE0 | code >> 12), (char)(0x80 | (code >> 6 & 0x3F)),
                    (char)(0x80 | (code & 0x3F))};
    TextOut(m.dc, 0, 0, utf8, 3);
    // Checked after each character, so a cache that overshoots and is trimmed later fails too. The
    // loop runs through three times the limit, and one entry over it is tolerated.
    ASSERT_LE(font->glyphs->others.size(), gdi::MaxOtherGlyphs + 1);
  }
}

} // namespace
