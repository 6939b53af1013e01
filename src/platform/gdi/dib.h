// Device-independent bitmaps: the one reader of BITMAPINFO headers, shared by
// SetDIBitsToDevice, LoadBitmap and the icon code, and a decoder of DIB
// pixels for the callers that want plain colours. Headers and bits come from
// files, so every read is bounded by the byte counts the caller gives.
#pragma once

#include "win16.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gdi {

// Sides beyond this are refused: a 16-bit program cannot even name them.
constexpr int MaxDibSide = 32767;
// The longest header, its masks and a full colour table: what a header
// outside any global block may be read for.
constexpr size_t MaxDibInfoSize = 124 + 12 + 256 * 4;

struct DibHeader {
  int width = 0, height = 0; // height in rows, always positive
  bool topDown = false;      // the first stored row is the top one
  int bitCount = 0;          // 1, 4, 8, 16, 24 or 32
  uint32_t compression = BI_RGB;
  // Where each channel sits in a 16-, 24- or 32-bit pixel read little-endian:
  // BI_RGB gives the fixed layouts (5-5-5; 8-8-8; 8-8-8 with the reserved
  // byte as alpha), BI_BITFIELDS the masks of the header.
  uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
  // The usable colour-table entries: biClrUsed, or all that the bit count
  // can index, at most 256 and no more than the bytes given hold.
  int colorCount = 0;
  const uint8_t *colorTable = nullptr;
  int colorEntrySize = 4;      // 3 after a 12-byte core header; 2 for DIB_PAL_COLORS
  bool paletteIndices = false; // DIB_PAL_COLORS: entries index the DC's palette
  size_t headerSize = 0;       // biSize
  size_t stride = 0;           // bytes of one stored row (uncompressed)
  size_t rowBytes = 0;         // bytes of one row without its padding
  uint32_t imageSize = 0;      // biSizeImage, 0 when the header does not say
  // Where the bits of a packed DIB (header, masks, the whole declared colour
  // table, bits) begin, counted from the header. May lie beyond the bytes given.
  size_t packedBitsOffset = 0;

  bool Indexed() const { return bitCount <= 8; }
  bool Rle() const { return compression == BI_RLE8 || compression == BI_RLE4; }
};

// Reads a BITMAPINFO of available bytes: 12-byte core headers, 40-byte
// headers and the longer 52-, 56-, 64-, 108- and 124-byte ones. False for
// what cannot be drawn: bad sizes, planes, bit counts or compressions,
// top-down RLE, masks beyond the bytes given. colorUse DIB_PAL_COLORS reads
// the colour table as 16-bit indices into a palette.
bool ParseDibHeader(const uint8_t *info, size_t available, DibHeader *out,
                    UINT colorUse = DIB_RGB_COLORS);

// A BMP file in memory: its info header and where its bits lie. A bits
// offset that points into the header or past the file gives way to the
// packed layout.
bool ParseBmpFile(const uint8_t *file, size_t size, DibHeader *out, const uint8_t **bits,
                  size_t *bitsSize);

// Colour-table entry i as 0x00RRGGBB; black beyond the table.
uint32_t DibColor(const DibHeader &h, int i);

// The picture as width x height 0x00RRGGBB values, top row first. Pixels the
// bits do not cover (a short buffer, an RLE stream that stops early or skips
// them) are 0. True when the bits covered the whole picture; false also for
// indices no colour can come from (DIB_PAL_COLORS) or for pictures too large
// to hold.
bool DecodeDib(const DibHeader &h, const uint8_t *bits, size_t bitsAvailable,
               std::vector<uint32_t> *pixels);
// The same with alpha in the top byte where the pixels have it: 32-bit
// BI_RGB (its reserved byte) and BI_BITFIELDS with an alpha mask. Other
// formats give alpha 0; what a picture without alpha means is the caller's.
bool DecodeDibWithAlpha(const DibHeader &h, const uint8_t *bits, size_t bitsAvailable,
                        std::vector<uint32_t> *pixels);

// Lower-level pieces shared with SetDIBitsToDevice.

// The 8-bit value of each channel of a direct-colour pixel: the masked bits
// shifted down, then widened by repeating their high bits (or cut to their 8
// high bits).
struct DibChannel {
  uint32_t mask = 0;
  int shift = 0;      // of the mask's lowest bit, plus what cuts it to 8 bits
  uint8_t widen[256]; // the value's bits to 8 bits
};
struct DibChannels {
  DibChannel red, green, blue, alpha;
};
void PrepareChannels(const DibHeader &h, DibChannels *out);

// n pixels of a stored row from column x0 on: colour-table indices of a 1-,
// 4- or 8-bit row; 0x00RRGGBB of a 16-, 24- or 32-bit row, with alpha in the
// top byte when asked for. The caller keeps x0 + n within the width and the
// row within the bits.
void ReadIndexSpan(const DibHeader &h, const uint8_t *row, int x0, int n, uint8_t *out);
void ReadColorSpan(const DibHeader &h, const DibChannels &c, const uint8_t *row, int x0, int n,
                   uint32_t *out, bool withAlpha = false);

// Decodes an RLE8 or RLE4 stream into one colour-table index per pixel for
// the scan lines [firstLine, endLine), counted from the bottom row: out holds
// endLine - firstLine rows of width bytes, the lowest first, and is zeroed
// first unless it is zero already. The decode stops once it passes endLine,
// at the end-of-bitmap code or where the bytes end. True when the stream
// reached its end-of-bitmap code or the top of the picture.
bool DecodeRle(const DibHeader &h, const uint8_t *bits, size_t available, int firstLine,
               int endLine, uint8_t *out, bool outIsZero = false);

// SetDIBitsToDevice from a header already read, with every read of the
// bits bounded by bitsSize. Like it, returns the scan lines of the source
// rectangle that the bits hold, drawn or clipped away by the DC; 0 when
// nothing of it can be drawn.
int DrawDib(HDC dc, int x, int y, int width, int height, int srcX, int srcY, UINT startScan,
            UINT scanLines, const DibHeader &h, const uint8_t *bits, size_t bitsSize);

} // namespace gdi
