// The reader of device-independent bitmap headers and pixels. Headers come
// from picture files, resources and icons, so a cursor with a sticky "ran
// out" flag bounds every read, and the RLE decoder writes only inside the
// rows it was asked for, whatever the stream says.
#include "gdi/dib.h"

#include <algorithm>
#include <cstring>

namespace gdi {

namespace {

// Turns header bytes into a checked DibHeader, and that header plus pixel bytes into plain
// colours. ParseDibHeader comes first, directly or through ParseBmpFile; the header it fills
// points into the caller's bytes for its colour table, so those must outlive it. DecodeDib and
// DecodeDibWithAlpha meet in Decode, which sends RLE streams to DecodeRleDib and other pixels to
// DecodeStored. Both of these turn the rows top first. The span readers and DecodeRle also serve
// callers that want only part of a picture.
constexpr size_t MaxDecodedPixels = 64 * 1024 * 1024;

// pos stays at or below size, so Left cannot wrap. A read past the end yields 0 and sets ranOut,
// which is not cleared again, so a caller can read several fields and test the flag once.
struct Cursor {
  const uint8_t *data;
  size_t size, pos = 0;
  bool ranOut = false;

  Cursor(const uint8_t *d, size_t s) : data(d), size(s) {}
  size_t Left() const { return size - pos; }
  uint8_t U8() {
    if (pos >= size) {
      ranOut = true;
      return 0;
    }
    return data[pos++];
  }
  uint16_t U16() { return (uint16_t)(U8() | U8() << 8); }
  uint32_t U32() { return (uint32_t)U16() | (uint32_t)U16() << 16; }
  // Seeking exactly to size is allowed; only the next read then runs out.
  void Seek(size_t p) {
    ranOut = ranOut || p > size;
    pos = std::min(p, size);
  }
};

bool IsHeaderSize(uint32_t size) {
  switch (size) {
  case 12:
  case 40:
  case 52:
  case 56:
  case 64:
  case 108:
  case 124:
    return true;
  default:
    return false;
  }
}

bool IsBitCount(int bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

bool CanDraw(const DibHeader &h) {
  if (h.width < 1 || h.width > MaxDibSide || h.height < 1 || h.height > MaxDibSide)
    return false;
  if (!IsBitCount(h.bitCount))
    return false;
  switch (h.compression) {
  case BI_RGB:
    return true;
  case BI_RLE8:
    return h.bitCount == 8 && !h.topDown;
  case BI_RLE4:
    return h.bitCount == 4 && !h.topDown;
  case BI_BITFIELDS:
    // The 64-byte OS/2 header gives the value 3 to Huffman coding.
    return (h.bitCount == 16 || h.bitCount == 32) && h.headerSize != 64;
  default:
    return false;
  }
}

// Indexed formats keep masks of 0. 24-bit pixels share the 32-bit colour layout but have no alpha.
void SetFixedMasks(DibHeader *h) {
  if (h->bitCount == 16) {
    h->redMask = 0x7C00, h->greenMask = 0x03E0, h->blueMask = 0x001F;
  } else if (h->bitCount >= 24) {
    h->redMask = 0xFF0000, h->greenMask = 0x00FF00, h->blueMask = 0x0000FF;
    h->alphaMask = h->bitCount == 32 ? 0xFF000000 : 0;
  }
}

// 40-byte headers keep their masks right after them; the longer ones
// inside, at the same place.
void ReadMasks(Cursor &c, DibHeader *h) {
  c.Seek(40);
  h->redMask = c.U32();
  h->greenMask = c.U32();
  h->blueMask = c.U32();
  // Shorter headers have no alpha mask; a fourth read there would take the bytes that follow for
  // one.
  h->alphaMask = h->headerSize >= 56 ? c.U32() : 0;
}

// The sides are unsigned here, so this header has no top-down form, and compression keeps its
// BI_RGB default.
void ReadCoreHeader(Cursor &c, DibHeader *h, int *planes) {
  h->width = c.U16();
  h->height = c.U16();
  *planes = c.U16();
  h->bitCount = c.U16();
}

// Returns the declared number of colour-table entries.
uint32_t ReadInfoHeader(Cursor &c, DibHeader *h, int *planes) {
  // A negative width stays negative and is refused by CanDraw.
  h->width = (int32_t)c.U32();
  int32_t height = (int32_t)c.U32();
  h->topDown = height < 0;
  // INT32_MIN has no positive counterpart; 0 is refused below.
  h->height = height == INT32_MIN ? 0 : height < 0 ? -height : height;
  *planes = c.U16();
  h->bitCount = c.U16();
  h->compression = c.U32();
  h->imageSize = c.U32();
  c.U32(); // resolution: nothing here scales by it
  c.U32();
  uint32_t used = c.U32();
  c.U32(); // important colours: every entry is used alike
  return used;
}

// Repeats the value's bits downward until 8 are filled, so that full scale stays full scale. The
// 5-bit value 22 (10110) becomes 10110000, and OR with 00000101 gives 181; 31 gives 255, where a
// plain shift would stop at 248. bits must be 0 to 8.
uint32_t WidenBits(uint32_t value, int bits) {
  if (bits == 0)
    return 0;
  uint32_t top = value << (8 - bits) & 0xFF, out = 0;
  for (int filled = 0; filled < 8; filled += bits)
    out |= top >> filled;
  return out & 0xFF;
}

// Does the widening once per possible value, which leaves ChannelValue a mask, a shift and a
// lookup per pixel. A zero mask gives a table of zeros.
void PrepareChannel(uint32_t mask, DibChannel *c) {
  c->mask = mask;
  c->shift = 0;
  int span = 0;
  if (mask) {
    while (!(mask >> c->shift & 1))
      ++c->shift;
    for (uint32_t rest = mask >> c->shift; rest; rest >>= 1)
      ++span;
  }
  // A wider channel loses its low bits so that the table index stays below 256: mask 0x3FF00000
  // has shift 20 and span 10, which become 22 and 8.
  if (span > 8) {
    c->shift += span - 8;
    span = 8;
  }
  for (uint32_t v = 0; v < 256; ++v)
    c->widen[v] = (uint8_t)WidenBits(v & ((1u << span) - 1), span);
}

uint32_t ChannelValue(const DibChannel &c, uint32_t pixel) {
  return c.widen[(pixel & c.mask) >> c.shift];
}

// One pass over an RLE stream. Runs and pixels beyond a row's end are
// dropped, not carried to the next row.
class RleDecoder {
public:
  RleDecoder(const DibHeader &h, const uint8_t *bits, size_t available, int firstLine, int endLine,
             uint8_t *out)
      : c(bits, available), width(h.width), four(h.compression == BI_RLE4), firstLine(firstLine),
        endLine(endLine), out(out) {}

  // Reads the stream in byte pairs. A nonzero first byte is a run length; after a zero, 0 ends the
  // row, 1 ends the bitmap, 2 moves the position and 3 or more announces that many literal pixels.
  // Returns false when the bytes end too early, with the pixels written so far kept.
  bool Run() {
    while (y < endLine) {
      uint8_t count = c.U8(), value = c.U8();
      if (c.ranOut)
        return false;
      if (count)
        Repeat(count, value);
      else if (value == 0)
        x = 0, ++y;
      else if (value == 1)
        return true;
      else if (value == 2)
        Delta();
      else if (!Absolute(value))
        return false;
      // Delta and Absolute move the cursor themselves, so the flag is tested again after them.
      if (c.ranOut)
        return false;
    }
    return true;
  }

private:
  // Null outside the lines asked for. Lines before firstLine are still parsed, to keep x and y
  // right, but nothing is written for them.
  uint8_t *Row() {
    return y >= firstLine && y < endLine ? out + (size_t)(y - firstLine) * width : nullptr;
  }

  void Repeat(int count, uint8_t value) {
    int n = std::min(count, width - x);
    if (uint8_t *row = Row(); row && n > 0) {
      // An RLE4 value holds two pixels that alternate, high half first: count 5 with 0x3A gives 3,
      // 10, 3, 10, 3.
      if (four)
        for (int i = 0; i < n; ++i)
          row[x + i] = i & 1 ? value & 15 : value >> 4;
      else
        memset(row + x, value, (size_t)n);
    }
    x = std::min(x + count, width);
  }

  // Skipped pixels keep what out already held. dy may carry y well past endLine, which Run's loop
  // condition then catches.
  void Delta() {
    int dx = c.U8(), dy = c.U8();
    x = std::min(x + dx, width);
    y += dy;
  }

  // Literal pixels, padded to a 16-bit boundary. A run cut short by the end
  // of the bytes still gives the pixels it holds.
  bool Absolute(int count) {
    // Four-bit pixels share bytes, so an odd count rounds up: 5 pixels take 3 bytes, and with the
    // padding byte the cursor moves by 4.
    size_t bytes = four ? (size_t)(count + 1) / 2 : (size_t)count;
    size_t have = std::min(bytes, c.Left());
    const uint8_t *data = c.data + c.pos;
    int pixels = four ? (int)std::min<size_t>((size_t)count, have * 2) : (int)have;
    int n = std::min(pixels, width - x);
    if (uint8_t *row = Row(); row && n > 0)
      for (int i = 0; i < n; ++i)
        row[x + i] = four ? (i & 1 ? data[i / 2] & 15 : data[i / 2] >> 4) : data[i];
    // Advances by the full count even if fewer pixels were written, and stops at width so that
    // width - x cannot go negative.
    x = std::min(x + count, width);
    c.Seek(c.pos + bytes + (bytes & 1));
    return have == bytes;
  }

  Cursor c;
  int width;
  bool four;
  int firstLine, endLine;
  uint8_t *out;
  int x = 0, y = 0;
};

bool DecodeStored(const DibHeader &h, const uint8_t *bits, size_t available, bool withAlpha,
                  uint32_t *pixels) {
  // All 256 entries are filled, with black past colorCount, so any index from the pixels can be
  // looked up without a range test.
  uint32_t colors[256];
  for (int i = 0; i < 256; ++i)
    colors[i] = DibColor(h, i);
  DibChannels channels;
  if (!h.Indexed())
    PrepareChannels(h, &channels);
  std::vector<uint8_t> indices((size_t)h.width);
  for (int r = 0; r < h.height; ++r) {
    size_t offset = (size_t)r * h.stride;
    // Tests rowBytes, not stride, so a last row stored without its padding still counts. The first
    // comparison keeps the subtraction in the second from wrapping.
    if (available < h.rowBytes || offset > available - h.rowBytes)
      return false; // rows are stored in order: the rest is missing too
    uint32_t *to = pixels + (size_t)(h.topDown ? r : h.height - 1 - r) * h.width;
    if (h.Indexed()) {
      ReadIndexSpan(h, bits + offset, 0, h.width, indices.data());
      for (int x = 0; x < h.width; ++x)
        to[x] = colors[indices[x]];
    } else {
      ReadColorSpan(h, channels, bits + offset, 0, h.width, to, withAlpha);
    }
  }
  return true;
}

bool DecodeRleDib(const DibHeader &h, const uint8_t *bits, size_t available, uint32_t *pixels) {
  std::vector<uint8_t> indices((size_t)h.width * h.height);
  bool complete = DecodeRle(h, bits, available, 0, h.height, indices.data());
  uint32_t colors[256];
  for (int i = 0; i < 256; ++i)
    colors[i] = DibColor(h, i);
  for (int line = 0; line < h.height; ++line) {
    const uint8_t *from = indices.data() + (size_t)line * h.width;
    uint32_t *to = pixels + (size_t)(h.height - 1 - line) * h.width;
    for (int x = 0; x < h.width; ++x)
      to[x] = colors[from[x]];
  }
  return complete;
}

bool Decode(const DibHeader &h, const uint8_t *bits, size_t available,
            std::vector<uint32_t> *pixels, bool withAlpha) {
  // Sides that pass the header check can still be too much together: 32767 x 32767 is over a
  // thousand million pixels, far above the limit.
  if ((h.paletteIndices && h.Indexed()) || h.width < 1 || h.height < 1 ||
      (size_t)h.width * (size_t)h.height > MaxDecodedPixels)
    return false;
  // Sized and zeroed before bits is tested, so missing bits still leave a black picture of the
  // right size. The refusals above leave the vector untouched.
  pixels->assign((size_t)h.width * h.height, 0);
  if (!bits)
    return false;
  if (h.Rle())
    return DecodeRleDib(h, bits, available, pixels->data());
  return DecodeStored(h, bits, available, withAlpha, pixels->data());
}

} // namespace

// out is written only on success, as the last step, so a refused header leaves the caller's copy
// as it was.
bool ParseDibHeader(const uint8_t *info, size_t available, DibHeader *out, UINT colorUse) {
  if (!info || !out || colorUse > DIB_PAL_COLORS)
    return false;
  Cursor c(info, available);
  DibHeader h;
  uint32_t size = c.U32();
  if (c.ranOut || !IsHeaderSize(size) || size > available)
    return false;
  h.headerSize = size;
  int planes = 0;
  uint64_t declared;
  if (size == 12) {
    ReadCoreHeader(c, &h, &planes);
    declared = h.bitCount <= 8 ? 1u << h.bitCount : 0;
  } else {
    declared = ReadInfoHeader(c, &h, &planes);
    // A count of 0 stands for all the colours the depth can index, so 4 bits give 16. Testing the
    // depth first also keeps the shift in range.
    if (declared == 0 && h.bitCount <= 8)
      declared = 1u << h.bitCount;
  }
  if (c.ranOut || planes != 1 || !CanDraw(h))
    return false;
  size_t tableOffset = size;
  if (h.compression == BI_BITFIELDS) {
    ReadMasks(c, &h);
    if (c.ranOut)
      return false;
    if (size == 40)
      tableOffset += 12;
  } else {
    SetFixedMasks(&h);
  }
  h.paletteIndices = colorUse == DIB_PAL_COLORS;
  h.colorEntrySize = h.paletteIndices ? 2 : size == 12 ? 3 : 4;
  // The inner min gives 0 entries, not a wrapped subtraction, when the table would start past the
  // bytes given.
  size_t fits = (available - std::min(available, tableOffset)) / (size_t)h.colorEntrySize;
  if (h.Indexed()) {
    h.colorCount = (int)std::min<uint64_t>({declared, 256, fits});
    h.colorTable = info + tableOffset;
  }
  // Takes the declared count, not the clamped colorCount, because the bits follow the whole table:
  // 300 four-byte entries after a 40-byte header put them at 1240.
  h.packedBitsOffset = (size_t)(tableOffset + declared * (uint64_t)h.colorEntrySize);
  // Stored rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, so stride is 32 and
  // rowBytes 30.
  h.stride = ((size_t)h.width * h.bitCount + 31) / 32 * 4;
  h.rowBytes = ((size_t)h.width * h.bitCount + 7) / 8;
  *out = h;
  return true;
}

bool ParseBmpFile(const uint8_t *file, size_t size, DibHeader *out, const uint8_t **bits,
                  size_t *bitsSize) {
  constexpr size_t FileHeaderSize = 14;
  Cursor c(file, size);
  if (!file || c.U8() != 'B' || c.U8() != 'M')
    return false;
  c.Seek(10);
  uint32_t offBits = c.U32();
  // offBits ends at byte 14, so once ranOut is ruled out the file holds at least FileHeaderSize
  // bytes and the subtraction cannot wrap.
  if (c.ranOut || !ParseDibHeader(file + FileHeaderSize, size - FileHeaderSize, out))
    return false;
  size_t offset = offBits;
  // The fallback is cut to the file's size, so bits may point just past the end with bitsSize 0.
  if (offset < FileHeaderSize + out->headerSize || offset > size)
    offset = std::min(size, FileHeaderSize + out->packedBitsOffset);
  *bits = file + offset;
  *bitsSize = size - offset;
  return true;
}

uint32_t DibColor(const DibHeader &h, int i) {
  if (i < 0 || i >= h.colorCount || h.paletteIndices)
    return 0;
  // Entries are stored blue, green, red. A fourth byte is never read, so 3-byte and 4-byte entries
  // share this code.
  const uint8_t *e = h.colorTable + (size_t)i * h.colorEntrySize;
  return (uint32_t)e[2] << 16 | (uint32_t)e[1] << 8 | e[0];
}

bool DecodeDib(const DibHeader &h, const uint8_t *bits, size_t bitsAvailable,
               std::vector<uint32_t> *pixels) {
  return Decode(h, bits, bitsAvailable, pixels, false);
}

bool DecodeDibWithAlpha(const DibHeader &h, const uint8_t *bits, size_t bitsAvailable,
                        std::vector<uint32_t> *pixels) {
  return Decode(h, bits, bitsAvailable, pixels, true);
}

void PrepareChannels(const DibHeader &h, DibChannels *out) {
  PrepareChannel(h.redMask, &out->red);
  PrepareChannel(h.greenMask, &out->green);
  PrepareChannel(h.blueMask, &out->blue);
  PrepareChannel(h.alphaMask, &out->alpha);
}

void ReadIndexSpan(const DibHeader &h, const uint8_t *row, int x0, int n, uint8_t *out) {
  switch (h.bitCount) {
  case 8:
    memcpy(out, row + x0, (size_t)n);
    break;
  case 4:
    for (int i = 0, x = x0; i < n; ++i, ++x)
      out[i] = x & 1 ? row[x >> 1] & 15 : row[x >> 1] >> 4;
    break;
  default:
    // The leftmost pixel is the highest bit, and x0 may fall inside a byte: column 10 is bit 5 of
    // byte 1.
    for (int i = 0, x = x0; i < n; ++i, ++x)
      out[i] = row[x >> 3] >> (7 - (x & 7)) & 1;
    break;
  }
}

// 24-bit and BI_RGB 32-bit pixels are assembled directly from their bytes without using c. 16-bit
// pixels and 32-bit ones with header masks go through the prepared channels.
void ReadColorSpan(const DibHeader &h, const DibChannels &c, const uint8_t *row, int x0, int n,
                   uint32_t *out, bool withAlpha) {
  if (h.bitCount == 24) {
    const uint8_t *p = row + (size_t)x0 * 3;
    for (int i = 0; i < n; ++i, p += 3)
      out[i] = (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    return;
  }
  if (h.bitCount == 32 && h.compression == BI_RGB) {
    const uint8_t *p = row + (size_t)x0 * 4;
    uint32_t keep = withAlpha ? 0xFFFFFFFF : 0x00FFFFFF;
    for (int i = 0; i < n; ++i, p += 4)
      out[i] = ((uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0]) & keep;
    return;
  }
  int bytes = h.bitCount / 8;
  const uint8_t *p = row + (size_t)x0 * bytes;
  for (int i = 0; i < n; ++i, p += bytes) {
    uint32_t v = bytes == 2 ? (uint32_t)(p[0] | p[1] << 8)
                            : (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 |
                                  (uint32_t)p[3] << 24;
    // With the 5-5-5 masks, 0x7C00 gives red 31, widened to 255, and so 0xFF0000.
    uint32_t rgb =
        ChannelValue(c.red, v) << 16 | ChannelValue(c.green, v) << 8 | ChannelValue(c.blue, v);
    out[i] = withAlpha ? rgb | ChannelValue(c.alpha, v) << 24 : rgb;
  }
}

bool DecodeRle(const DibHeader &h, const uint8_t *bits, size_t available, int firstLine,
               int endLine, uint8_t *out, bool outIsZero) {
  firstLine = std::clamp(firstLine, 0, h.height);
  // Clamped against the already clamped firstLine, so the row count below is never negative.
  endLine = std::clamp(endLine, firstLine, h.height);
  if (!outIsZero)
    memset(out, 0, (size_t)(endLine - firstLine) * h.width);
  if (!bits)
    return false;
  // The stream has no row index, so each call parses from the first line, even for a band near the
  // top.
  return RleDecoder(h, bits, available, firstLine, endLine, out).Run();
}

} // namespace gdi
