// The WebP reader against libwebp's own dwebp (alpha mixed over the pane's
// grey by netpbm) on a table of files that cwebp, gif2webp, img2webp and
// webpmux make: lossy, lossless, with alpha, the extended format, the first
// frame of animations; at depth 24 and at depth 8. Then the decode on the
// timer, and the refusal of damaged files.
#include "image_test.h"

#include <string>
#include <vector>

namespace {

using imagetest::PaneGrey;
using imagetest::RgbPicture;

// The pictures the fixtures start from, 37 x 23: ImageMagick's rose, an
// alpha ramp over it, and the rose upside down (a second frame).
const char MakeSources[] =
    "convert rose: -resize 37x23\\! src.png && convert src.png -alpha set -channel A -fx 'i/w' "
    "+channel srca.png && convert src.png -flip flipped.png && printf 'Exif\\0\\0MM' > exif.bin";

struct WebpFile {
  const char *name;
  const char *make;       // writes F.webp
  const char *firstFrame; // the still picture the reference is decoded from
  int tolerance;          // alpha is composed after rounding
};

const WebpFile WebpFiles[] = {
    {"lossy", "cwebp -quiet -q 80 src.png -o F.webp", nullptr, 0},
    {"lossy, small and grainy", "cwebp -quiet -q 5 -resize 7 5 src.png -o F.webp", nullptr, 0},
    {"lossless", "cwebp -quiet -lossless src.png -o F.webp", nullptr, 0},
    {"lossy with alpha", "cwebp -quiet -q 80 srca.png -o F.webp", nullptr, 1},
    {"lossless with alpha", "cwebp -quiet -lossless srca.png -o F.webp", nullptr, 1},
    {"extended, with EXIF after the image",
     "cwebp -quiet -q 80 src.png -o plain.webp && webpmux -set exif exif.bin plain.webp -o F.webp",
     nullptr, 0},
    {"animation of lossless frames",
     "convert src.png flipped.png -loop 0 anim.gif && gif2webp -quiet anim.gif -o F.webp",
     "webpmux -get frame 1 F.webp -o F-1.webp", 0},
    {"animation of lossy frames", "img2webp -lossy -loop 0 src.png flipped.png -o F.webp",
     "webpmux -get frame 1 F.webp -o F-1.webp", 0},
};

class WebpTest : public ImageTest {
protected:
  void SetUp() override {
    ImageTest::SetUp();
    UseSmallPane(); // the pictures are larger: shown 1:1, as the fit is switched off
    FitFlag = 0;
    ASSERT_TRUE(Make(MakeSources));
  }

  static std::string Replaced(std::string command, const std::string &stem) {
    for (size_t at; (at = command.find("F.webp")) != std::string::npos;)
      command.replace(at, 1, stem);
    for (size_t at; (at = command.find("F-1")) != std::string::npos;)
      command.replace(at, 1, stem);
    return command;
  }

  void CheckEveryFile(bool paneExact) {
    for (const WebpFile &f : WebpFiles) {
      SCOPED_TRACE(f.name);
      std::string stem = "w" + std::to_string(&f - WebpFiles);
      ASSERT_TRUE(Make(Replaced(f.make, stem)));
      std::string still = stem + ".webp";
      if (f.firstFrame) {
        ASSERT_TRUE(Make(Replaced(f.firstFrame, stem)));
        still = stem + "-1.webp";
      }
      RgbPicture expected = DecodedBy(
          "dwebp -quiet FILE -o x.png && pngtopnm -mix -background=#c0c0c0 x.png > PPM", still);
      ASSERT_GT(expected.width, 0);
      ShowAndDecode(stem + ".webp");
      EXPECT_EQ(ShownType, WebP);
      EXPECT_EQ(OpenFiles(), 0);
      EXPECT_LE(LargestDifference(BufferRgb(), expected), f.tolerance);
      if (paneExact) {
        EXPECT_LE(LargestDifference(PaneRgb(expected.width, expected.height), expected),
                  f.tolerance);
      }
    }
  }
};

TEST_F(WebpTest, EveryKindMatchesDwebp) {
  CheckEveryFile(true);
}

// At 8 bits the rows in the ImageBuffer are the same 24- and 32-bit ones.
class WebpAtDepth8Test : public WebpTest {
protected:
  int Depth() const override { return 8; }
};

TEST_F(WebpAtDepth8Test, RowsAreTheSame) {
  CheckEveryFile(false);
}

// The decode runs on the timer: a step's rows are drawn, the rest is the
// cleared pane until later steps.
TEST_F(WebpTest, RowsComeOnTheTimer) {
  ASSERT_TRUE(Make("convert -seed 3 -size 200x400 plasma:fractal tall.png && cwebp -quiet -q 90 "
                   "tall.png -o tall.webp"));
  RgbPicture expected = DecodedBy("dwebp -quiet FILE -ppm -o PPM", "tall.webp");
  Show("tall.webp");
  EXPECT_EQ(WebpActive, 1);
  WebpStep();
  EXPECT_GE(CurrentRow, 16);
  EXPECT_LT(CurrentRow, 400);
  EXPECT_NE(Pane(5, 5), PaneGrey);
  ASSERT_LT(CurrentRow, 80);
  EXPECT_EQ(Pane(5, 90), PaneGrey) << "below the rows drawn so far";
  EXPECT_GT(RunDecode(), 1);
  EXPECT_EQ(WebpActive, 0);
  EXPECT_EQ(OpenFiles(), 0);
  EXPECT_EQ(LargestDifference(BufferRgb(), expected), 0);
}

void PutLe32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out[at + i] = (uint8_t)(v >> (8 * i));
}

// An extended header that claims a canvas of width x height and a frame
// of no data after it.
std::vector<uint8_t> Claim(uint32_t width, uint32_t height, uint8_t flags) {
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W',   'E', 'B', 'P',
                              'V', 'P', '8', 'X', 10, 0, 0, 0, flags, 0,   0,   0};
  for (uint32_t side : {width - 1, height - 1})
    out.insert(out.end(), {(uint8_t)side, (uint8_t)(side >> 8), (uint8_t)(side >> 16)});
  out.insert(out.end(), {'V', 'P', '8', 'L', 5, 0, 0, 0, 0x2F, 0xFF, 0xFF, 0xFF, 0xFF, 0});
  PutLe32(out, 4, (uint32_t)out.size() - 8);
  return out;
}

// Whatever is wrong with a file, it is refused: the pane is cleared and
// stays so, the file is closed, a message goes to standard error, and a
// header's claim costs no memory.
TEST_F(WebpTest, DamagedFilesAreRefused) {
  ASSERT_TRUE(Make("cwebp -quiet -q 80 src.png -o good.webp && gif2webp -quiet -h >/dev/null; "
                   "cwebp -quiet -lossless src.png -o lossless.webp"));
  std::vector<uint8_t> good = ReadBytes("good.webp"), lossless = ReadBytes("lossless.webp");
  std::vector<uint8_t> truncated(good.begin(), good.begin() + (long)good.size() / 2);
  std::vector<uint8_t> garbled = lossless;
  for (size_t i = 40; i < garbled.size(); i += 3)
    garbled[i] ^= 0x5A;
  std::vector<uint8_t> noFrame = Claim(20, 20, 0x02);
  noFrame.resize(30);
  PutLe32(noFrame, 4, 22);
  const struct {
    const char *what;
    std::vector<uint8_t> bytes;
  } files[] = {
      {"cut in the middle", truncated},
      {"lossless data garbled", garbled},
      {"the header alone", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"a canvas of 16384 x 16384 claimed in 38 bytes", Claim(16384, 16384, 0)},
      {"a canvas of 16384 x 16384 with alpha", Claim(16384, 16384, 0x10)},
      {"an animation without frames", noFrame},
  };
  for (const auto &f : files) {
    SCOPED_TRACE(f.what);
    Write("bad.webp", f.bytes);
    Write("before.webp", good);
    ExpectRefused("bad.webp", "before.webp");
  }
}

} // namespace
