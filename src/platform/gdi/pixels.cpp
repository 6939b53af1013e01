// Pixels at each display depth and the conversion of colours into them. Only
// the three PixelOps tables know how a pixel is laid out in a row; at 8 bits
// a colour becomes the nearest hardware slot the DC's palette may use.
#include "gdi/internal.h"

#include <cstring>

namespace gdi {

namespace {

void FillSpan8(uint8_t *row, int x0, int x1, uint32_t pixel) {
  // Needs x1 >= x0, because the length becomes a size_t and a negative one would turn huge; equal
  // ends write nothing.
  memset(row + x0, (uint8_t)pixel, (size_t)(x1 - x0));
}
void Put8(uint8_t *row, int x, uint32_t pixel) {
  row[x] = (uint8_t)pixel;
}
uint32_t Get8(const uint8_t *row, int x) {
  return row[x];
}

// Wider pixels go through memcpy: the rows are bytes, and a fixed-size copy
// compiles to a plain store without breaking the aliasing rules.
template <typename Word> void FillSpanWords(uint8_t *row, int x0, int x1, uint32_t pixel) {
  Word w = (Word)pixel;
  uint8_t *p = row + (size_t)x0 * sizeof(Word);
  for (int x = x0; x < x1; ++x, p += sizeof(Word))
    memcpy(p, &w, sizeof(Word));
}
template <typename Word> void PutWord(uint8_t *row, int x, uint32_t pixel) {
  Word w = (Word)pixel;
  memcpy(row + (size_t)x * sizeof(Word), &w, sizeof(Word));
}
template <typename Word> uint32_t GetWord(const uint8_t *row, int x) {
  Word w;
  memcpy(&w, row + (size_t)x * sizeof(Word), sizeof(Word));
  return w;
}

const PixelOps Ops8 = {FillSpan8, Put8, Get8};
const PixelOps Ops16 = {FillSpanWords<uint16_t>, PutWord<uint16_t>, GetWord<uint16_t>};
// A 24-bit pixel takes four bytes in a row, as 0x00RRGGBB, so it shares the 32-bit word functions.
const PixelOps Ops24 = {FillSpanWords<uint32_t>, PutWord<uint32_t>, GetWord<uint32_t>};

int Distance(const display::Rgb &c, uint8_t r, uint8_t g, uint8_t b) {
  int dr = c.r - r, dg = c.g - g, db = c.b - b;
  return dr * dr + dg * dg + db * db;
}

uint8_t SearchNearest(const Palette &palette, uint8_t r, uint8_t g, uint8_t b) {
  int best = 0, bestDistance = 1 << 30;
  ForEachMatchSlot(palette, [&](int slot) {
    int d = Distance(display::HardwarePalette[slot], r, g, b);
    // Strictly less, so of two slots equally near the first one visited wins. BuildInverse breaks
    // ties the same way, which keeps DIB colours in step with this search.
    if (d < bestDistance)
      best = slot, bestDistance = d;
    return bestDistance != 0; // an exact match ends the search
  });
  return (uint8_t)best;
}

size_t CacheSlot(uint32_t rgb) {
  // The product wraps at 32 bits and the shift keeps its top 12: rgb 1 gives 2654435761 >> 20 =
  // 2531, then the remainder by Size.
  return (rgb * 2654435761u >> 20) % ColorCache::Size;
}

} // namespace

const PixelOps &OpsFor(int depth) {
  if (depth == 8)
    return Ops8;
  if (depth == 16)
    return Ops16;
  return Ops24;
}

uint8_t NearestSlot(Palette &palette, uint8_t r, uint8_t g, uint8_t b) {
  ColorCache &cache = palette.nearest;
  if (cache.keys.empty()) {
    cache.keys.assign(ColorCache::Size, 0);
    cache.pixels.assign(ColorCache::Size, 0);
  }
  uint32_t rgb = display::Pack888(r, g, b);
  // Bit 24 marks a filled cell. Without it black would have key 0, match a cell never written and
  // return its 0 without a search.
  uint32_t key = 0x01000000 | rgb;
  size_t slot = CacheSlot(rgb);
  // Colours that share a cell replace each other. The whole colour is compared, so a collision
  // costs a new search, not a wrong slot.
  if (cache.keys[slot] != key) {
    cache.keys[slot] = key;
    cache.pixels[slot] = SearchNearest(palette, r, g, b);
  }
  return cache.pixels[slot];
}

uint8_t NearestStaticSlot(uint8_t r, uint8_t g, uint8_t b) {
  // Matching through the default palette keeps the result independent of the palette a DC has
  // selected.
  return NearestSlot(DefaultPalette(), r, g, b);
}

uint32_t PixelOfRgb(int depth, uint8_t r, uint8_t g, uint8_t b) {
  if (depth == 8)
    return NearestStaticSlot(r, g, b);
  if (depth == 16)
    return display::Pack555(r, g, b);
  return display::Pack888(r, g, b);
}

COLORREF ColorOfPixel(int depth, uint32_t pixel) {
  // At 8 bits the answer follows the hardware palette of the moment, so the same pixel can read as
  // another colour after a realization.
  display::Rgb c = depth == 8    ? display::HardwarePalette[pixel & 0xFF]
                   : depth == 16 ? display::Unpack555(pixel)
                                 : display::Unpack888(pixel);
  return RGB(c.r, c.g, c.b);
}

uint32_t PaletteEntryPixel(const Palette &palette, size_t index, int depth) {
  // An index past the end falls back to entry 0, so callers must first rule out an empty palette,
  // as PixelOf and FillLookup do.
  if (index >= palette.entries.size())
    index = 0;
  if (depth == 8)
    return palette.mapping[index];
  const PALETTEENTRY &e = palette.entries[index];
  return PixelOfRgb(depth, e.peRed, e.peGreen, e.peBlue);
}

uint32_t PixelOf(HDC dc, COLORREF color) {
  DC *d = GetDC(dc);
  Palette *palette = d ? GetPalette(d->palette) : nullptr;
  if (!palette)
    palette = &DefaultPalette();
  int depth = ScreenDepth();
  // A high byte of 1 makes the low word an entry number: 0x01000005 asks for entry 5.
  if ((color >> 24) == 1 && !palette->entries.empty()) // PALETTEINDEX
    return PaletteEntryPixel(*palette, color & 0xFFFF, depth);
  uint8_t r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  // PixelOfRgb would match only through the default palette here; this uses the DC's own.
  if (depth == 8)
    return NearestSlot(*palette, r, g, b);
  return PixelOfRgb(depth, r, g, b);
}

} // namespace gdi
