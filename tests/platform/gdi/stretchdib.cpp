// StretchDIBits: HALFTONE's area averages against ImageMagick's -scale (an
// average of the area each pixel covers) for every DIB format its encoders
// write; the clip limiting what is computed, so that a picture drawn in
// bands equals one drawn whole; the nearest-pixel modes; reads bounded by
// the global block; and the DC state that SaveDC, RestoreDC and
// IntersectClipRect keep.
#include "dib_test.h"
#include "gdi_test.h"
#include "kernel/kernel.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace dibtest;

constexpr uint32_t Sentinel = 0x3C3C3C;

class StretchDib : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    dir = testsupport::MakeTempDir();
  }
  void TearDown() override {
    testsupport::Run("rm -rf '" + dir + "'");
    PlatformTest::TearDown();
  }

  // A BMP file in a global block as the BMP loader leaves it (the file
  // header dropped) and its parsed header.
  struct Loaded {
    HGLOBAL block = 0;
    const uint8_t *info = nullptr;
    const uint8_t *bits = nullptr;
    gdi::DibHeader h;
  };
  Loaded Load(const std::vector<uint8_t> &file) {
    Loaded l;
    l.block = GlobalAlloc(GMEM_MOVEABLE, file.size());
    auto *p = static_cast<uint8_t *>(GlobalLock(l.block));
    memcpy(p, file.data(), file.size());
    size_t bitsSize = 0;
    EXPECT_TRUE(gdi::ParseBmpFile(p, file.size(), &l.h, &l.bits, &bitsSize));
    l.info = p + sizeof(BITMAPFILEHEADER);
    return l;
  }

  static int Stretch(HDC dc, const Loaded &l, int x, int y, int width, int height) {
    return StretchDIBits(dc, x, y, width, height, 0, 0, l.h.width, l.h.height, l.bits,
                         reinterpret_cast<const BITMAPINFO *>(l.info), DIB_RGB_COLORS, SRCCOPY);
  }

  std::string dir;
};

uint32_t Channel(uint32_t rgb, int c) {
  return rgb >> (16 - 8 * c) & 0xFF;
}

// Each destination pixel the area average of what it covers, as ImageMagick
// computes it, within one step of rounding; every format its encoders
// write, reduced by factors that are no whole numbers.
TEST_F(StretchDib, HalftoneAveragesTheAreaEachPixelCovers) {
  ASSERT_TRUE(testsupport::Run("convert rose: -resize 37x23\\! '" + dir + "/source.png'"));
  const struct { int width, height; } sizes[] = {{13, 9}, {5, 17}, {36, 22}};
  for (const BmpFixture &f : BmpFixtures()) {
    if (f.alpha)
      continue;
    SCOPED_TRACE(f.name);
    std::vector<uint8_t> file, rgba;
    ASSERT_TRUE(MakeBmpFixture(dir, f, &file, &rgba));
    Loaded l = Load(file);
    for (const auto &size : sizes) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
      ASSERT_TRUE(testsupport::Run("convert '" + dir + "/fixture.bmp' -scale " +
                                   std::to_string(size.width) + "x" + std::to_string(size.height) +
                                   "\\! -depth 8 'rgb:" + dir + "/scaled.rgb'"));
      std::string scaled = testsupport::ReadFile(dir + "/scaled.rgb");
      ASSERT_EQ(scaled.size(), (size_t)size.width * size.height * 3);
      MemoryDC m = MakeMemoryDC(size.width + 2, size.height + 2);
      SetStretchBltMode(m.dc, HALFTONE);
      FillRaw(m.bitmap, Sentinel);
      EXPECT_EQ(Stretch(m.dc, l, 1, 1, size.width, size.height), l.h.height);
      int wrong = 0;
      for (int y = 0; y < size.height + 2; ++y)
        for (int x = 0; x < size.width + 2; ++x) {
          uint32_t got = RawPixel(m.bitmap, x, y);
          bool inside = x >= 1 && y >= 1 && x <= size.width && y <= size.height;
          if (!inside) {
            wrong += got != Sentinel;
            continue;
          }
          const char *want = scaled.data() + ((y - 1) * size.width + (x - 1)) * 3;
          for (int c = 0; c < 3; ++c)
            wrong += std::abs((int)Channel(got, c) - (int)(uint8_t)want[c]) > 1;
        }
      EXPECT_EQ(wrong, 0);
    }
    GlobalUnlock(l.block);
    GlobalFree(l.block);
  }
}

// A 4 x 2 picture of two colours halved: every pixel the exact mean of its
// 2 x 2 block; and a uniform area keeps its colour exactly.
TEST_F(StretchDib, WholeBlocksGiveTheirExactMean) {
  Bytes info = InfoHeader([] {
    InfoFields f;
    f.width = 4, f.height = 2, f.bitCount = 24;
    return f;
  }());
  // Bottom-up rows of blue-green-red triples.
  std::vector<uint8_t> bits = {10, 20, 30, 50, 60, 70, 7, 7, 7, 7, 7, 7,
                               30, 40, 50, 70, 80, 90, 7, 7, 7, 7, 7, 7};
  MemoryDC m = MakeMemoryDC(2, 1);
  SetStretchBltMode(m.dc, HALFTONE);
  ASSERT_EQ(StretchDIBits(m.dc, 0, 0, 2, 1, 0, 0, 4, 2, bits.data(),
                          reinterpret_cast<const BITMAPINFO *>(info.v.data()), DIB_RGB_COLORS,
                          SRCCOPY),
            2);
  EXPECT_EQ(RawPixel(m.bitmap, 0, 0), 0x3C3228u);
  EXPECT_EQ(RawPixel(m.bitmap, 1, 0), 0x070707u);
}

// The clip decides which destination pixels are computed; drawn band by
// band under clips that meet, the picture is the one drawn whole.
TEST_F(StretchDib, BandsUnderClipsMakeTheWholePicture) {
  ASSERT_TRUE(MakeSourcePicture(dir));
  std::vector<uint8_t> file, rgba;
  ASSERT_TRUE(MakeBmpFixture(dir, BmpFixtures()[0], &file, &rgba));
  Loaded l = Load(file);
  MemoryDC whole = MakeMemoryDC(8, 5), bands = MakeMemoryDC(8, 5);
  for (HDC dc : {whole.dc, bands.dc})
    SetStretchBltMode(dc, HALFTONE);
  FillRaw(bands.bitmap, Sentinel);
  Stretch(whole.dc, l, 0, 0, 6, 4);
  for (int top : {0, 1, 3}) {
    int bottom = top == 0 ? 1 : top == 1 ? 3 : 4;
    EXPECT_EQ(SaveDC(bands.dc), 1);
    EXPECT_EQ(IntersectClipRect(bands.dc, 0, top, 6, bottom), SIMPLEREGION);
    Stretch(bands.dc, l, 0, 0, 6, 4);
    EXPECT_TRUE(RestoreDC(bands.dc, -1));
    // Nothing below the band yet.
    if (bottom < 4) {
      EXPECT_EQ(RawPixel(bands.bitmap, 2, bottom), Sentinel);
    }
  }
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(RawPixel(bands.bitmap, x, y),
                x < 6 && y < 4 ? RawPixel(whole.bitmap, x, y) : Sentinel)
          << x << "," << y;
  GlobalUnlock(l.block);
  GlobalFree(l.block);
}

// The other modes take the pixel under each destination pixel's centre; a
// rectangle of its own size is drawn as SetDIBitsToDevice draws it.
TEST_F(StretchDib, NearestModesAndOneToOne) {
  Bytes info = InfoHeader([] {
    InfoFields f;
    f.width = 4, f.height = 1, f.bitCount = 8, f.clrUsed = 4;
    return f;
  }());
  for (uint32_t c : {0x000010u, 0x002000u, 0x300000u, 0x404040u})
    info.U8(c & 0xFF).U8(c >> 8 & 0xFF).U8(c >> 16).U8(0);
  std::vector<uint8_t> bits = {0, 1, 2, 3};
  auto *bitmapInfo = reinterpret_cast<const BITMAPINFO *>(info.v.data());
  MemoryDC m = MakeMemoryDC(8, 1);
  EXPECT_EQ(GetStretchBltMode(m.dc), BLACKONWHITE);
  EXPECT_EQ(SetStretchBltMode(m.dc, COLORONCOLOR), BLACKONWHITE);
  StretchDIBits(m.dc, 0, 0, 2, 1, 0, 0, 4, 1, bits.data(), bitmapInfo, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(RawPixel(m.bitmap, 0, 0), 0x002000u); // centre 0.5 of 2 lies in pixel 1
  EXPECT_EQ(RawPixel(m.bitmap, 1, 0), 0x404040u);
  StretchDIBits(m.dc, 0, 0, 8, 1, 0, 0, 4, 1, bits.data(), bitmapInfo, DIB_RGB_COLORS, SRCCOPY);
  const uint32_t doubled[] = {0x10, 0x2000, 0x300000, 0x404040};
  for (int x = 0; x < 8; ++x)
    EXPECT_EQ(RawPixel(m.bitmap, x, 0), doubled[x / 2]);
  SetStretchBltMode(m.dc, HALFTONE);
  FillRaw(m.bitmap, Sentinel);
  StretchDIBits(m.dc, 1, 0, 3, 1, 1, 0, 3, 1, bits.data(), bitmapInfo, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(RawPixel(m.bitmap, 0, 0), Sentinel);
  EXPECT_EQ(RawPixel(m.bitmap, 1, 0), 0x002000u);
  EXPECT_EQ(RawPixel(m.bitmap, 3, 0), 0x404040u);
}

TEST_F(StretchDib, RefusesBadCalls) {
  Bytes info = InfoHeader([] {
    InfoFields f;
    f.width = 4, f.height = 2, f.bitCount = 24;
    return f;
  }());
  std::vector<uint8_t> bits(24, 0x55);
  auto *bitmapInfo = reinterpret_cast<const BITMAPINFO *>(info.v.data());
  MemoryDC m = MakeMemoryDC(4, 4);
  FillRaw(m.bitmap, Sentinel);
  const struct {
    const char *what;
    int width, height, srcX, srcY, srcWidth, srcHeight;
    DWORD rop;
  } cases[] = {
      {"zero width", 0, 2, 0, 0, 4, 2, SRCCOPY},
      {"negative height", 2, -1, 0, 0, 4, 2, SRCCOPY},
      {"source past the right edge", 2, 1, 1, 0, 4, 2, SRCCOPY},
      {"source below the bottom row", 2, 1, 0, -1, 4, 2, SRCCOPY},
      {"source above the top row", 2, 1, 0, 1, 4, 2, SRCCOPY},
      {"another raster operation", 2, 1, 0, 0, 4, 2, 0x00EE0086u},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(StretchDIBits(m.dc, 0, 0, c.width, c.height, c.srcX, c.srcY, c.srcWidth, c.srcHeight,
                            bits.data(), bitmapInfo, DIB_RGB_COLORS, c.rop),
              0);
  }
  EXPECT_EQ(StretchDIBits(0, 0, 0, 2, 1, 0, 0, 4, 2, bits.data(), bitmapInfo, 0, SRCCOPY), 0);
  EXPECT_EQ(RawPixel(m.bitmap, 0, 0), Sentinel);
}

// A header claiming more rows than its block holds: the rows that are
// there are averaged, the rest count as black, and nothing past the block
// is read (ASan would see it).
TEST_F(StretchDib, ReadsStayInsideTheBlock) {
  Bytes info = InfoHeader([] {
    InfoFields f;
    f.width = 4, f.height = 400, f.bitCount = 24;
    return f;
  }());
  size_t rowsHeld = 200;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, info.Size() + rowsHeld * 12);
  auto *p = static_cast<uint8_t *>(GlobalLock(block));
  memcpy(p, info.v.data(), info.Size());
  memset(p + info.Size(), 0xF0, rowsHeld * 12);
  MemoryDC m = MakeMemoryDC(1, 2);
  SetStretchBltMode(m.dc, HALFTONE);
  // Bottom-up: the 200 rows held are the picture's lower half.
  EXPECT_EQ(StretchDIBits(m.dc, 0, 0, 1, 2, 0, 0, 4, 400, p + info.Size(),
                          reinterpret_cast<const BITMAPINFO *>(p), DIB_RGB_COLORS, SRCCOPY),
            400);
  EXPECT_EQ(RawPixel(m.bitmap, 0, 0), 0u);
  EXPECT_EQ(RawPixel(m.bitmap, 0, 1), 0xF0F0F0u);
  GlobalUnlock(block);
  GlobalFree(block);
}

TEST_F(StretchDib, SaveDcKeepsTheClipAndTheModes) {
  MemoryDC m = MakeMemoryDC(10, 10);
  HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 10, 10};
  EXPECT_EQ(SaveDC(m.dc), 1);
  SetStretchBltMode(m.dc, HALFTONE);
  EXPECT_EQ(IntersectClipRect(m.dc, 2, 2, 8, 8), SIMPLEREGION);
  EXPECT_EQ(SaveDC(m.dc), 2);
  EXPECT_EQ(IntersectClipRect(m.dc, 6, 6, 20, 20), SIMPLEREGION) << "within the first";
  FillRect(m.dc, &all, brush);
  EXPECT_EQ(RawPixel(m.bitmap, 5, 5), 0u);
  EXPECT_EQ(RawPixel(m.bitmap, 7, 7), 0x0000FFu);
  EXPECT_EQ(RawPixel(m.bitmap, 8, 8), 0u);
  EXPECT_EQ(IntersectClipRect(m.dc, 0, 0, 1, 1), NULLREGION);
  EXPECT_TRUE(RestoreDC(m.dc, -1));
  FillRect(m.dc, &all, brush);
  EXPECT_EQ(RawPixel(m.bitmap, 2, 2), 0x0000FFu);
  EXPECT_EQ(RawPixel(m.bitmap, 1, 1), 0u);
  EXPECT_TRUE(RestoreDC(m.dc, 1));
  EXPECT_EQ(GetStretchBltMode(m.dc), BLACKONWHITE);
  FillRect(m.dc, &all, brush);
  EXPECT_EQ(RawPixel(m.bitmap, 0, 0), 0x0000FFu);
  EXPECT_FALSE(RestoreDC(m.dc, -1)) << "nothing left to restore";
  EXPECT_EQ(IntersectClipRect(0, 0, 0, 1, 1), 0);
  DeleteObject(brush);
}

// At 8 and 16 bits the averages go through the display's own colours: a
// uniform area of a realized palette's colour stays that colour.
class StretchDibDepth : public GdiDepthTest {};

TEST_P(StretchDibDepth, AveragesReachTheScreenAtItsDepth) {
  int depth = GetParam();
  const uint32_t colour = 0x9A3010;
  MemoryDC m = MakeMemoryDC(2, 1);
  struct {
    WORD version = 0x300, count = 1;
    PALETTEENTRY entries[1] = {{0x9A, 0x30, 0x10, 0}};
  } record;
  HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE *>(&record));
  SelectPalette(m.dc, palette, FALSE);
  RealizePalette(m.dc);
  SetStretchBltMode(m.dc, HALFTONE);
  Bytes info = InfoHeader([] {
    InfoFields f;
    f.width = 6, f.height = 3, f.bitCount = 24;
    return f;
  }());
  std::vector<uint8_t> bits;
  for (int row = 0; row < 3; ++row) {
    for (int i = 0; i < 6; ++i)
      bits.insert(bits.end(), {0x10, 0x30, 0x9A});
    bits.insert(bits.end(), {0, 0}); // rows of 18 bytes padded to 20
  }
  ASSERT_EQ(StretchDIBits(m.dc, 0, 0, 2, 1, 0, 0, 6, 3, bits.data(),
                          reinterpret_cast<const BITMAPINFO *>(info.v.data()), DIB_RGB_COLORS,
                          SRCCOPY),
            3);
  uint32_t pixel = RawPixel(m.bitmap, 1, 0);
  if (depth == 8) {
    const display::Rgb &c = display::HardwarePalette[pixel];
    EXPECT_EQ((uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b, colour);
  } else if (depth == 16) {
    EXPECT_EQ(pixel, display::Pack555(colour));
  } else {
    EXPECT_EQ(pixel, colour);
  }
  DeleteObject(palette);
}

// At 8 bits with the halftone palette realized, HALFTONE dithers direct
// colours onto its cube: a colour on the cube stays itself, one between
// its levels becomes a pattern whose mean is that colour; without HALFTONE
// every pixel takes the nearest colour alone.
class Halftone8 : public PlatformTest {
protected:
  int Depth() const override { return 8; }
};

TEST_F(Halftone8, DirectColoursAreDitheredOntoTheCube) {
  MemoryDC m = MakeMemoryDC(8, 8);
  HPALETTE halftone = CreateHalftonePalette(m.dc);
  ASSERT_NE(halftone, 0);
  SelectPalette(m.dc, halftone, FALSE);
  RealizePalette(m.dc);
  Bytes info = InfoHeader([] {
    InfoFields f;
    f.width = 8, f.height = 8, f.bitCount = 24;
    return f;
  }());
  auto mean = [&](int channel) {
    int sum = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const display::Rgb &c = display::HardwarePalette[RawPixel(m.bitmap, x, y)];
        sum += channel == 0 ? c.r : channel == 1 ? c.g : c.b;
      }
    return sum / 64.0;
  };
  for (int mode : {HALFTONE, COLORONCOLOR}) {
    for (uint32_t colour : {0x336699u, 0x4080C0u}) {
      SCOPED_TRACE(std::to_string(mode) + " " + std::to_string(colour));
      std::vector<uint8_t> bits;
      for (int i = 0; i < 64; ++i)
        bits.insert(bits.end(), {(uint8_t)colour, (uint8_t)(colour >> 8), (uint8_t)(colour >> 16)});
      SetStretchBltMode(m.dc, mode);
      // One to one, and from twice the size.
      SetDIBitsToDevice(m.dc, 0, 0, 8, 8, 0, 0, 0, 8, bits.data(),
                        reinterpret_cast<const BITMAPINFO *>(info.v.data()), DIB_RGB_COLORS);
      std::vector<uint32_t> seen;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
          seen.push_back(RawPixel(m.bitmap, x, y));
      bool uniform =
          std::all_of(seen.begin(), seen.end(), [&](uint32_t p) { return p == seen[0]; });
      if (colour == 0x336699u || mode != HALFTONE) {
        EXPECT_TRUE(uniform);
        continue;
      }
      EXPECT_FALSE(uniform);
      EXPECT_NEAR(mean(0), 0x40, 4);
      EXPECT_NEAR(mean(1), 0x80, 4);
      EXPECT_NEAR(mean(2), 0xC0, 4);
    }
  }
  DeleteObject(halftone);
}

INSTANTIATE_TEST_SUITE_P(Depths, StretchDibDepth, ::testing::Values(8, 16, 24), DepthName);

} // namespace
