// What the files of GDI share among themselves and with their tests; the
// other sub-layers use gdi.h only.
#pragma once

#include "gdi/gdi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gdi {

// Stock objects (objects.cpp): made again at every start, at the display depth.
void StartStockObjects(int depth);
// Frees every dynamic brush, pen, font, bitmap and palette.
void FreeAllObjects();

// DCs (dc.cpp).
void FreeAllDCs();
// True while some live DC has the object selected: such an object is not deleted.
bool IsSelectedInAnyDC(HGDIOBJ object);

// Palettes (palette.cpp).
void ForgetPalette(HPALETTE palette); // it is being deleted
Palette &DefaultPalette();

// Colour matching at 8 bits (pixels.cpp).
uint8_t NearestStaticSlot(uint8_t r, uint8_t g, uint8_t b);
// The nearest of the static colours and, when realized, the palette's own slots.
uint8_t NearestSlot(Palette &palette, uint8_t r, uint8_t g, uint8_t b);
// The hardware slots a nearest-colour match considers, in the order that
// breaks ties (the earlier of two as near wins): the statics first, so an
// exact static colour wins over a palette slot holding the same colour, as
// the static never moves; then the palette's own slots once it is realized.
// visit returns false to stop.
template <typename Visit> void ForEachMatchSlot(const Palette &palette, Visit visit) {
  for (int i = 0; i < StaticColorCount; ++i)
    if (!visit(StaticSlot(i)))
      return;
  if (palette.realized)
    for (uint8_t slot : palette.mapping)
      if (!visit(slot))
        return;
}
// The pixel of entry index of a palette (not empty) at the depth; an index
// beyond the palette means its first entry, for PALETTEINDEX colours and
// DIB_PAL_COLORS tables alike.
uint32_t PaletteEntryPixel(const Palette &palette, size_t index, int depth);

// What SetDIBitsToDevice shares with StretchDIBits (setdibits.cpp).
struct DibHeader;
// The palette selected into the DC (the default one for a bad DC).
Palette &PaletteOf(HDC dc);
// At 8 bits: the hardware slot nearest to each 5-5-5 colour, for the
// palette's state now.
const uint8_t *InverseFor(const Palette &palette);
// The hardware slots of the halftone palette's entries when direct colours
// drawn through the DC are to be dithered onto it (depth 8, stretch mode
// HALFTONE, a halftone palette realized); null otherwise.
const uint8_t *HalftoneSlots(HDC dc, int depth);
// The parts of dest (surface coordinates) that the target's clip leaves.
std::vector<display::Rect> VisibleAreas(const DrawTarget &target, const display::Rect &dest);
// The header of a DIB the program hands over and the bytes of its bits
// that may be read: to the end of the global block they lie in, or what
// scanLines lines take for a trusted caller. False for a header that
// cannot be drawn.
bool ReadCallersDib(const BITMAPINFO *info, const void *bits, UINT colorUse, UINT scanLines,
                    DibHeader *h, size_t *bitsSize);

// A BMP file's pixels as 0x00RRGGBB, top row first (bitmap.cpp), through
// the one DIB reader of dib.h; false when it cannot be read whole.
struct DecodedBitmap {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};
bool DecodeBmpFile(const uint8_t *data, size_t size, DecodedBitmap *out);

} // namespace gdi
