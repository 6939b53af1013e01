// PCX pictures, version 5 with a 256-colour palette at the end of the file:
// the palette, the 128-byte header and the run-length coded rows, drawn in
// bands of 16 rows as they are decoded. Every file is read as one plane of
// 8-bit indices starting at (0, 0).
#include "browser/browser.h"
#include "image/diskreader.h"
#include "image/image.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr LONG PaletteBytes = 768;
constexpr uint8_t RunLengthEncoding = 1;
constexpr uint8_t RunMark = 0xC0;

struct PcxHeader {
  uint16_t width = 0;  // bytes per line of a plane
  uint32_t height = 0; // Ymax + 1
};

// A file too short to hold the palette gets a grey ramp instead, the
// reading of a palette-less greyscale picture.
void FillGreyPalette() {
  PaletteRecord.palVersion = 0x300;
  PaletteRecord.palNumEntries = 256;
  for (int i = 0; i < 256; ++i)
    PaletteRecord.palPalEntry[i] = {(BYTE)i, (BYTE)i, (BYTE)i, 0};
}

// The palette is the file's last 768 bytes; the marker byte in front of it
// is not looked at.
void ReadPalette() {
  LONG size = _llseek(ImageFile, 0, 2);
  if (size < PaletteBytes) {
    FillGreyPalette();
    return;
  }
  _llseek(ImageFile, size - PaletteBytes, 0);
  PrimeReader();
  ReadColorMap();
}

PcxHeader ReadHeader() {
  PcxHeader header;
  SkipBytes(2); // maker mark, version
  if (ReadByte() != RunLengthEncoding)
    FatalPictureError("Image not compressed!", "ERROR!");
  SkipBytes(1 + 2 + 2 + 2); // bits per pixel, Xmin, Ymin, Xmax
  header.height = ReadWord() + 1u;
  SkipBytes(2 + 2 + 48 + 1 + 1); // resolutions, 16-colour palette, reserved, planes
  header.width = ReadWord();
  SkipBytes(2 + 2 + 2 + 54); // palette type, screen size, filler
  return header;
}

// Most of a picture's bytes come while the row and the DiskReader's block
// both have room. Then the codes are taken eight bytes at a time: the
// literals before the first run code go to the row in one store, the run
// in one or four 16-byte stores (bytes past a code's own pixels are
// written over by the codes after it). Leaves when fewer than 72 pixels of
// the row or 9 bytes of the block are left.
void DecodeRunsInRoom(uint8_t *row, int32_t width, int32_t &x, const uint8_t *&next,
                      const uint8_t *end) {
  constexpr uint64_t TopBits = 0x8080808080808080u;
  while (width - x >= 72 && end - next >= 9) {
    uint64_t bytes;
    memcpy(&bytes, next, 8);
    memcpy(row + x, &bytes, 8);
    // The top bit of each byte whose two top bits are set: the run codes.
    uint64_t runCodes = bytes & bytes << 1 & TopBits;
    if (runCodes == 0) {
      x += 8;
      next += 8;
      continue;
    }
    int literals = std::countr_zero(runCodes) / 8;
    x += literals;
    next += literals;
    int32_t count = next[0] & 0x3F;
    uint8_t value = next[1];
    next += 2;
    memset(row + x, value, 16);
    if (count > 16)
      memset(row + x + 16, value, 48);
    x += count;
  }
}

void PcxDecodeRows() {
  const int32_t width = ImageHeader()->biWidth;
  const int32_t height = ImageHeader()->biHeight;
  // The DiskReader's block through a local pointer and limit; its own
  // ReadByte takes over at the end of the block, which refills it or
  // reads past the end of the file.
  const uint8_t *next = ReaderBuffer + ReaderPosition;
  const uint8_t *end = ReaderBuffer + ReaderLimit;
  auto takeByte = [&]() -> uint8_t {
    if (next < end)
      return *next++;
    ReaderPosition = ReaderLimit;
    uint8_t byte = ReadByteAfterBlock();
    next = ReaderBuffer + ReaderPosition;
    end = ReaderBuffer + ReaderLimit;
    return byte;
  };
  // A run does not stop at the end of a row: what is left of it goes on
  // into the next one, and what reaches past the last pixel is dropped.
  uint8_t value = 0;
  int32_t run = 0;
  while (width > 0 && CurrentRow < height) {
    uint8_t *row = ImageRow(CurrentRow);
    int32_t x = 0;
    while (x < width) {
      if (run == 0) {
        DecodeRunsInRoom(row, width, x, next, end);
        uint8_t code = takeByte();
        if ((code & RunMark) != RunMark) {
          row[x++] = code;
          continue;
        }
        run = code & 0x3F;
        value = takeByte();
      }
      int32_t count = std::min(run, width - x);
      memset(row + x, value, count);
      x += count;
      run -= count;
    }
    // Past the end of the file every byte reads as a literal 0, so the
    // row that met the end is complete, with zeros from there on.
    if (ReaderRanOut) {
      FilledRows = CurrentRow + 1;
      break;
    }
    ++CurrentRow;
    DrawFinishedBand();
  }
  ReaderPosition = (uint16_t)(next - ReaderBuffer);
  // Rows that a short file did not bring stay index 0 and are shown as such.
  if (CurrentRow < height) {
    int16_t drawn = (int16_t)(CurrentRow - CurrentRow % BandRows);
    DrawImageRows(drawn, (int16_t)(height - drawn), 0);
  }
}

} // namespace

void PcxLoad() {
  CurrentRow = 0;
  PaletteBits = 8;
  ImageFile = _lopen(SelectedPath, OF_READ);
  if (ImageFile == HFILE_ERROR)
    return;
  ReadPalette();
  _llseek(ImageFile, 0, 0);
  PrimeReader();
  if (InstallPalette()) {
    PcxHeader header = ReadHeader();
    if (PrepareIndexedPicture(header.width, header.height, 256))
      PcxDecodeRows();
  }
  _lclose(ImageFile);
}
