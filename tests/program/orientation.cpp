// Pictures stood upright as their EXIF orientation says: the reader of the
// orientation on byte-built TIFF structures (every way it can be written
// or be wrong), and PNG files that exiftool marks with each of the eight,
// shown 1:1 and fitted, against ImageMagick's -auto-orient of the same
// pixels.
#include "image_test.h"

#include <string>
#include <vector>

namespace {

using imagetest::RgbPicture;

// A TIFF header and a first directory whose entries are given as tag,
// type, count and the value field's four bytes, in the byte order named.
std::vector<uint8_t> Tiff(bool bigEndian, const std::vector<std::array<uint32_t, 4>> &entries,
                          uint32_t directory = 8) {
  std::vector<uint8_t> out;
  auto put16 = [&](uint32_t v) {
    if (bigEndian)
      out.insert(out.end(), {(uint8_t)(v >> 8), (uint8_t)v});
    else
      out.insert(out.end(), {(uint8_t)v, (uint8_t)(v >> 8)});
  };
  auto put32 = [&](uint32_t v) {
    if (bigEndian) {
      put16(v >> 16), put16(v & 0xFFFF);
    } else {
      put16(v & 0xFFFF), put16(v >> 16);
    }
  };
  out.insert(out.end(), bigEndian ? std::initializer_list<uint8_t>{'M', 'M', 0, 42}
                                  : std::initializer_list<uint8_t>{'I', 'I', 42, 0});
  put32(directory);
  while (out.size() < directory)
    out.push_back(0);
  put16((uint32_t)entries.size());
  for (const auto &e : entries) {
    put16(e[0]), put16(e[1]), put32(e[2]);
    // A short value sits in the field's first two bytes.
    if (e[1] == 3)
      put16(e[3]), put16(0);
    else
      put32(e[3]);
  }
  put32(0); // no next directory
  return out;
}

TEST(ExifOrientation, ReadsTheFirstDirectorysEntryOnly) {
  const std::array<uint32_t, 4> width = {0x0100, 4, 1, 640}, orientation6 = {0x0112, 3, 1, 6};
  const struct {
    const char *what;
    std::vector<uint8_t> tiff;
    int16_t expected;
  } cases[] = {
      {"little-endian", Tiff(false, {width, orientation6}), 6},
      {"big-endian", Tiff(true, {width, {0x0112, 3, 1, 8}}), 8},
      {"the directory further on", Tiff(true, {orientation6}, 30), 6},
      {"each of the eight", Tiff(false, {{0x0112, 3, 1, 3}}), 3},
      {"no orientation entry", Tiff(false, {width}), 1},
      {"a value of 0", Tiff(false, {{0x0112, 3, 1, 0}}), 1},
      {"a value of 9", Tiff(false, {{0x0112, 3, 1, 9}}), 1},
      {"a long where a short belongs", Tiff(false, {{0x0112, 4, 1, 6}}), 1},
      {"two values", Tiff(false, {{0x0112, 3, 2, 6}}), 1},
      {"the directory inside the header", Tiff(false, {orientation6}, 2), 1},
      {"an unknown byte order",
       {'I', 'M', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 1, 3, 0, 1, 0, 0, 0, 6},
       1},
      {"too short for a header", {'I', 'I', 42, 0}, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ExifOrientation(c.tiff.data(), (uint32_t)c.tiff.size()), c.expected);
  }
  // A header that points past the end, or into its last byte.
  std::vector<uint8_t> far = Tiff(false, {orientation6});
  for (uint32_t offset : {(uint32_t)far.size() - 1, 4000u, 0xFFFFFFFFu}) {
    for (int i = 0; i < 4; ++i)
      far[4 + i] = (uint8_t)(offset >> (8 * i));
    EXPECT_EQ(ExifOrientation(far.data(), (uint32_t)far.size()), 1) << offset;
  }
  // A directory that claims more entries than its bytes hold: those that
  // are there are read, none beyond.
  std::vector<uint8_t> cut = Tiff(false, {width, orientation6});
  cut[8] = 0xFF;
  EXPECT_EQ(ExifOrientation(cut.data(), (uint32_t)cut.size()), 6);
  cut.resize(cut.size() - 10); // the orientation entry no longer whole
  EXPECT_EQ(ExifOrientation(cut.data(), (uint32_t)cut.size()), 1);
  // A JPEG's APP1 segment: "Exif", two zeros, then the structure.
  std::vector<uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0};
  std::vector<uint8_t> tiff = Tiff(true, {orientation6});
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  EXPECT_EQ(App1Orientation(app1.data(), (uint32_t)app1.size()), 6);
  app1[4] = 1;
  EXPECT_EQ(App1Orientation(app1.data(), (uint32_t)app1.size()), 1) << "not an EXIF segment";
}

// ImageMagick's names of the eight orientations.
const char *const OrientationNames[] = {"",           "TopLeft", "TopRight", "BottomRight",
                                        "BottomLeft", "LeftTop", "RightTop", "RightBottom",
                                        "LeftBottom"};

class OrientationTest : public ImageTest {
protected:
  void SetUp() override {
    ImageTest::SetUp();
    UseSmallPane();
  }
};

// A 37 x 23 picture marked with each orientation, plain and interlaced:
// upright 1:1 as ImageMagick stands it; and a 150 x 110 one fitted into
// the pane, as
// ImageMagick's area average (-scale) of it upright makes it.
TEST_F(OrientationTest, PngEXifChunkStandsThePictureUpright) {
  FitFlag = 0;
  ASSERT_TRUE(Make("convert rose: -resize 37x23\\! small.ppm && convert rose: -resize 150x110\\! "
                   "large.ppm"));
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    for (const char *stem : {"small", "interlaced", "large"}) {
      std::string name = std::string(stem) + std::to_string(orientation) + ".png";
      bool interlaced = stem[0] == 'i';
      ASSERT_TRUE(Make(std::string("pnmtopng -force ") + (interlaced ? "-interlace small" : stem) +
                       ".ppm > " + name + " && exiftool -q -overwrite_original -n -Orientation=" +
                       std::to_string(orientation) + " " + name));
      std::string upright = std::string("pngtopnm FILE | convert - -orient ") +
                            OrientationNames[orientation] + " -auto-orient";
      bool large = stem[0] == 'l';
      FitFlag = large ? 0xFFFF : 0;
      ShowAndDecode(name);
      EXPECT_EQ(PictureOrientation, orientation);
      if (!large) {
        RgbPicture expected = DecodedBy(upright + " ppm:PPM", name);
        EXPECT_EQ(LargestDifference(BufferRgb(), expected), 0);
        EXPECT_EQ(LargestDifference(PaneRgb(expected.width, expected.height), expected), 0);
        continue;
      }
      int32_t width = 0, height = 0;
      ASSERT_TRUE(FitIntoPane(OrientationTurns(orientation) ? 110 : 150,
                              OrientationTurns(orientation) ? 150 : 110, &width, &height));
      RgbPicture expected = DecodedBy(upright + " -scale " + std::to_string(width) + "x" +
                                          std::to_string(height) + "\\! ppm:PPM",
                                      name);
      EXPECT_LE(LargestDifference(PaneRgb(width, height), expected), 1);
    }
  }
}

// A JPEG of each orientation (its EXIF segment written by exiftool),
// decoded as ImageMagick decodes (accurate DCT, fancy upsampling): upright
// 1:1 as -auto-orient stands it, and fitted, where the DCT scale and the
// pane's average both apply to the upright picture.
TEST_F(OrientationTest, JpegExifSegmentStandsThePictureUpright) {
  SlowDctFlag = FancyUpFlag = 0xFFFF;
  ASSERT_TRUE(Make("convert rose: -resize 37x23\\! small.ppm && convert rose: -resize 400x260\\! "
                   "large.ppm"));
  const char Decode[] = "convert -define jpeg:dct-method=islow FILE -auto-orient";
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    for (const char *stem : {"small", "large"}) {
      bool large = stem[0] == 'l';
      std::string name = std::string(stem) + std::to_string(orientation) + ".jpg";
      ASSERT_TRUE(Make("cjpeg -quality 90 " + std::string(stem) + ".ppm > " + name +
                       " && exiftool -q -overwrite_original -n -Orientation=" +
                       std::to_string(orientation) + " " + name));
      FitFlag = large ? 0xFFFF : 0;
      ShowAndDecode(name);
      EXPECT_EQ(PictureOrientation, orientation);
      if (!large) {
        RgbPicture expected = DecodedBy(std::string(Decode) + " ppm:PPM", name);
        EXPECT_LE(LargestDifference(BufferRgb(), expected), 1);
        EXPECT_LE(LargestDifference(PaneRgb(expected.width, expected.height), expected), 1);
        continue;
      }
      EXPECT_TRUE(PictureReduced) << "decoded at a DCT scale";
      int32_t width = 0, height = 0;
      ASSERT_TRUE(FitIntoPane(OrientationTurns(orientation) ? 260 : 400,
                              OrientationTurns(orientation) ? 400 : 260, &width, &height));
      RgbPicture expected = DecodedBy(std::string(Decode) + " -resize " + std::to_string(width) +
                                          "x" + std::to_string(height) + "\\! ppm:PPM",
                                      name);
      EXPECT_LT(MeanDifference(PaneRgb(width, height), expected), 4);
    }
  }
}

} // namespace
