// JPEG files that make the library work for what their bytes do not hold:
// a few bytes whose header claims a huge picture, and scans by the hundred
// that hold nothing. A multi-scan file's scans are read on the timer, a
// tick's work at a time, so the keys answer while they are read; a stop
// commits no memory; and the library takes no more memory than the file's
// bytes can fill.
#include "image_test.h"

#include "image/jpeg.h"
#include "settings/settings.h"

#include <unistd.h>

namespace {

// The offset of the first segment with this marker, walking the segments
// from the start of the file; npos when there is none before the scan data.
size_t Segment(const std::vector<uint8_t> &jpeg, uint8_t marker) {
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    if (jpeg[at + 1] == marker)
      return at;
    if (jpeg[at + 1] == 0xDA)
      break;
    at += 2 + (size_t(jpeg[at + 2]) << 8 | jpeg[at + 3]);
  }
  return std::string::npos;
}

// The frame header's height and width (of a baseline or progressive file).
void ClaimSize(std::vector<uint8_t> &jpeg, uint16_t width, uint16_t height) {
  size_t frame = Segment(jpeg, 0xC0);
  if (frame == std::string::npos)
    frame = Segment(jpeg, 0xC2);
  ASSERT_NE(frame, std::string::npos);
  jpeg[frame + 5] = uint8_t(height >> 8), jpeg[frame + 6] = uint8_t(height);
  jpeg[frame + 7] = uint8_t(width >> 8), jpeg[frame + 8] = uint8_t(width);
}

// Scans that hold no data: the header of the file's first scan, again and
// again, before the end-of-image marker.
void AddEmptyScans(std::vector<uint8_t> &jpeg, int count) {
  size_t scan = Segment(jpeg, 0xDA);
  ASSERT_NE(scan, std::string::npos);
  std::vector<uint8_t> header(jpeg.begin() + scan,
                              jpeg.begin() + scan + 2 + (jpeg[scan + 2] << 8 | jpeg[scan + 3]));
  jpeg.erase(jpeg.end() - 2, jpeg.end()); // the end-of-image marker
  for (int i = 0; i < count; ++i)
    jpeg.insert(jpeg.end(), header.begin(), header.end());
  jpeg.insert(jpeg.end(), {0xFF, 0xD9});
}

class JpegClaimTest : public ImageTest {
protected:
  void SetUp() override {
    ImageTest::SetUp();
    ASSERT_TRUE(testsupport::HaveCommand("cjpeg") && testsupport::HaveCommand("convert"));
    ASSERT_TRUE(Make("convert -size 16x16 gradient: g.pgm"));
    ASSERT_TRUE(Make("convert -size 16x16 gradient:red-blue c.ppm"));
    UseSmallPane();
    FitFlag = 0; // decoded whole, at the size they claim
  }

  // A file cjpeg makes of a small grey or colour picture, then edited.
  std::vector<uint8_t> Encoded(const std::string &options, const char *picture = "g.pgm") {
    EXPECT_TRUE(Make("cjpeg " + options + " " + picture + " > e.jpg"));
    return ReadBytes("e.jpg");
  }

  // The next selection, as arrowing on to another file makes it.
  void ShowAnother() {
    Write("tiny.gif", imagetest::MakeGif({}));
    ShowAndDecode("tiny.gif");
  }

  static size_t MegabytesOf(size_t bytes) { return bytes >> 20; }

  // Selecting name and moving on: the library is refused the memory of the
  // picture at the start, with its message, and the run's peak memory
  // grows by little.
  void ExpectRefusedAtTheStart(const std::string &name) {
    size_t before = testsupport::ProcessResidentBytes();
    testsupport::ResetPeakResident();
    testing::internal::CaptureStderr();
    Show(name);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(JpegActive, 0);
    EXPECT_NE(messages.find("Backing store not supported"), std::string::npos) << messages;
    ShowAnother();
    EXPECT_LT(MegabytesOf(testsupport::PeakResidentBytes() - before), 64u);
    EXPECT_EQ(OpenFiles(), 0);
  }
};

// The scans of a multi-scan file are read on the timer, not inside the
// selection: it returns with none read, a tick reads a tick's work of
// them, and Escape is handled between two ticks.
TEST_F(JpegClaimTest, ScansAreReadOnTheTimerAndTheKeysAnswerMeanwhile) {
  std::vector<uint8_t> jpeg = Encoded("-grayscale -progressive");
  ClaimSize(jpeg, 2000, 2000);
  AddEmptyScans(jpeg, 490);
  Write("empty-scans.jpg", jpeg);
  Write("z.txt", "x");
  Show("empty-scans.jpg");
  ASSERT_EQ(JpegActive, 1);
  EXPECT_LE(JpegDecoder.input_scan_number, 1) << "scans read inside the selection";
  Tick();
  EXPECT_LE(JpegDecoder.input_scan_number, 4) << "a tick reads a tick's work";
  EXPECT_EQ(JpegActive, 1);
  EXPECT_EQ(CurrentRow, 0);
  SendMessage(MainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(JpegActive, 0);
  EXPECT_EQ(OpenFiles(), 0);

  // Read to the end, the rows come after the last scan.
  Show("empty-scans.jpg");
  int ticks = RunDecode();
  EXPECT_GT(ticks, 100);
  EXPECT_EQ(CurrentRow, 2000);
  EXPECT_EQ(OpenFiles(), 0);
}

// A 5.9 KB file of 490 empty scans claiming 23000 x 23000: the
// coefficients of that picture (a gigabyte) are more than its bytes can
// fill, and the library is refused them at the start, at once.
TEST_F(JpegClaimTest, EmptyScansClaimingAHugePictureAreRefusedAtOnce) {
  std::vector<uint8_t> jpeg = Encoded("-grayscale -progressive");
  ClaimSize(jpeg, 23000, 23000);
  AddEmptyScans(jpeg, 490);
  ASSERT_LT(jpeg.size(), 6200u);
  Write("huge.jpg", jpeg);
  ExpectRefusedAtTheStart("huge.jpg");
}

// A 1.5 KB baseline file claiming 18000 x 18000: arrowing on to it and off
// again leaves no more memory resident than the rows decoded meanwhile,
// and with the two-pass quantiser (on an 8-bit display) the library is
// refused the gigabyte of its whole-picture buffer.
TEST_F(JpegClaimTest, AHugeClaimArrowedOnToAndOffCostsLittle) {
  std::vector<uint8_t> jpeg = Encoded("", "c.ppm");
  ClaimSize(jpeg, 18000, 18000);
  ASSERT_LT(jpeg.size(), 1600u);
  Write("claim.jpg", jpeg);
  ShowAnother();
  size_t before = testsupport::ProcessResidentBytes();
  Show("claim.jpg");
  ASSERT_EQ(JpegActive, 1);
  size_t claimed = ImageBufferSize();
  Tick();
  ShowAnother();
  EXPECT_LT(MegabytesOf(testsupport::ProcessResidentBytes() - before -
                        testsupport::SanitizerShadowBytes(claimed)),
            64u);

  Restart(8);
  ResetProgram();
  StartMain();
  UseSmallPane();
  FitFlag = 0;
  TwoPassFlag = 1;
  ShowAnother();
  ExpectRefusedAtTheStart("claim.jpg");
}

} // namespace
