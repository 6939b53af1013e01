/*
 * Tests decoding of BMP files and the creation and loading of bitmaps. For the decoder, a
 * generated picture is written as PPM, converted to BMP by ImageMagick and decoded, and the result
 * must equal the starting pixels; these tests are skipped when convert is absent. The bitmap tests
 * run once per display depth and look through gdi::GetBitmap at the surface behind a handle.
 */
#include "gdi_test.h"

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Picture {
  int width, height;
  std::vector<uint32_t> rgb; // 0x00RRGGBB, top row first
};

// n distinct colours spread over a small picture, so an encoder must keep
// them all.
Picture Colours(int width, int height, int distinct) {
  Picture p{width, height, {}};
  for (int i = 0; i < width * height; ++i) {
    // Colours repeat every distinct pixels, so the picture needs at least that many pixels to show
    // them all. The multipliers are odd, hence no two values of c below 256 give the same colour:
    // c = 0 is 0x0000FF and c = 1 is 0x255BF2.
    int c = i % distinct;
    p.rgb.push_back((uint32_t)(c * 37 % 256) << 16 | (uint32_t)(c * 91 % 256) << 8 |
                    (uint32_t)(255 - c * 13 % 256));
  }
  return p;
}

// Binary PPM: a text header, then three bytes a pixel with no row padding, in the same top-down
// order as rgb.
std::string Ppm(const Picture &p) {
  std::string s = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
  for (uint32_t c : p.rgb) {
    s += (char)(c >> 16 & 0xFF);
    s += (char)(c >> 8 & 0xFF);
    s += (char)(c & 0xFF);
  }
  return s;
}

Bytes ReadBytes(const std::string &path) {
  std::string s = testsupport::ReadFile(path);
  return Bytes(s.begin(), s.end());
}

class BmpFiles : public PlatformTest {
protected:
  // The picture as ImageMagick writes it into a Windows 3 BMP file.
  Bytes Encode(const Picture &p, const std::string &options) {
    // Both names are reused, so each call overwrites the files of the one before; callers keep
    // only the returned bytes.
    std::string in = root + "/in.ppm", out = root + "/out.bmp";
    testsupport::WriteFile(in, Ppm(p));
    EXPECT_TRUE(testsupport::Run("convert " + in + " " + options + " BMP3:" + out));
    return ReadBytes(out);
  }
};

TEST_F(BmpFiles, DecodesWhatAnIndependentEncoderWrote) {
  if (!testsupport::HaveCommand("convert"))
    GTEST_SKIP() << "ImageMagick is not installed";
  struct Case {
    const char *name;
    Picture picture;
    const char *options;
    int bitCount; // what the encoder chose, read from the file
  } cases[] = {
      {"1-bit", Colours(11, 3, 2), "-type palette -compress none", 1},
      {"4-bit, odd width", Colours(5, 4, 9), "-type palette -compress none", 4},
      {"8-bit", Colours(19, 7, 40), "-type palette -compress none", 8},
      {"8-bit run-length encoded", Colours(19, 7, 40), "-type palette -compress rle", 8},
      {"24-bit, row padding", Colours(3, 2, 6), "-type truecolor", 24},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Bytes file = Encode(row.picture, row.options);
    // 54 bytes are the 14-byte file header and the 40-byte info header, so the read at offset 28
    // (14 + 14, the low byte of the bit count) is in range.
    ASSERT_GT(file.size(), 54u);
    ASSERT_EQ(file[28], row.bitCount) << "the fixture is not of the intended kind";
    gdi::DecodedBitmap decoded;
    ASSERT_TRUE(gdi::DecodeBmpFile(file.data(), file.size(), &decoded));
    EXPECT_EQ(decoded.width, row.picture.width);
    EXPECT_EQ(decoded.height, row.picture.height);
    // BMP rows are normally stored bottom up in blue, green, red order, so equality here also
    // proves the row flip and the channel order.
    EXPECT_EQ(decoded.pixels, row.picture.rgb);
  }
}

TEST_F(BmpFiles, RefusesAFileWhoseBitsStopShort) {
  if (!testsupport::HaveCommand("convert"))
    GTEST_SKIP() << "ImageMagick is not installed";
  // Eight pixels fill a row to a multiple of four bytes at 4 or 8 bits, so the last byte of the
  // file is pixel data and not padding.
  Bytes file = Encode(Colours(8, 4, 9), "-type palette -compress none");
  gdi::DecodedBitmap decoded;
  // The whole file must decode first, or the refusals below would prove nothing.
  ASSERT_TRUE(gdi::DecodeBmpFile(file.data(), file.size(), &decoded));
  file.pop_back();
  EXPECT_FALSE(gdi::DecodeBmpFile(file.data(), file.size(), &decoded));
  // 20 bytes end six bytes into the info header.
  EXPECT_FALSE(gdi::DecodeBmpFile(file.data(), 20, &decoded));
  file[0] = 'X';
  EXPECT_FALSE(gdi::DecodeBmpFile(file.data(), file.size(), &decoded));
}

class Bitmaps : public GdiDepthTest {};

TEST_P(Bitmaps, CompatibleBitmapsHaveTheDisplayDepthAndSaneSizes) {
  HBITMAP b = CreateCompatibleBitmap(0, 7, 3);
  ASSERT_NE(b, 0);
  EXPECT_EQ(gdi::GetBitmap(b)->surface.depth, GetParam());
  EXPECT_EQ(gdi::GetBitmap(b)->surface.width, 7);
  // Empty and negative sizes give 0, and so do oversized ones: 20000 x 20000 is 400 million
  // pixels.
  for (auto [w, h] : {std::pair{0, 3}, {3, 0}, {-1, 3}, {40000, 2}, {20000, 20000}})
    EXPECT_EQ(CreateCompatibleBitmap(0, w, h), 0) << w << " x " << h;
}

// The icon strip of the file list: a 16-pixel cell for each of the ten
// kinds, 184 x 12 with its last 24 columns white.
TEST_P(Bitmaps, LoadBitmapGivesTheResourceAtTheDisplayDepth) {
  HBITMAP strip = LoadBitmap(0, MAKEINTRESOURCE(109));
  ASSERT_NE(strip, 0);
  // This refers into the bitmap object itself, so it must not be used once DeleteObject has run.
  display::Surface &s = gdi::GetBitmap(strip)->surface;
  EXPECT_EQ(s.width, 184);
  EXPECT_EQ(s.height, 12);
  EXPECT_EQ(s.depth, GetParam());
  // White is converted to the raw pixel value of the depth, since RawPixel is compared without
  // going back to RGB.
  uint32_t white = gdi::PixelOfRgb(GetParam(), 255, 255, 255);
  for (int y = 0; y < 12; ++y)
    for (int x = 160; x < 184; ++x)
      ASSERT_EQ(RawPixel(strip, x, y), white) << x << "," << y;
  EXPECT_TRUE(DeleteObject(strip));
}

// Covers both ways to name a resource, by integer and by string.
TEST_P(Bitmaps, LoadBitmapOfAnUnknownResourceFails) {
  EXPECT_EQ(LoadBitmap(0, MAKEINTRESOURCE(31999)), 0);
  EXPECT_EQ(LoadBitmap(0, "NO SUCH BITMAP"), 0);
}

INSTANTIATE_TEST_SUITE_P(AllDepths, Bitmaps, ::testing::Values(8, 16, 24), DepthName);

} // namespace
