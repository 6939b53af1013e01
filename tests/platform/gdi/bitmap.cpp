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
    int c = i % distinct;
    p.rgb.push_back((uint32_t)(c * 37 % 256) << 16 | (uint32_t)(c * 91 % 256) << 8 |
                    (uint32_t)(255 - c * 13 % 256));
  }
  return p;
}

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
      {"24-bit, row padding", Colours(3, 2, 6), "-type truecolor", 24},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Bytes file = Encode(row.picture, row.options);
    ASSERT_GT(file.size(), 54u);
    ASSERT_EQ(file[28], row.bitCount) << "the fixture is not of the intended kind";
    gdi::DecodedBitmap decoded;
    ASSERT_TRUE(gdi::DecodeBmpFile(file.data(), file.size(), &decoded));
    EXPECT_EQ(decoded.width, row.picture.width);
    EXPECT_EQ(decoded.height, row.picture.height);
    EXPECT_EQ(decoded.pixels, row.picture.rgb);
  }
}

// A 2 x 2 8-bit file built by hand, for what the encoder does not write.
Bytes TinyFile(int32_t height, uint32_t compression) {
  Bytes b;
  auto u16 = [&](uint32_t v) { b.push_back(v & 0xFF), b.push_back(v >> 8 & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  b.push_back('B'), b.push_back('M');
  u32(0);           // file size, not looked at
  u32(0);           // reserved
  u32(14 + 40 + 8); // pixels after a two-entry colour table
  u32(40);          // header size
  u32(2);           // width
  u32((uint32_t)height);
  u16(1); // planes
  u16(8); // bits per pixel
  u32(compression);
  u32(0), u32(0), u32(0);
  u32(2); // colours used
  u32(0);
  u32(0x00FF0000);                 // entry 0: red (blue, green, red, reserved)
  u32(0x000000FF);                 // entry 1: blue
  b.insert(b.end(), {0, 1, 0, 0}); // first stored row: red, blue
  b.insert(b.end(), {1, 5, 0, 0}); // second stored row: blue, index 5 (beyond the table)
  EXPECT_EQ(b.size(), 70u);
  return b;
}

TEST(DecodeBmpFile, RowOrderAndIndicesBeyondTheTable) {
  gdi::DecodedBitmap bottomUp, topDown;
  Bytes a = TinyFile(2, BI_RGB), b = TinyFile(-2, BI_RGB);
  ASSERT_TRUE(gdi::DecodeBmpFile(a.data(), a.size(), &bottomUp));
  ASSERT_TRUE(gdi::DecodeBmpFile(b.data(), b.size(), &topDown));
  std::vector<uint32_t> firstStored{0xFF0000, 0x0000FF}, secondStored{0x0000FF, 0};
  EXPECT_EQ(std::vector<uint32_t>(bottomUp.pixels.begin(), bottomUp.pixels.begin() + 2),
            secondStored);
  EXPECT_EQ(std::vector<uint32_t>(bottomUp.pixels.begin() + 2, bottomUp.pixels.end()), firstStored);
  EXPECT_EQ(std::vector<uint32_t>(topDown.pixels.begin(), topDown.pixels.begin() + 2), firstStored);
}

TEST(DecodeBmpFile, RefusesWhatItCannotReadWhole) {
  struct Case {
    const char *name;
    Bytes bytes;
  } cases[] = {
      {"run-length encoded", TinyFile(2, BI_RLE8)},
      {"one byte short",
       [] {
         Bytes b = TinyFile(2, BI_RGB);
         b.pop_back();
         return b;
       }()},
      {"header cut",
       [] {
         Bytes b = TinyFile(2, BI_RGB);
         b.resize(30);
         return b;
       }()},
      {"no signature",
       [] {
         Bytes b = TinyFile(2, BI_RGB);
         b[0] = 'X';
         return b;
       }()},
      {"zero height", TinyFile(0, BI_RGB)},
      {"height that claims gigabytes", TinyFile(30000, BI_RGB)},
      {"empty", {}},
  };
  for (const Case &row : cases) {
    gdi::DecodedBitmap decoded;
    EXPECT_FALSE(gdi::DecodeBmpFile(row.bytes.data(), row.bytes.size(), &decoded)) << row.name;
  }
}

class Bitmaps : public GdiDepthTest {};

TEST_P(Bitmaps, CompatibleBitmapsHaveTheDisplayDepthAndSaneSizes) {
  HBITMAP b = CreateCompatibleBitmap(0, 7, 3);
  ASSERT_NE(b, 0);
  EXPECT_EQ(gdi::GetBitmap(b)->surface.depth, GetParam());
  EXPECT_EQ(gdi::GetBitmap(b)->surface.width, 7);
  for (auto [w, h] : {std::pair{0, 3}, {3, 0}, {-1, 3}, {40000, 2}, {20000, 20000}})
    EXPECT_EQ(CreateCompatibleBitmap(0, w, h), 0) << w << " x " << h;
}

TEST_P(Bitmaps, LoadBitmapOfAnUnknownResourceFails) {
  EXPECT_EQ(LoadBitmap(0, MAKEINTRESOURCE(31999)), 0);
  EXPECT_EQ(LoadBitmap(0, "NO SUCH BITMAP"), 0);
}

INSTANTIATE_TEST_SUITE_P(AllDepths, Bitmaps, ::testing::Values(8, 16, 24), DepthName);

} // namespace
