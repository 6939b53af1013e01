// The PNG reader against netpbm's pngtopnm (alpha mixed over the pane's
// grey) on a table of files that netpbm's pnmtopng and ImageMagick make:
// every colour type and depth, transparency, interlacing; shown at depth
// 24 and at depth 8. Then the decode band by band and pass by pass, and
// the refusal of damaged files.
#include "image_test.h"

#include <string>
#include <vector>

namespace {

using imagetest::PaneGrey;
using imagetest::RgbPicture;

// The pictures the fixtures start from, 37 x 23 (odd, so rows are padded):
// ImageMagick's rose at 8 and 16 bits a channel, its grey, and alpha ramps.
const char MakeSources[] =
    "convert rose: -resize 37x23\\! src.ppm && convert rose: -resize 37x23\\! -depth 16 src16.ppm"
    " && ppmtopgm src.ppm > g.pgm && ppmtopgm src16.ppm > g16.pgm && pgmramp -lr 37 23 > a.pgm"
    " && convert -size 37x23 gradient:white-black -depth 16 a16.pgm";

struct PngFile {
  const char *name;
  const char *make; // writes F
  // Per channel: 16-bit samples are cut to 8 bits, and alpha is composed
  // at 8 bits where pngtopnm composes at 16 (two roundings).
  int tolerance;
  bool indexed; // kept as palette indices
};

const PngFile PngFiles[] = {
    {"grey 1-bit", "pamdepth 1 g.pgm | pnmtopng > F", 0, false},
    {"grey 2-bit", "pamdepth 3 g.pgm | pnmtopng > F", 0, false},
    {"grey 4-bit", "pamdepth 15 g.pgm | pnmtopng > F", 0, false},
    {"grey 8-bit", "pnmtopng g.pgm > F", 0, false},
    {"grey 16-bit", "pnmtopng g16.pgm > F", 1, false},
    {"RGB 8-bit", "pnmtopng -force src.ppm > F", 0, false},
    {"RGB 16-bit", "pnmtopng src16.ppm > F", 1, false},
    {"palette 1-bit", "pnmquant 2 src.ppm | pnmtopng > F", 0, true},
    {"palette 2-bit", "pnmquant 4 src.ppm | pnmtopng > F", 0, true},
    {"palette 4-bit", "pnmquant 16 src.ppm | pnmtopng > F", 0, true},
    {"palette 8-bit", "pnmquant 200 src.ppm | pnmtopng > F", 0, true},
    {"grey and alpha 8-bit", "pnmtopng -alpha=a.pgm g.pgm > F", 1, false},
    {"grey and alpha 16-bit", "pnmtopng -alpha=a16.pgm g16.pgm > F", 2, false},
    {"RGBA 8-bit", "pnmtopng -force -alpha=a.pgm src.ppm > F", 1, false},
    {"RGBA 16-bit", "pnmtopng -alpha=a16.pgm src16.ppm > F", 2, false},
    {"RGB with a transparent colour", "pnmtopng -force -transparent =#ff0000 src.ppm > F", 1,
     false},
    {"grey with a transparent level", "pnmtopng -transparent =#808080 g.pgm > F", 1, false},
    {"palette with transparent entries",
     "convert src.ppm -alpha set -channel A -fx 'i>18?1:0' +channel -colors 16 PNG8:F", 1, true},
    {"interlaced RGB", "pnmtopng -interlace -force src.ppm > F", 0, false},
    {"interlaced grey 1-bit", "pamdepth 1 g.pgm | pnmtopng -interlace > F", 0, false},
    {"interlaced palette 2-bit", "pnmquant 4 src.ppm | pnmtopng -interlace > F", 0, false},
    {"interlaced palette 8-bit", "pnmquant 200 src.ppm | pnmtopng -interlace > F", 0, true},
    {"interlaced RGBA 16-bit", "pnmtopng -interlace -alpha=a16.pgm src16.ppm > F", 2, false},
};

std::string WithFile(std::string command, const std::string &file) {
  for (size_t at; (at = command.find('F')) != std::string::npos &&
                  (at + 1 == command.size() || command[at + 1] == ' ');)
    command.replace(at, 1, file);
  return command;
}

const char Reference[] = "pngtopnm -mix -background=#c0c0c0 FILE | pamdepth 255 | ppmtoppm > PPM";

class PngTest : public ImageTest {
protected:
  void SetUp() override {
    ImageTest::SetUp();
    UseSmallPane(); // the pictures are larger: shown 1:1, as the fit is switched off
    FitFlag = 0;
    ASSERT_TRUE(Make(MakeSources));
  }

  // Shows every file of the table and checks the buffer against pngtopnm
  // and the pane against what each pixel should look like.
  void CheckEveryFile(bool paneExact) {
    for (const PngFile &f : PngFiles) {
      SCOPED_TRACE(f.name);
      std::string name = std::string(f.name) + ".png";
      for (char &c : name)
        if (c == ' ')
          c = '-';
      ASSERT_TRUE(Make(WithFile(f.make, "'" + name + "'")));
      RgbPicture expected = DecodedBy(Reference, name);
      ASSERT_EQ(expected.width, 37);
      ShowAndDecode(name);
      EXPECT_EQ(ShownType, Png);
      EXPECT_EQ(OpenFiles(), 0);
      EXPECT_EQ(ImageHeader()->biBitCount, f.indexed ? 8 : 24);
      EXPECT_LE(LargestDifference(BufferRgb(), expected), f.tolerance);
      if (paneExact || f.indexed) {
        EXPECT_LE(LargestDifference(PaneRgb(37, 23), expected), f.tolerance);
      }
    }
  }
};

TEST_F(PngTest, EveryKindMatchesPngtopnm) {
  CheckEveryFile(true);
}

// At 8 bits a palette picture is shown through its own palette, exactly.
class PngAtDepth8Test : public PngTest {
protected:
  int Depth() const override { return 8; }
};

TEST_F(PngAtDepth8Test, PalettePicturesAreExactThroughTheirPalette) {
  CheckEveryFile(false);
}

// Each channel's mean over 3 x 3 pixels: how a dithered picture looks from
// a step away.
RgbPicture Smoothed(const RgbPicture &p) {
  RgbPicture out = p;
  for (int y = 1; y + 1 < p.height; ++y)
    for (int x = 1; x + 1 < p.width; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            sum += p.rgb[(((size_t)(y + dy) * p.width + x + dx) * 3 + c)];
        out.rgb[((size_t)y * p.width + x) * 3 + c] = (uint8_t)(sum / 9);
      }
  return out;
}

// A photograph in a PNG at 8 bits is dithered onto the halftone palette,
// whatever palette the picture before it left: from a step away it looks
// as the same photograph through the JPEG reader's own palette does.
TEST_F(PngAtDepth8Test, PhotographsAreDitheredOntoTheHalftonePalette) {
  MoveWindow(MainWindow, 0, 0, 700, 400, TRUE);
  ASSERT_TRUE(Make("convert rose: -resize 300x200\\! photo.ppm && pnmtopng -force photo.ppm > "
                   "photo.png && cjpeg -quality 95 photo.ppm > photo.jpg && cjpeg -grayscale "
                   "photo.ppm > grey.jpg"));
  RgbPicture truth = DecodedBy(Reference, "photo.png");
  ShowAndDecode("photo.jpg");
  double throughOwnPalette = MeanDifference(Smoothed(PaneRgb(300, 200)), Smoothed(truth));
  for (const char *before : {"grey.jpg", "photo.jpg"}) {
    SCOPED_TRACE(before);
    ShowAndDecode(before);
    ShowAndDecode("photo.png");
    PaintView();
    EXPECT_LT(MeanDifference(Smoothed(PaneRgb(300, 200)), Smoothed(truth)), throughOwnPalette + 2);
  }
}

// The decode runs on the timer, a band of 16 rows a step: the rows below
// the band are still the cleared pane. A tick takes bands until their
// pixels reach its budget, here the whole picture.
TEST_F(PngTest, RowsComeABandAStep) {
  ASSERT_TRUE(Make("convert rose: -resize 30x40\\! rgb40.ppm && pnmtopng -force rgb40.ppm > "
                   "tall.png"));
  RgbPicture expected = DecodedBy(Reference, "tall.png");
  Show("tall.png");
  EXPECT_EQ(PngActive, 1);
  EXPECT_EQ(Pane(3, 3), PaneGrey);
  EXPECT_EQ(PngStep(), 16u * 30) << "the work of a band, in pixels";
  EXPECT_EQ(CurrentRow, 16);
  EXPECT_EQ(Pane(3, 15), RGB(expected.rgb[(15 * 30 + 3) * 3], expected.rgb[(15 * 30 + 3) * 3 + 1],
                             expected.rgb[(15 * 30 + 3) * 3 + 2]));
  EXPECT_EQ(Pane(3, 16), PaneGrey);
  EXPECT_EQ(RunDecode(), 2) << "the two bands left in a tick, then the end";
  EXPECT_EQ(PngActive, 0);
  EXPECT_EQ(OpenFiles(), 0);
  EXPECT_EQ(LargestDifference(PaneRgb(30, 40), expected), 0);
}

// An interlaced picture shows its first pass at once, each of its pixels
// standing for the 8 x 8 block it begins; later passes refine it.
TEST_F(PngTest, InterlacedPicturesComePassByPass) {
  ASSERT_TRUE(Make("pnmtopng -interlace -force src.ppm > adam7.png"));
  RgbPicture expected = DecodedBy(Reference, "adam7.png");
  auto at = [&](int x, int y) {
    const uint8_t *p = expected.rgb.data() + (y * 37 + x) * 3;
    return RGB(p[0], p[1], p[2]);
  };
  Show("adam7.png");
  PngStep(); // the first pass: rows 0, 8 and 16
  for (auto [x, y] : {std::pair{0, 0}, {5, 5}, {7, 7}, {13, 2}, {36, 22}})
    EXPECT_EQ(Pane(x, y), at(x / 8 * 8, y / 8 * 8)) << x << "," << y;
  RunDecode();
  EXPECT_EQ(LargestDifference(PaneRgb(37, 23), expected), 0);
}

uint32_t Crc32(const uint8_t *data, size_t size, uint32_t crc = 0xFFFFFFFFu) {
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k)
      crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

void PutBe32(std::vector<uint8_t> &out, uint32_t v) {
  out.insert(out.end(), {(uint8_t)(v >> 24), (uint8_t)(v >> 16), (uint8_t)(v >> 8), (uint8_t)v});
}

// A chunk with its length and checksum.
std::vector<uint8_t> Chunk(const char type[5], const std::vector<uint8_t> &data) {
  std::vector<uint8_t> out;
  PutBe32(out, (uint32_t)data.size());
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  PutBe32(out, Crc32(body.data(), body.size()) ^ 0xFFFFFFFFu);
  return out;
}

const std::vector<uint8_t> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A file that claims a picture of width x height RGB pixels and holds a
// few bytes of image data.
std::vector<uint8_t> Claim(uint32_t width, uint32_t height) {
  std::vector<uint8_t> ihdr;
  PutBe32(ihdr, width);
  PutBe32(ihdr, height);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  std::vector<uint8_t> out = PngSignature;
  std::vector<uint8_t> chunk = Chunk("IHDR", ihdr);
  out.insert(out.end(), chunk.begin(), chunk.end());
  chunk = Chunk("IDAT", {0x78, 0x9C, 0x62, 0x00});
  out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

// Whatever is wrong with a file, the library's error refuses it: the pane
// is cleared and stays so, the file is closed, the message goes to
// standard error, and a header's claim costs no memory.
TEST_F(PngTest, DamagedFilesAreRefused) {
  ASSERT_TRUE(Make("pnmtopng -force src.ppm > good.png"));
  std::vector<uint8_t> good = ReadBytes("good.png");
  ASSERT_GT(good.size(), 200u);
  std::vector<uint8_t> truncated(good.begin(), good.begin() + (long)good.size() / 2);
  std::vector<uint8_t> badCrc = good;
  badCrc[good.size() - 20] ^= 0x40; // inside the image data: its checksum no longer holds
  std::vector<uint8_t> noData(good.begin(), good.begin() + 33);
  const struct {
    const char *what;
    std::vector<uint8_t> bytes;
  } files[] = {
      {"cut in the middle", truncated},
      {"a byte of the image data changed", badCrc},
      {"nothing after the header", noData},
      {"a header claiming 65535 x 65535 in 57 bytes", Claim(65535, 65535)},
      {"a header claiming 32767 x 32767", Claim(32767, 32767)},
      {"a header claiming no width", Claim(0, 10)},
      {"the signature alone", PngSignature},
  };
  for (const auto &f : files) {
    SCOPED_TRACE(f.what);
    Write("bad.png", f.bytes);
    Write("before.png", good);
    ExpectRefused("bad.png", "before.png");
  }
}

} // namespace
