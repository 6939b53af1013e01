// SetDIBitsToDevice: which pixels land where (source rectangles counted from
// the bottom row, bands of scan lines, every clip), the colours at each
// display depth, files of independent encoders drawn from a global block as
// the BMP loader leaves them, and reads bounded by the block the bitmap lies in.
#include "dib_test.h"
#include "gdi_test.h"
#include "kernel/kernel.h"

#include <cstring>
#include <functional>

namespace {

using namespace dibtest;
using gdi::DibHeader;

constexpr uint32_t Sentinel = 0x3C3C3C;
constexpr int PicW = 6, PicH = 5; // the test picture
constexpr int DestW = 8, DestH = 7;

// Colour-table entry i, all different.
uint32_t EntryColor(int i) {
  return (uint32_t)(i * 8) << 16 | (uint32_t)(255 - i * 8) << 8 | (uint32_t)((i * 37 + 5) & 0xFF);
}

struct Format {
  const char *name;
  int bitCount;
  uint32_t compression;
  bool topDown;
};

const Format Formats[] = {
    {"24-bit", 24, BI_RGB, false}, {"24-bit top-down", 24, BI_RGB, true},
    {"8-bit", 8, BI_RGB, false},   {"4-bit top-down", 4, BI_RGB, true},
    {"1-bit", 1, BI_RGB, false},   {"RLE8", 8, BI_RLE8, false},
    {"RLE4", 4, BI_RLE4, false},
};

// The index of the picture's pixel at column c of row r (from the top).
int PictureIndex(const Format &f, int c, int r) {
  if (f.bitCount == 1)
    return (c + r) & 1;
  if (f.bitCount == 4)
    return (c + 2 * r) % 16;
  return r * PicW + c;
}

struct Dib {
  std::vector<uint8_t> info;
  std::vector<uint8_t> bits; // every stored row, or the whole RLE stream
  size_t stride = 0;
};

// Each row as one-pixel runs, closed by an end of line; an end of bitmap last.
std::vector<uint8_t> EncodeRle(const Format &f) {
  Bytes b;
  for (int line = 0; line < PicH; ++line) {
    for (int c = 0; c < PicW; ++c) {
      int index = PictureIndex(f, c, PicH - 1 - line);
      b.U8(1).U8((uint8_t)(f.bitCount == 4 ? index << 4 : index));
    }
    b.U8(0).U8(0);
  }
  b.U8(0).U8(1);
  return b.v;
}

Dib MakeDib(const Format &f) {
  Dib d;
  InfoFields fields;
  fields.width = PicW, fields.height = f.topDown ? -PicH : PicH;
  fields.bitCount = (uint16_t)f.bitCount, fields.compression = f.compression;
  Bytes info = InfoHeader(fields);
  int entries = f.bitCount == 24 ? 0 : 1 << f.bitCount;
  for (int i = 0; i < entries; ++i) {
    uint32_t c = EntryColor(i);
    info.U8(c & 0xFF).U8(c >> 8 & 0xFF).U8(c >> 16).U8(0);
  }
  d.info = info.v;
  if (f.compression != BI_RGB) {
    d.bits = EncodeRle(f);
    return d;
  }
  d.stride = ((size_t)PicW * f.bitCount + 31) / 32 * 4;
  d.bits.assign(d.stride * PicH, 0);
  for (int k = 0; k < PicH; ++k) {
    int r = f.topDown ? k : PicH - 1 - k;
    uint8_t *row = d.bits.data() + k * d.stride;
    for (int c = 0; c < PicW; ++c) {
      int index = PictureIndex(f, c, r);
      if (f.bitCount == 24) {
        uint32_t color = EntryColor(index);
        row[3 * c] = color & 0xFF, row[3 * c + 1] = color >> 8 & 0xFF, row[3 * c + 2] = color >> 16;
      } else if (f.bitCount == 8) {
        row[c] = (uint8_t)index;
      } else if (f.bitCount == 4) {
        row[c / 2] |= (uint8_t)(c % 2 ? index : index << 4);
      } else {
        row[c / 8] |= (uint8_t)(index << (7 - c % 8));
      }
    }
  }
  return d;
}

struct Case {
  const char *name;
  int x, y, width, height, srcX, srcY;
  UINT startScan, scanLines;
  gdi::Rect clip; // empty: the whole bitmap
};

const Case Cases[] = {
    {"whole picture at the origin", 0, 0, PicW, PicH, 0, 0, 0, PicH, {}},
    {"moved inside", 1, 2, PicW, PicH, 0, 0, 0, PicH, {}},
    {"negative destination offsets", -2, -3, PicW, PicH, 0, 0, 0, PicH, {}},
    {"off the right and bottom", 5, 4, PicW, PicH, 0, 0, 0, PicH, {}},
    {"fully outside", 20, 1, PicW, PicH, 0, 0, 0, PicH, {}},
    {"sub-rectangle, srcY counted from the first stored row", 1, 1, 3, 2, 2, 1, 0, PicH, {}},
    {"source rectangle past the picture", 0, 0, PicW, PicH, 3, 2, 0, PicH, {}},
    {"negative source offsets", 1, 1, 4, 4, -1, -2, 0, PicH, {}},
    {"a band of two scan lines", 0, 0, PicW, PicH, 0, 0, 1, 2, {}},
    {"a band outside the source rectangle", 0, 0, PicW, 2, 0, 3, 0, 2, {}},
    {"a band reaching past the picture", 0, 0, PicW, PicH, 0, 0, 3, 9, {}},
    {"the readers' band of 2 rows ending at row 3", 0, 1, PicW, 2, 0, PicH - 3, 0, PicH, {}},
    {"a clip inside the destination", 0, 0, PicW, PicH, 0, 0, 0, PicH, {2, 1, 5, 4}},
    {"a clip off the drawn part", 0, 0, 2, 2, 0, 0, 0, PicH, {4, 4, 8, 7}},
    {"zero width", 0, 0, 0, PicH, 0, 0, 0, PicH, {}},
    {"negative height", 0, 0, PicW, -2, 0, 0, 0, PicH, {}},
};

// What a call should give: for each destination pixel the picture's pixel
// (column, row from the top), or none; and the scan lines it counts.
struct Expected {
  int column = -1, row = -1;
};

int LineOf(const Format &f, const Case &c, int dy) {
  return f.topDown ? c.srcY + dy : c.srcY + c.height - 1 - dy;
}

bool InBand(const Case &c, int line) {
  return line >= 0 && line < PicH && line >= (int)c.startScan &&
         line < (int)(c.startScan + c.scanLines);
}

Expected ExpectedAt(const Format &f, const Case &c, int px, int py) {
  int dx = px - c.x, dy = py - c.y;
  int sx = c.srcX + dx, line = LineOf(f, c, dy);
  bool clipped = !c.clip.Empty() &&
                 (px < c.clip.left || px >= c.clip.right || py < c.clip.top || py >= c.clip.bottom);
  if (dx < 0 || dx >= c.width || dy < 0 || dy >= c.height || sx < 0 || sx >= PicW ||
      !InBand(c, line) || clipped)
    return {};
  return {sx, f.topDown ? line : PicH - 1 - line};
}

int ExpectedLines(const Format &f, const Case &c) {
  if (c.width <= 0 || c.height <= 0 || std::max(c.srcX, 0) >= std::min(c.srcX + c.width, PicW))
    return 0;
  int lines = 0;
  for (int dy = 0; dy < c.height; ++dy)
    lines += InBand(c, LineOf(f, c, dy));
  return lines;
}

class SetDIBits : public PlatformTest {};

TEST_F(SetDIBits, DrawsExactlyTheVisiblePartOfTheSourceRectangle) {
  for (const Format &f : Formats) {
    Dib dib = MakeDib(f);
    DibHeader h;
    ASSERT_TRUE(gdi::ParseDibHeader(dib.info.data(), dib.info.size(), &h));
    std::vector<uint32_t> picture;
    ASSERT_TRUE(gdi::DecodeDib(h, dib.bits.data(), dib.bits.size(), &picture));
    for (const Case &c : Cases) {
      SCOPED_TRACE(std::string(f.name) + ": " + c.name);
      MemoryDC m = MakeMemoryDC(DestW, DestH);
      FillRaw(m.bitmap, Sentinel);
      if (!c.clip.Empty()) {
        gdi::GetDC(m.dc)->paintClip = c.clip;
        gdi::GetDC(m.dc)->hasPaintClip = true;
      }
      // The rows handed over, in a buffer of their own size: a read beyond
      // them shows under ASan. An RLE stream always covers the whole picture.
      std::vector<uint8_t> bits = dib.bits;
      if (f.compression == BI_RGB) {
        size_t first = std::min<size_t>(c.startScan, PicH),
               end = std::min<size_t>(c.startScan + c.scanLines, PicH);
        bits.assign(dib.bits.begin() + first * dib.stride, dib.bits.begin() + end * dib.stride);
      }
      int lines = SetDIBitsToDevice(
          m.dc, c.x, c.y, c.width, c.height, c.srcX, c.srcY, c.startScan, c.scanLines, bits.data(),
          reinterpret_cast<const BITMAPINFO *>(dib.info.data()), DIB_RGB_COLORS);
      EXPECT_EQ(lines, ExpectedLines(f, c));
      int wrong = 0;
      for (int py = 0; py < DestH; ++py)
        for (int px = 0; px < DestW; ++px) {
          Expected e = ExpectedAt(f, c, px, py);
          uint32_t want = e.column < 0 ? Sentinel : picture[e.row * PicW + e.column];
          uint32_t got = RawPixel(m.bitmap, px, py);
          if (got != want && wrong++ < 3)
            ADD_FAILURE() << "at " << px << "," << py << ": " << std::hex << got << " instead of "
                          << want;
        }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST_F(SetDIBits, CountsAWriteOnlyWhenSomethingIsDrawn) {
  Dib dib = MakeDib(Formats[0]);
  MemoryDC m = MakeMemoryDC(DestW, DestH);
  display::Surface &s = gdi::GetBitmap(m.bitmap)->surface;
  auto *info = reinterpret_cast<const BITMAPINFO *>(dib.info.data());
  uint64_t before = s.writes;
  SetDIBitsToDevice(m.dc, 30, 30, PicW, PicH, 0, 0, 0, PicH, dib.bits.data(), info, DIB_RGB_COLORS);
  EXPECT_EQ(s.writes, before);
  SetDIBitsToDevice(m.dc, 0, 0, PicW, PicH, 0, 0, 0, PicH, dib.bits.data(), info, DIB_RGB_COLORS);
  EXPECT_GT(s.writes, before);
}

TEST_F(SetDIBits, RefusesBadCalls) {
  Dib dib = MakeDib(Formats[2]);
  MemoryDC m = MakeMemoryDC(DestW, DestH);
  auto *info = reinterpret_cast<const BITMAPINFO *>(dib.info.data());
  EXPECT_EQ(SetDIBitsToDevice(0, 0, 0, PicW, PicH, 0, 0, 0, PicH, dib.bits.data(), info, 0), 0);
  EXPECT_EQ(SetDIBitsToDevice(m.dc, 0, 0, PicW, PicH, 0, 0, 0, PicH, nullptr, info, 0), 0);
  EXPECT_EQ(SetDIBitsToDevice(m.dc, 0, 0, PicW, PicH, 0, 0, 0, PicH, dib.bits.data(), nullptr, 0),
            0);
  EXPECT_EQ(SetDIBitsToDevice(m.dc, 0, 0, PicW, PicH, 0, 0, 0, PicH, dib.bits.data(), info, 5), 0);
  // The empty header of a program that has shown nothing yet.
  BITMAPINFOHEADER empty = {40, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(SetDIBitsToDevice(m.dc, 0, 0, 0, 0, 0, 0, 0, 0, dib.bits.data(),
                              reinterpret_cast<const BITMAPINFO *>(&empty), 0),
            0);
}

// Colours at each depth.
class SetDIBitsDepth : public GdiDepthTest {};
class SetDIBits8 : public PlatformTest {
protected:
  int Depth() const override { return 8; }
};

struct LogPalette {
  WORD version = 0x300, count = 0;
  PALETTEENTRY entries[256];
};

HPALETTE MakePalette(const std::vector<uint32_t> &colors) {
  static LogPalette record;
  record.count = (WORD)colors.size();
  for (size_t i = 0; i < colors.size(); ++i)
    record.entries[i] = {(BYTE)(colors[i] >> 16), (BYTE)(colors[i] >> 8), (BYTE)colors[i], 0};
  return CreatePalette(reinterpret_cast<const LOGPALETTE *>(&record));
}

// What a colour must look like on the screen at this depth: itself at 24
// bits, its 5 high bits per channel at 16; at 8 bits the caller checks the
// hardware palette.
uint32_t ScreenColor(int depth, uint32_t rgb) {
  return depth == 16 ? (rgb >> 9 & 0x7C00) | (rgb >> 6 & 0x3E0) | (rgb >> 3 & 0x1F) : rgb;
}

void ExpectColor(int depth, HBITMAP bitmap, int x, uint32_t rgb) {
  uint32_t pixel = RawPixel(bitmap, x, 0);
  if (depth == 8) {
    const display::Rgb &c = display::HardwarePalette[pixel];
    EXPECT_EQ((uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b, rgb) << "at " << x;
  } else {
    EXPECT_EQ(pixel, ScreenColor(depth, rgb)) << "at " << x;
  }
}

const std::vector<uint32_t> OwnColors = {0x204060, 0x9A3010, 0x10C0B0, 0xE0E020};

// At 8 bits the colours of a paletted DIB are those of the realized palette
// that holds them.
TEST_P(SetDIBitsDepth, ColourTableThroughTheRealizedPalette) {
  int depth = GetParam();
  MemoryDC m = MakeMemoryDC(4, 1);
  HPALETTE palette = MakePalette(OwnColors);
  SelectPalette(m.dc, palette, FALSE);
  RealizePalette(m.dc);
  Bytes info = InfoHeader([] {
    InfoFields f;
    f.width = 4, f.bitCount = 8, f.clrUsed = 4;
    return f;
  }());
  for (uint32_t c : OwnColors)
    info.U8(c & 0xFF).U8(c >> 8 & 0xFF).U8(c >> 16).U8(0);
  std::vector<uint8_t> bits = {3, 2, 1, 0};
  ASSERT_EQ(SetDIBitsToDevice(m.dc, 0, 0, 4, 1, 0, 0, 0, 1, bits.data(),
                              reinterpret_cast<const BITMAPINFO *>(info.v.data()), DIB_RGB_COLORS),
            1);
  for (int x = 0; x < 4; ++x)
    ExpectColor(depth, m.bitmap, x, OwnColors[3 - x]);
}

TEST_P(SetDIBitsDepth, PaletteIndicesPickTheSelectedPalettesEntries) {
  int depth = GetParam();
  MemoryDC m = MakeMemoryDC(4, 1);
  HPALETTE palette = MakePalette(OwnColors);
  SelectPalette(m.dc, palette, FALSE);
  RealizePalette(m.dc);
  Bytes info = InfoHeader([] {
    InfoFields f;
    f.width = 4, f.bitCount = 4, f.clrUsed = 3;
    return f;
  }());
  info.U16(2).U16(0).U16(9); // 9 lies beyond the palette: its first entry
  std::vector<uint8_t> bits = {0x01, 0x20};
  ASSERT_EQ(SetDIBitsToDevice(m.dc, 0, 0, 4, 1, 0, 0, 0, 1, bits.data(),
                              reinterpret_cast<const BITMAPINFO *>(info.v.data()), DIB_PAL_COLORS),
            1);
  ExpectColor(depth, m.bitmap, 0, OwnColors[2]);
  ExpectColor(depth, m.bitmap, 1, OwnColors[0]);
  ExpectColor(depth, m.bitmap, 2, OwnColors[0]);
}

// Direct colours: exact at 24 bits, cut to 5-5-5 at 16, and at 8 the
// nearest colour the palette state offers, found again when it changes.
TEST_P(SetDIBitsDepth, DirectColoursFollowThePaletteState) {
  int depth = GetParam();
  const std::vector<uint32_t> colors = {0xFF0000, 0x808080, 0xC0C0C0, 0x0000FF, OwnColors[0]};
  MemoryDC m = MakeMemoryDC((int)colors.size(), 1);
  Bytes info = InfoHeader([&] {
    InfoFields f;
    f.width = (int32_t)colors.size(), f.bitCount = 24;
    return f;
  }());
  Bytes bits;
  for (uint32_t c : colors)
    bits.U8(c & 0xFF).U8(c >> 8 & 0xFF).U8(c >> 16);
  bits.Zeros(1);
  auto draw = [&] {
    return SetDIBitsToDevice(m.dc, 0, 0, (int)colors.size(), 1, 0, 0, 0, 1, bits.v.data(),
                             reinterpret_cast<const BITMAPINFO *>(info.v.data()), DIB_RGB_COLORS);
  };
  ASSERT_EQ(draw(), 1);
  for (int x = 0; x < 4; ++x) // static colours: exact at every depth
    ExpectColor(depth, m.bitmap, x, colors[x]);
  if (depth != 8) {
    ExpectColor(depth, m.bitmap, 4, colors[4]);
    return;
  }
  uint32_t before = RawPixel(m.bitmap, 4, 0);
  HPALETTE palette = MakePalette(OwnColors);
  SelectPalette(m.dc, palette, FALSE);
  RealizePalette(m.dc);
  ASSERT_EQ(draw(), 1);
  ExpectColor(depth, m.bitmap, 4, colors[4]);
  EXPECT_NE(RawPixel(m.bitmap, 4, 0), before) << "the static colours did not hold it";
}

// Every 5-5-5 colour at 8 bits lands on a slot as near as any the palette
// state offers: the statics, and the realized palette's own slots.
TEST_F(SetDIBits8, EveryDirectColourFindsTheNearestSlot) {
  std::vector<uint32_t> colors;
  for (int i = 0; i < 200; ++i)
    colors.push_back((uint32_t)(i * 97 % 256) << 16 | (uint32_t)(i * 53 % 256) << 8 |
                     (i * 29 % 256));
  MemoryDC m = MakeMemoryDC(256, 128);
  HPALETTE palette = MakePalette(colors);
  SelectPalette(m.dc, palette, FALSE);
  RealizePalette(m.dc);
  Bytes info = InfoHeader([] {
    InfoFields f;
    f.width = 256, f.height = -128, f.bitCount = 16;
    return f;
  }());
  Bytes bits;
  for (int v = 0; v < 32768; ++v)
    bits.U16((uint16_t)v);
  ASSERT_EQ(SetDIBitsToDevice(m.dc, 0, 0, 256, 128, 0, 0, 0, 128, bits.v.data(),
                              reinterpret_cast<const BITMAPINFO *>(info.v.data()), DIB_RGB_COLORS),
            128);
  std::vector<int> slots;
  for (int i = 0; i < gdi::StaticColorCount; ++i)
    slots.push_back(gdi::StaticSlot(i));
  for (uint8_t slot : gdi::GetPalette(palette)->mapping)
    slots.push_back(slot);
  auto distance = [](int slot, int r, int g, int b) {
    const display::Rgb &c = display::HardwarePalette[slot];
    return (c.r - r) * (c.r - r) + (c.g - g) * (c.g - g) + (c.b - b) * (c.b - b);
  };
  int wrong = 0;
  for (int v = 0; v < 32768; ++v) {
    auto widen = [](int x) { return x << 3 | x >> 2; };
    int r = widen(v >> 10), g = widen(v >> 5 & 31), b = widen(v & 31);
    int best = 1 << 30;
    for (int slot : slots)
      best = std::min(best, distance(slot, r, g, b));
    int got = distance((int)RawPixel(m.bitmap, v % 256, v / 256), r, g, b);
    if (got != best && wrong++ < 3)
      ADD_FAILURE() << "colour " << v << ": distance " << got << " instead of " << best;
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, SetDIBitsDepth, ::testing::Values(8, 16, 24), DepthName);

// Files of independent encoders in a global block, as the BMP loader leaves
// them: everything after the 14-byte file header, drawn whole.
class SetDIBitsFiles : public GdiDepthTest {
protected:
  void SetUp() override {
    GdiDepthTest::SetUp();
    if (!testsupport::HaveCommand("convert") || !testsupport::HaveCommand("ppmtobmp"))
      GTEST_SKIP() << "ImageMagick and netpbm make these fixtures";
    dir = testsupport::MakeTempDir("quilvo-setdibits");
    ASSERT_TRUE(MakeSourcePicture(dir));
  }
  void TearDown() override {
    testsupport::RemoveTree(dir);
    GdiDepthTest::TearDown();
  }
  std::string dir;
};

TEST_P(SetDIBitsFiles, DrawAsImageMagickDecodes) {
  int depth = GetParam();
  for (const BmpFixture &f : BmpFixtures()) {
    SCOPED_TRACE(f.name);
    std::vector<uint8_t> file, rgba;
    ASSERT_TRUE(MakeBmpFixture(dir, f, &file, &rgba));
    uint32_t offBits = file[10] | file[11] << 8;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (DWORD)file.size());
    auto *p = static_cast<uint8_t *>(GlobalLock(block));
    memcpy(p, file.data() + 14, file.size() - 14);
    MemoryDC m = MakeMemoryDC(13, 7);
    EXPECT_EQ(SetDIBitsToDevice(m.dc, 0, 0, 13, 7, 0, 0, 0, 7, p + offBits - 14,
                                reinterpret_cast<const BITMAPINFO *>(p), DIB_RGB_COLORS),
              7);
    int wrong = 0;
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) {
        const uint8_t *c = &rgba[(y * 13 + x) * 4];
        uint32_t want = ScreenColor(depth, (uint32_t)c[0] << 16 | (uint32_t)c[1] << 8 | c[2]);
        if (RawPixel(m.bitmap, x, y) != want && wrong++ < 3)
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << RawPixel(m.bitmap, x, y)
                        << " instead of " << want;
      }
    EXPECT_EQ(wrong, 0);
    GlobalUnlock(block);
    GlobalFree(block);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, SetDIBitsFiles, ::testing::Values(16, 24), DepthName);

// A bitmap in a global block is read no further than the block, whatever
// its header says. Blocks are allocated to their exact size, so a read past
// one shows under ASan.
class SetDIBitsBlock : public PlatformTest {
protected:
  // Copies bytes into a new block of exactly their size.
  uint8_t *Block(const std::vector<uint8_t> &bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (DWORD)bytes.size());
    auto *p = static_cast<uint8_t *>(GlobalLock(block));
    memcpy(p, bytes.data(), bytes.size());
    return p;
  }
  int Draw(HDC dc, int width, int height, const uint8_t *bits, const uint8_t *info) {
    return SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, (UINT)height, bits,
                             reinterpret_cast<const BITMAPINFO *>(info), DIB_RGB_COLORS);
  }
};

TEST_F(SetDIBitsBlock, AHeaderClaimingMoreRowsDrawsTheRowsThatAreThere) {
  InfoFields f;
  f.width = 2, f.height = 4, f.bitCount = 24;
  Bytes b = InfoHeader(f);
  b.U8(1).U8(1).U8(1).U8(2).U8(2).U8(2).Zeros(2); // bottom row
  b.U8(3).U8(3).U8(3).U8(4).U8(4).U8(4).Zeros(2); // the row above
  b.U8(5).U8(5).U8(5);                            // a third row, cut in its first pixel
  ASSERT_EQ(b.Size(), 40u + 8 + 8 + 3);
  uint8_t *p = Block(b.v);
  MemoryDC m = MakeMemoryDC(2, 4);
  FillRaw(m.bitmap, Sentinel);
  EXPECT_EQ(Draw(m.dc, 2, 4, p + 40, p), 2);
  EXPECT_EQ(RawPixel(m.bitmap, 0, 3), 0x010101u);
  EXPECT_EQ(RawPixel(m.bitmap, 1, 2), 0x040404u);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(RawPixel(m.bitmap, x, y), Sentinel) << "at " << x << "," << y;
}

// A colour table cut by the block's end: the entries it holds are used,
// the rest draw black.
TEST_F(SetDIBitsBlock, AColourTableCutByTheBlock) {
  InfoFields f;
  f.width = 3, f.bitCount = 8; // biClrUsed 0: 256 entries, which the block does not hold
  Bytes b = InfoHeader(f);
  b.U8(0x30).U8(0x20).U8(0x10).U8(0); // entry 0
  b.U8(0x60).U8(0x50).U8(0x40).U8(0); // entry 1
  b.U8(0).U8(1).U8(200).U8(0);        // the bits, which are also entry 2
  ASSERT_EQ(b.Size(), 52u);
  uint8_t *p = Block(b.v);
  MemoryDC m = MakeMemoryDC(3, 1);
  EXPECT_EQ(Draw(m.dc, 3, 1, p + 48, p), 1);
  EXPECT_EQ(RawPixel(m.bitmap, 0, 0), 0x102030u);
  EXPECT_EQ(RawPixel(m.bitmap, 1, 0), 0x405060u);
  EXPECT_EQ(RawPixel(m.bitmap, 2, 0), 0u) << "entry 200 lies beyond the block";
}

TEST_F(SetDIBitsBlock, NothingOutsideTheBlockIsRead) {
  InfoFields f;
  f.width = 4, f.height = 2, f.bitCount = 24;
  std::vector<uint8_t> header = InfoHeader(f).v;
  MemoryDC m = MakeMemoryDC(4, 2);
  FillRaw(m.bitmap, Sentinel);
  // Bits that would start where the header's block ends.
  uint8_t *p = Block(header);
  EXPECT_EQ(Draw(m.dc, 4, 2, p + 40, p), 0);
  // A header cut by its block.
  std::vector<uint8_t> cut(header.begin(), header.begin() + 30);
  uint8_t *q = Block(cut);
  std::vector<uint8_t> bits(32, 0x77);
  EXPECT_EQ(Draw(m.dc, 4, 2, bits.data(), q), 0);
  // A width whose single row does not fit the block.
  f.width = 30000, f.height = 1;
  Bytes wide = InfoHeader(f);
  wide.Zeros(100);
  uint8_t *w = Block(wide.v);
  EXPECT_EQ(Draw(m.dc, 4, 1, w + 40, w), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(RawPixel(m.bitmap, x, y), Sentinel);
}

// An RLE stream that runs to the block's end without its end code: what it
// holds is drawn, the rest is colour 0.
TEST_F(SetDIBitsBlock, AnRleStreamCutByTheBlock) {
  InfoFields f;
  f.width = 3, f.height = 2, f.bitCount = 8, f.compression = BI_RLE8, f.clrUsed = 2;
  Bytes b = InfoHeader(f);
  b.U8(0).U8(0).U8(0).U8(0).U8(0xFF).U8(0xFF).U8(0xFF).U8(0); // black, white
  b.U8(3).U8(1).U8(0).U8(0).U8(0).U8(5).U8(1);                // a 5-pixel absolute run cut short
  ASSERT_EQ(b.Size(), 40u + 8 + 7);
  uint8_t *p = Block(b.v);
  MemoryDC m = MakeMemoryDC(3, 2);
  FillRaw(m.bitmap, Sentinel);
  EXPECT_EQ(Draw(m.dc, 3, 2, p + 48, p), 2);
  EXPECT_EQ(RawPixel(m.bitmap, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(RawPixel(m.bitmap, 1, 0), 0u);
  for (int x = 0; x < 3; ++x)
    EXPECT_EQ(RawPixel(m.bitmap, x, 1), 0xFFFFFFu);
}

// An RLE stream in a block is expanded once and kept while the block is
// not written through the platform: drawn again, it is the same picture;
// after its block is reallocated, locked again or read into, the new
// stream shows, never the old one.
TEST_F(SetDIBitsBlock, AnExpandedRleStreamHoldsWhileItsBlockIsUnchanged) {
  InfoFields f;
  f.width = 2, f.height = 1, f.bitCount = 8, f.compression = BI_RLE8, f.clrUsed = 2;
  Bytes b = InfoHeader(f);
  b.U8(0).U8(0).U8(0).U8(0).U8(0xFF).U8(0xFF).U8(0xFF).U8(0); // black, white
  b.U8(2).U8(1).U8(0).U8(1);                                  // two white pixels, the end
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (DWORD)b.Size());
  auto *p = static_cast<uint8_t *>(GlobalLock(block));
  memcpy(p, b.v.data(), b.Size());
  MemoryDC m = MakeMemoryDC(2, 1);
  auto drawn = [&] {
    FillRaw(m.bitmap, Sentinel);
    EXPECT_EQ(Draw(m.dc, 2, 1, p + 48, p), 1);
    return RawPixel(m.bitmap, 1, 0);
  };
  EXPECT_EQ(drawn(), 0xFFFFFFu);
  EXPECT_EQ(drawn(), 0xFFFFFFu);
  // Each change leaves the stream's colour index (black 0, white 1), written
  // first where the platform does not see it.
  struct Change {
    const char *how;
    uint8_t index;
    std::function<void()> run;
  } const changes[] = {
      {"locked again", 0,
       [&] {
         GlobalUnlock(block);
         p = static_cast<uint8_t *>(GlobalLock(block));
       }},
      {"reallocated", 1,
       [&] {
         GlobalUnlock(block);
         block = GlobalReAlloc(block, (DWORD)b.Size(), GMEM_MOVEABLE);
         p = static_cast<uint8_t *>(GlobalLock(block));
       }},
      {"read into", 0,
       [&] {
         Write("stream.bin", std::vector<uint8_t>{2, 0, 0, 1});
         HFILE file = _lopen("c:\\stream.bin", OF_READ);
         _lread(file, p + 48, 4);
         _lclose(file);
       }},
  };
  for (const Change &change : changes) {
    SCOPED_TRACE(change.how);
    p[49] = change.index;
    change.run();
    EXPECT_EQ(drawn(), change.index ? 0xFFFFFFu : 0u);
  }
  GlobalUnlock(block);
  GlobalFree(block);
}

// The header read, and the bits bounded by the byte count given, as for a
// bitmap in no block.
int DrawBounded(HDC dc, int width, int height, const std::vector<uint8_t> &bits,
                const uint8_t *info, size_t infoSize) {
  gdi::DibHeader h;
  if (!gdi::ParseDibHeader(info, infoSize, &h, DIB_RGB_COLORS))
    return 0;
  return gdi::DrawDib(dc, 0, 0, width, height, 0, 0, 0, (UINT)height, h, bits.data(), bits.size());
}

TEST_F(SetDIBitsBlock, ExplicitByteCountsBoundTheReads) {
  InfoFields f;
  f.width = 1, f.height = 3, f.bitCount = 24;
  std::vector<uint8_t> info = InfoHeader(f).v;
  std::vector<uint8_t> bits = {9, 9, 9, 0, 8, 8, 8, 0}; // two of the three rows
  MemoryDC m = MakeMemoryDC(1, 3);
  FillRaw(m.bitmap, Sentinel);
  EXPECT_EQ(DrawBounded(m.dc, 1, 3, bits, info.data(), info.size()), 2);
  EXPECT_EQ(RawPixel(m.bitmap, 0, 0), Sentinel);
  EXPECT_EQ(RawPixel(m.bitmap, 0, 1), 0x080808u);
  EXPECT_EQ(RawPixel(m.bitmap, 0, 2), 0x090909u);
  EXPECT_EQ(DrawBounded(m.dc, 1, 3, bits, info.data(), 39), 0) << "a header cut short";
}

} // namespace
