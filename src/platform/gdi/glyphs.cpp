// Characters and their glyphs: text bytes decoded as UTF-8 with Windows-1252
// for whatever is not, and FreeType's monochrome glyphs kept per font as
// spans of ink, so a list of names redraws without touching the rasterizer.
#include "gdi/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstring>

namespace gdi {

namespace {

// 0x80-0x9F of Windows-1252; the five bytes it leaves undefined become U+FFFD.
constexpr uint16_t Windows1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// The rows of a rendered bitmap as runs of set pixels, rows counted from
// the baseline (negative above it).
void AppendInk(const FT_Bitmap &bitmap, int left, int top, std::vector<InkSpan> &ink) {
  int pitch = bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch;
  for (int r = 0; r < (int)bitmap.rows; ++r) {
    // A negative pitch stores the bottom row first.
    const uint8_t *row =
        bitmap.buffer + (size_t)pitch * (bitmap.pitch < 0 ? bitmap.rows - 1 - r : r);
    auto set = [&](int x) {
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
        return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
      return bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && row[x] >= 128;
    };
    for (int x = 0; x < (int)bitmap.width;) {
      if (!set(x)) {
        ++x;
        continue;
      }
      int start = x;
      while (x < (int)bitmap.width && set(x))
        ++x;
      ink.push_back({(int16_t)(r - top), (int16_t)(left + start), (int16_t)(left + x)});
    }
  }
}

Glyph Render(Font &font, uint32_t code) {
  Glyph glyph;
  auto face = (FT_Face)font.ftFace;
  if (!face) {
    glyph.advance = font.averageWidth;
    return glyph;
  }
  // A character the face lacks comes from another installed face; when no
  // face has it, it gets glyph 0, the font's own "missing" box.
  FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0 && code >= 0x80)
    if (auto fallback = (FT_Face)FallbackFaceFor(font, code)) {
      face = fallback;
      index = FT_Get_Char_Index(face, code);
    }
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0 &&
      (index == 0 || FT_Load_Glyph(face, 0, FT_LOAD_TARGET_MONO) != 0))
    return glyph;
  FT_GlyphSlot slot = face->glyph;
  if (font.glyphs->slanted)
    FT_GlyphSlot_Oblique(slot);
  if (font.glyphs->emboldened)
    FT_GlyphSlot_Embolden(slot);
  glyph.advance = (int)((slot->advance.x + 32) >> 6);
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
    return glyph;
  AppendInk(slot->bitmap, slot->bitmap_left, slot->bitmap_top, glyph.ink);
  return glyph;
}

} // namespace

uint32_t Windows1252(uint8_t byte) {
  if (byte >= 0x80 && byte < 0xA0)
    return Windows1252High[byte - 0x80];
  return byte;
}

uint32_t NextCharacter(const char *text, int length, int *pos) {
  const auto *s = (const uint8_t *)text;
  int at = *pos;
  uint8_t lead = s[at];
  *pos = at + 1;
  int extra = 0;
  uint32_t code = 0, least = 0;
  if (lead < 0x80)
    return lead;
  if (lead >= 0xC2 && lead <= 0xDF)
    extra = 1, code = lead & 0x1F, least = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF)
    extra = 2, code = lead & 0x0F, least = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4)
    extra = 3, code = lead & 0x07, least = 0x10000;
  else
    return Windows1252(lead);
  if (length - at - 1 < extra)
    return Windows1252(lead);
  for (int k = 1; k <= extra; ++k) {
    if ((s[at + k] & 0xC0) != 0x80)
      return Windows1252(lead);
    code = code << 6 | (s[at + k] & 0x3F);
  }
  // Overlong forms and surrogates are no characters: their bytes stand alone.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return Windows1252(lead);
  *pos = at + 1 + extra;
  return code;
}

const Glyph &GlyphFor(Font &font, uint32_t code) {
  GlyphCache &cache = *font.glyphs;
  if (code < 256) {
    if (!cache.latinReady[code]) {
      cache.latin[code] = Render(font, code);
      cache.latinReady[code] = true;
    }
    return cache.latin[code];
  }
  auto found = cache.others.find(code);
  if (found != cache.others.end())
    return found->second;
  return cache.others.emplace(code, Render(font, code)).first->second;
}

void ForgetOtherGlyphsIfFull(Font &font) {
  if (font.glyphs->others.size() > MaxOtherGlyphs)
    font.glyphs->others.clear();
}

int TextWidth(HFONT font, const char *text, int length) {
  Font *f = GetFont(font ? font : SystemFont());
  if (!f || !text)
    return 0;
  if (length < 0)
    length = (int)strlen(text);
  ForgetOtherGlyphsIfFull(*f);
  int width = 0;
  for (int pos = 0; pos < length;)
    width = std::min(width + GlyphFor(*f, NextCharacter(text, length, &pos)).advance, 0x7FFF);
  return width;
}

} // namespace gdi
