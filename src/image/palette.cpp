// The palette of the shown picture: PaletteRecord, the logical palette made
// from it and realized in the pane, the halftone palette of pictures of
// direct colours at 8 bits, the colour table that pictures of indices bring
// into the ImageBuffer, and the reading of a file's colour map.
#include "image/diskreader.h"
#include "image/image.h"

#include <algorithm>
#include <cstring>

PaletteRecordType PaletteRecord;
HPALETTE ImagePalette = 0;
HPALETTE SavedPalette = 0;
uint16_t PaletteBits = 0;

void ReadColorMap() {
  uint16_t count = 1 << std::min<uint16_t>(PaletteBits, 8);
  PaletteRecord.palVersion = 0x300;
  PaletteRecord.palNumEntries = count;
  for (uint16_t i = 0; i < count; ++i) {
    uint8_t rgb[3];
    ReadBlock(rgb, 3);
    PaletteRecord.palPalEntry[i] = {rgb[0], rgb[1], rgb[2], 0};
  }
}

void WriteColorTable(uint16_t entries) {
  auto *table = reinterpret_cast<RGBQUAD *>(ImageBufferPtr + InfoHeaderSize);
  entries = std::min<uint16_t>(entries, 256);
  for (uint16_t i = 0; i < 256; ++i) {
    const PALETTEENTRY &entry = PaletteRecord.palPalEntry[i];
    table[i] = i < entries ? RGBQUAD{entry.peBlue, entry.peGreen, entry.peRed, 0} : RGBQUAD{};
  }
}

namespace {

// The palette is made first, so a failure leaves the old one in place.
bool UsePalette(HPALETTE made) {
  if (!made)
    return false;
  if (SavedPalette)
    SelectPalette(ViewDC, SavedPalette, FALSE);
  if (ImagePalette)
    DeleteObject(ImagePalette);
  ImagePalette = made;
  SavedPalette = SelectPalette(ViewDC, ImagePalette, FALSE);
  RealizePalette(ViewDC);
  return true;
}

} // namespace

bool InstallPalette() {
  return UsePalette(CreatePalette(reinterpret_cast<const LOGPALETTE *>(&PaletteRecord)));
}

void InstallHalftonePalette() {
  if (GetDeviceCaps(ViewDC, BITSPIXEL) == 8)
    (void)UsePalette(CreateHalftonePalette(ViewDC));
}

void ResetPalette() {
  memset(&PaletteRecord, 0, sizeof PaletteRecord);
  ImagePalette = 0;
  SavedPalette = 0;
  PaletteBits = 0;
}
