// Pictures larger than the pane, fitted to it: for every reader the pane
// against ImageMagick's -resize of the same picture (a mean difference of
// a few levels: its filter is not a box), smaller pictures 1:1, the Z key
// between fitted and 1:1 (a JPEG decoded at a DCT scale decoded again
// whole), and FitFlag choosing how new pictures start.
#include "image_test.h"

#include <string>

namespace {

using imagetest::PaneGrey;
using imagetest::RgbPicture;

class FitTest : public ImageTest {
protected:
  void SetUp() override {
    ImageTest::SetUp();
    ASSERT_TRUE(Make("convert rose: -resize 640x420\\! photo.ppm"));
  }

  // The size the pane shows a width x height picture at.
  static std::pair<int32_t, int32_t> Fitted(int32_t width, int32_t height) {
    int32_t w = 0, h = 0;
    EXPECT_TRUE(FitIntoPane(width, height, &w, &h));
    return {w, h};
  }

  RgbPicture Resized(const std::string &name, std::pair<int32_t, int32_t> size) const {
    return DecodedBy("convert 'FILE[0]' -resize " + std::to_string(size.first) + "x" +
                         std::to_string(size.second) + "\\! -depth 8 ppm:PPM",
                     name);
  }
};

TEST_F(FitTest, EveryReaderFitsLargePicturesToThePane) {
  const struct {
    const char *name;
    const char *make;
  } files[] = {
      {"photo.png", "pnmtopng -force photo.ppm > photo.png"},
      {"photo.webp", "cwebp -quiet -q 90 photo.ppm -o photo.webp"},
      {"photo.jpg", "cjpeg -quality 90 photo.ppm > photo.jpg"},
      {"photo.gif", "pnmquant 256 photo.ppm | pamtogif > photo.gif"},
      {"interlaced.gif", "pnmquant 256 photo.ppm | pamtogif -interlace > interlaced.gif"},
      {"photo.bmp", "ppmtobmp -bpp=24 photo.ppm > photo.bmp"},
      {"photo.pcx", "pnmquant 256 photo.ppm | ppmtopcx -8bit > photo.pcx"},
  };
  auto size = Fitted(640, 420);
  EXPECT_EQ(size.first, ViewClient.right) << "as wide as the pane";
  for (const auto &f : files) {
    SCOPED_TRACE(f.name);
    ASSERT_TRUE(Make(f.make));
    ShowAndDecode(f.name);
    ASSERT_TRUE(PictureIsFitted());
    RgbPicture expected = Resized(f.name, size);
    RgbPicture shown = PaneRgb(size.first, size.second);
    EXPECT_LT(MeanDifference(shown, expected), 3.0);
    EXPECT_EQ(Pane(size.first / 2, size.second), PaneGrey) << "the pane below stays grey";
  }
}

// A JPEG shown fitted is decoded at the largest DCT scale that covers the
// pane; Z shows it 1:1, decoded whole, and Z again fitted from that.
TEST_F(FitTest, ZSwitchesBetweenFittedAndOneToOne) {
  ASSERT_TRUE(Make("convert rose: -resize 1400x900\\! big.ppm && cjpeg -quality 90 big.ppm > "
                   "photo.jpg"));
  auto size = Fitted(1400, 900);
  ShowAndDecode("photo.jpg");
  EXPECT_TRUE(PictureReduced);
  EXPECT_EQ(PictureWidth(), 350) << "a quarter of the size still covers the pane";
  RgbPicture fitted = PaneRgb(size.first, size.second);
  SendMessage(MainWindow, WM_KEYDOWN, 'Z', 0);
  RunDecode();
  EXPECT_FALSE(PictureIsFitted());
  EXPECT_EQ(PictureWidth(), 1400);
  RgbPicture whole = DecodedBy("djpeg -dct fast -nosmooth FILE > PPM", "photo.jpg");
  RgbPicture corner = PaneRgb(ViewClient.right, ViewClient.bottom);
  RgbPicture expected{corner.width, corner.height, {}};
  for (int y = 0; y < corner.height; ++y)
    expected.rgb.insert(expected.rgb.end(), whole.rgb.begin() + y * 1400 * 3,
                        whole.rgb.begin() + (y * 1400 + corner.width) * 3);
  EXPECT_EQ(LargestDifference(corner, expected), 0) << "the picture's corner, 1:1";
  SendMessage(MainWindow, WM_KEYDOWN, 'Z', 0);
  EXPECT_TRUE(PictureIsFitted());
  EXPECT_LT(MeanDifference(PaneRgb(size.first, size.second), fitted), 3.0);
  // In 1:1 the picture moves with the mouse; fitted, it is whole and stays.
  for (bool oneToOne : {false, true}) {
    if (oneToOne)
      SendMessage(MainWindow, WM_KEYDOWN, 'Z', 0);
    RunDecode();
    SendMessage(ViewWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    SendMessage(ViewWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 70));
    EXPECT_EQ(ScrollX, oneToOne ? -40 : 0);
  }
}

// Smaller pictures stay 1:1, pixel for pixel; with FitFlag off a large one
// starts 1:1 too.
TEST_F(FitTest, SmallPicturesAndTheFitFlag) {
  ASSERT_TRUE(Make("convert rose: -resize 40x30\\! -colors 16 small.gif && pnmtopng -force "
                   "photo.ppm > photo.png"));
  ShowAndDecode("small.gif");
  EXPECT_FALSE(PictureIsFitted());
  EXPECT_EQ(LargestDifference(PaneRgb(40, 30), Decoded("small.gif")), 0);
  FitFlag = 0;
  ShowAndDecode("photo.png");
  EXPECT_FALSE(PictureIsFitted());
  EXPECT_EQ(Pane(ViewClient.right - 1, 5) == PaneGrey, false) << "1:1 fills the pane's width";
  SendMessage(MainWindow, WM_KEYDOWN, 'Z', 0);
  EXPECT_TRUE(PictureIsFitted());
}

} // namespace
