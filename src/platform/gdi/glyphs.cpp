// Glyphs: FreeType's monochrome glyphs kept per font as spans of ink, so a
// list of names redraws without touching the rasterizer.
#include "gdi/text.h"

#include "text/characters.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstring>

namespace gdi {

namespace {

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
  std::string_view bytes(text, (size_t)length);
  for (size_t at = 0; at < bytes.size();) {
    characters::Character c = characters::At(bytes, at);
    width = std::min(width + GlyphFor(*f, c.code).advance, 0x7FFF);
    at += c.length;
  }
  return width;
}

} // namespace gdi
