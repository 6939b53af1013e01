// What GDI's files of fonts and text (font.cpp, glyphs.cpp, text.cpp) share
// among themselves and with their tests: the font mapper's answer, and a
// font's scaling and its cache of rendered glyphs. Text bytes become
// characters by the rule of text/characters.h.
#pragma once

#include "gdi/gdi.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace gdi {

// The mapper's answer for a request of CreateFont.
struct FontChoice {
  std::string file;
  int index = 0;
};
bool ChooseFont(const std::string &face, int weight, bool italic, int pitchAndFamily,
                FontChoice *choice);
// The answers of earlier runs (fontcache.cpp), by the request's key: one
// kept while the font configuration and the font file are unchanged.
bool RecallFontChoice(const std::string &key, FontChoice *choice);
void KeepFontChoice(const std::string &key, const FontChoice &choice);

// One row span of ink, relative to the pen position on the baseline.
struct InkSpan {
  int16_t y, x0, x1; // y grows downwards: -1 is the row just above the baseline
};

struct Glyph {
  int advance = 0;
  std::vector<InkSpan> ink;
};

// A face that holds characters the font's own face lacks, at its size.
struct FallbackFace {
  std::string file;
  int index = 0;
  void *ftFace = nullptr; // FT_Face, owned
};
constexpr size_t MaxFallbackFaces = 8;

struct GlyphCache {
  bool emboldened = false, slanted = false; // the face lacks the weight or the slant asked for
  int emPixels = 0;                         // rounded, for the internal leading
  long sizeX64 = 0, sizeY64 = 0;            // the em as FT_Set_Char_Size had it
  std::vector<FallbackFace> fallbacks;
  // Glyphs of the first 256 code points sit in a table, the rest in a map that
  // is emptied when it grows past a bound, so odd names cannot fill memory.
  Glyph latin[256];
  bool latinReady[256] = {};
  std::unordered_map<uint32_t, Glyph> others;
};
constexpr size_t MaxOtherGlyphs = 2048;

// The face that draws a character the font's face lacks: another installed
// face that fontconfig's fallback finds for it (FT_Face), null when none has
// it.
void *FallbackFaceFor(Font &font, uint32_t code);

// The glyph of a code point, rendered on first use.
const Glyph &GlyphFor(Font &font, uint32_t code);
void ForgetOtherGlyphsIfFull(Font &font);

// The font a DC draws with: its selected font, else the system font; null
// only when not even the system font can be made.
Font *FontOfDC(HDC dc);

} // namespace gdi
