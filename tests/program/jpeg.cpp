// The JPEG unit against libjpeg-turbo's own djpeg: pictures made at test
// time by cjpeg and ImageMagick, decoded by the unit into the ImageBuffer
// and by djpeg (with the options that match the preferences) into BMP
// files, whose rows are laid out exactly as the ImageBuffer's.
#include "test_support.h"

#include "browser/browser.h"
#include "image/image.h"
#include "image/jpeg.h"
#include "platform.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "win16.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Quote(const std::string &text) {
  return "'" + text + "'";
}

uint32_t Le32(const std::string &bytes, size_t at) {
  if (at + 4 > bytes.size())
    return 0;
  return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
         uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

// The parts of a BMP file that djpeg wrote.
struct Bitmap {
  int32_t width = 0;
  int32_t height = 0;
  int bitCount = 0;
  std::string colorTable;
  std::string rows;
};

Bitmap ParseBmp(const std::string &file) {
  Bitmap bitmap;
  if (file.size() < 54)
    return bitmap;
  uint32_t bitsOffset = Le32(file, 10);
  bitmap.width = int32_t(Le32(file, 18));
  bitmap.height = int32_t(Le32(file, 22));
  bitmap.bitCount = uint8_t(file[28]);
  if (bitsOffset < 54 || bitsOffset > file.size())
    return Bitmap{};
  bitmap.colorTable = file.substr(54, bitsOffset - 54);
  bitmap.rows = file.substr(bitsOffset);
  return bitmap;
}

// A binary PPM (P6) or PGM (P5) as djpeg writes it: rows top-down.
struct Pixmap {
  int width = 0;
  int height = 0;
  int channels = 0;
  std::string samples;
};

Pixmap ParsePnm(const std::string &file) {
  Pixmap pixmap;
  int maxValue = 0;
  char kind = 0;
  int consumed = 0;
  if (sscanf(file.c_str(), "P%c %d %d %d%n", &kind, &pixmap.width, &pixmap.height, &maxValue,
             &consumed) != 4 ||
      maxValue != 255)
    return Pixmap{};
  pixmap.channels = kind == '6' ? 3 : 1;
  pixmap.samples = file.substr(size_t(consumed) + 1);
  return pixmap;
}

uint32_t Stride(uint32_t width, uint32_t bytesPerPixel) {
  return (width * bytesPerPixel + 3) & ~3u;
}

// The rows of a 24-bit BMP packed the way the unit stores a 16-bit picture.
std::string PackRows555(const Bitmap &bitmap) {
  std::string packed;
  uint32_t inStride = Stride(uint32_t(bitmap.width), 3);
  uint32_t outStride = Stride(uint32_t(bitmap.width), 2);
  for (int32_t y = 0; y < bitmap.height; ++y) {
    std::string row(outStride, '\0');
    for (int32_t x = 0; x < bitmap.width; ++x) {
      const char *bgr = bitmap.rows.data() + y * inStride + x * 3;
      unsigned word =
          (uint8_t(bgr[2]) >> 3) << 10 | (uint8_t(bgr[1]) >> 3) << 5 | uint8_t(bgr[0]) >> 3;
      row[x * 2] = char(word & 0xFF);
      row[x * 2 + 1] = char(word >> 8);
    }
    packed += row;
  }
  return packed;
}

// A PPM's top-down RGB rows as bottom-up blue-green-red rows.
std::string BmpRowsOf(const Pixmap &pixmap) {
  std::string rows;
  uint32_t stride = Stride(uint32_t(pixmap.width), 3);
  for (int y = pixmap.height - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < pixmap.width; ++x) {
      const char *rgb = pixmap.samples.data() + (y * pixmap.width + x) * 3;
      row[x * 3] = rgb[2];
      row[x * 3 + 1] = rgb[1];
      row[x * 3 + 2] = rgb[0];
    }
    rows += row;
  }
  return rows;
}

// The offset of the first segment with this marker, walking the segments
// from the start of the file; npos when there is none before the scan data.
size_t FindSegment(const std::string &jpeg, uint8_t marker) {
  size_t at = 2;
  while (at + 4 <= jpeg.size() && uint8_t(jpeg[at]) == 0xFF) {
    uint8_t code = uint8_t(jpeg[at + 1]);
    if (code == marker)
      return at;
    if (code == 0xDA)
      break;
    at += 2 + (size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]));
  }
  return std::string::npos;
}

// The offset of the last start-of-scan marker of a progressive file.
size_t LastScan(const std::string &jpeg) {
  size_t last = std::string::npos;
  for (size_t at = 2; at + 1 < jpeg.size(); ++at)
    if (uint8_t(jpeg[at]) == 0xFF && uint8_t(jpeg[at + 1]) == 0xDA)
      last = at;
  return last;
}

void PutBe16(std::string &bytes, size_t at, unsigned value) {
  bytes[at] = char(value >> 8);
  bytes[at + 1] = char(value & 0xFF);
}

size_t Count(const std::string &text, const std::string &what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

constexpr int PaneSize = 64;

class JpegTest : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    ASSERT_TRUE(testsupport::HaveCommand("cjpeg") && testsupport::HaveCommand("djpeg") &&
                testsupport::HaveCommand("convert"));
    MakeContext();
    // A picture with many colours, 37 wide so that every depth pads its
    // rows, and 20 high: one full band and one partial band.
    Shell("convert -seed 7 -size 37x20 plasma:fractal p.ppm");
  }

  void UseDepth(int depth) {
    Restart(depth);
    MakeContext();
  }

  // What the shell and the image view set up at start-up: a pane whose DC
  // is ViewDC, the ImageBuffer block, the library's error manager.
  void MakeContext() {
    WNDCLASS paneClass = {};
    paneClass.lpfnWndProc = PaneProc;
    paneClass.hbrBackground = HBRUSH(GetStockObject(WHITE_BRUSH));
    paneClass.lpszClassName = "JpegTestPane";
    RegisterClass(&paneClass);
    pane = CreateWindow("JpegTestPane", "", WS_POPUP | WS_VISIBLE, 0, 0, PaneSize, PaneSize, 0, 0,
                        0, nullptr);
    ViewDC = GetDC(pane);
    ImageBufferHandle = GlobalAlloc(GMEM_MOVEABLE, ImageBufferInitialSize);
    ImageBufferPtr = static_cast<uint8_t *>(GlobalLock(ImageBufferHandle));
    ASSERT_NE(ImageBufferPtr, nullptr);
    memset(ImageBufferPtr, 0, ImageBufferInitialSize);
    ImageHeader()->biSize = 40;
    ImageHeader()->biPlanes = 1;
    ColorTableSize = 0;
    SetupJpegErrorHandling();
  }

  void Shell(const std::string &command) {
    ASSERT_TRUE(testsupport::Run("cd " + Quote(driveC) + " && " + command)) << command;
  }

  Bitmap Djpeg(const std::string &options, const std::string &name) {
    // djpeg ends with 2 after warnings (a truncated file), 1 after errors.
    Shell("djpeg " + options + " -bmp " + name + " > djpeg.bmp 2>/dev/null; [ $? -ne 1 ]");
    return ParseBmp(testsupport::ReadFile(Host("djpeg.bmp")));
  }

  Pixmap DjpegPnm(const std::string &options, const std::string &name) {
    Shell("djpeg " + options + " -pnm " + name + " > djpeg.pnm 2>/dev/null");
    return ParsePnm(testsupport::ReadFile(Host("djpeg.pnm")));
  }

  void Start(const std::string &name) {
    lstrcpy(SelectedPath, ("c:\\" + name).c_str());
    JpegStart();
  }

  // One timer tick as the main window dispatches it.
  void Tick() {
    if (uint16_t(JpegOutputScanline()) >= uint16_t(ImageHeader()->biHeight))
      JpegFinish();
    else
      JpegStep();
  }

  // Ticks until the decode ends; the number of ticks it took.
  int Decode(const std::string &name) {
    Start(name);
    int ticks = 0;
    while (JpegActive != 0 && ticks < 10000) {
      Tick();
      ++ticks;
    }
    return ticks;
  }

  // The pixel area as far as the picture's rows reach.
  std::string StoredRows() const {
    const BITMAPINFOHEADER *header = ImageHeader();
    uint32_t bytes =
        Stride(uint32_t(header->biWidth), header->biBitCount / 8u) * uint32_t(header->biHeight);
    if (40 + ColorTableSize + bytes > ImageBufferSize())
      return "the block is too short for its header";
    return std::string(reinterpret_cast<const char *>(ImageBufferPtr) + 40 + ColorTableSize, bytes);
  }

  // The pixel bytes beyond the picture's rows, which stay 0.
  bool RestIsZero() const {
    uint32_t used = 40 + ColorTableSize + uint32_t(StoredRows().size());
    for (uint32_t at = used; at < ImageBufferSize(); ++at)
      if (ImageBufferPtr[at] != 0)
        return false;
    return true;
  }

  std::string ColorTable() const {
    return std::string(reinterpret_cast<const char *>(ImageBufferPtr) + 40, ColorTableSize);
  }

  HWND pane = 0;
};

// Each row: how the picture is encoded and the djpeg options that match
// the preferences of the row (fast DCT and plain upsampling unless asked;
// block smoothing stays on in both).
struct FullColourCase {
  const char *name;
  const char *encode; // writes t.jpg in drive c:
  uint16_t fancyUp;
  uint16_t slowDct;
  const char *djpegOptions;
};

const FullColourCase FullColourCases[] = {
    {"baseline, default preferences", "cjpeg -quality 85 p.ppm > t.jpg", 0, 0,
     "-dct fast -nosmooth"},
    {"accurate DCT", "cjpeg -quality 85 p.ppm > t.jpg", 0, 0xFFFF, "-dct int -nosmooth"},
    {"fancy upsampling", "cjpeg -quality 85 p.ppm > t.jpg", 0xFFFF, 0, "-dct fast"},
    {"both quality options, flags of 1", "cjpeg -quality 85 p.ppm > t.jpg", 1, 1, "-dct int"},
    {"progressive", "cjpeg -progressive -quality 60 p.ppm > t.jpg", 0, 0, "-dct fast -nosmooth"},
    {"arithmetic coding", "cjpeg -arithmetic p.ppm > t.jpg", 0, 0, "-dct fast -nosmooth"},
    {"4:4:4 from ImageMagick", "convert p.ppm -sampling-factor 1x1 -quality 92 t.jpg", 0, 0,
     "-dct fast -nosmooth"},
    {"greyscale", "cjpeg -grayscale p.ppm > t.jpg", 0, 0, "-dct fast -nosmooth -rgb"},
    {"progressive greyscale", "cjpeg -grayscale -progressive p.ppm > t.jpg", 0, 0xFFFF,
     "-dct int -nosmooth -rgb"},
};

TEST_F(JpegTest, TwentyFourBitPicturesAreTheLibrarysOwnOutput) {
  for (const FullColourCase &row : FullColourCases) {
    SCOPED_TRACE(row.name);
    Shell(row.encode);
    FancyUpFlag = row.fancyUp;
    SlowDctFlag = row.slowDct;
    Decode("t.jpg");
    ASSERT_EQ(JpegActive, 0);
    EXPECT_EQ(JpegFile, nullptr);
    Bitmap expected = Djpeg(row.djpegOptions, "t.jpg");
    ASSERT_EQ(expected.bitCount, 24);
    EXPECT_EQ(ImageHeader()->biWidth, 37);
    EXPECT_EQ(ImageHeader()->biHeight, 20);
    EXPECT_EQ(ImageHeader()->biBitCount, 24);
    EXPECT_EQ(ColorTableSize, 0u);
    EXPECT_EQ(CurrentRow, 20);
    EXPECT_TRUE(StoredRows() == expected.rows);
    EXPECT_TRUE(RestIsZero());
  }
}

TEST_F(JpegTest, GreyscaleGivesThreeEqualBytes) {
  Shell("cjpeg -grayscale p.ppm > grey.jpg");
  Decode("grey.jpg");
  std::string rows = StoredRows();
  uint32_t stride = Stride(37, 3);
  int differing = 0;
  for (uint32_t y = 0; y < 20; ++y)
    for (uint32_t x = 0; x < 37; ++x) {
      const char *pixel = rows.data() + y * stride + x * 3;
      differing += pixel[0] != pixel[1] || pixel[1] != pixel[2];
    }
  EXPECT_EQ(differing, 0);
}

TEST_F(JpegTest, SixteenBitPicturesAre555Words) {
  UseDepth(16);
  struct Case {
    const char *name;
    const char *encode;
    const char *djpegOptions;
  } const cases[] = {
      {"colour", "cjpeg -quality 85 p.ppm > t.jpg", "-dct fast -nosmooth"},
      {"greyscale", "cjpeg -grayscale p.ppm > t.jpg", "-dct fast -nosmooth -rgb"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Shell(row.encode);
    Decode("t.jpg");
    EXPECT_EQ(ImageHeader()->biBitCount, 16);
    EXPECT_EQ(ColorTableSize, 0u);
    Bitmap expected = Djpeg(row.djpegOptions, "t.jpg");
    EXPECT_TRUE(StoredRows() == PackRows555(expected));
    EXPECT_TRUE(RestIsZero());
  }
}

TEST_F(JpegTest, SixteenBitWhiteIs7FFF) {
  UseDepth(16);
  Shell("convert -size 5x3 xc:white -quality 100 white.jpg");
  Decode("white.jpg");
  std::string rows = StoredRows();
  ASSERT_EQ(rows.size(), 3u * 12u);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 5; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      EXPECT_EQ(uint8_t(rows[y * 12 + x * 2]), 0xFF);
      EXPECT_EQ(uint8_t(rows[y * 12 + x * 2 + 1]), 0x7F);
    }
  EXPECT_EQ(rows.substr(10, 2), std::string(2, '\0')) << "the row's padding";
}

// Each row: the preferences of an 8-bit decode and the djpeg options that
// ask the library for the same quantisation.
struct QuantisedCase {
  const char *name;
  uint16_t ditherMode;
  uint16_t twoPass;
  const char *djpegOptions;
};

const QuantisedCase QuantisedCases[] = {
    {"Floyd-Steinberg, one pass", 0, 0, "-colors 256 -onepass -dither fs"},
    {"ordered, one pass", 1, 0, "-colors 256 -onepass -dither ordered"},
    {"no dither, one pass", 2, 0, "-colors 256 -onepass -dither none"},
    {"unknown mode 3 keeps the library's Floyd-Steinberg", 3, 0, "-colors 256 -onepass"},
    {"Floyd-Steinberg, two passes", 0, 0xFFFF, "-colors 256 -dither fs"},
    {"ordered, two passes (the library dithers F-S)", 1, 1, "-colors 256 -dither ordered"},
    {"no dither, two passes", 2, 0xFFFF, "-colors 256 -dither none"},
};

TEST_F(JpegTest, EightBitPicturesUseTheLibrarysColourMap) {
  UseDepth(8);
  Shell("cjpeg -quality 85 p.ppm > t.jpg");
  for (const QuantisedCase &row : QuantisedCases) {
    SCOPED_TRACE(row.name);
    DitherMode = row.ditherMode;
    TwoPassFlag = row.twoPass;
    Decode("t.jpg");
    ASSERT_EQ(JpegActive, 0);
    Bitmap expected = Djpeg(std::string(row.djpegOptions) + " -dct fast -nosmooth", "t.jpg");
    ASSERT_EQ(expected.bitCount, 8);
    EXPECT_EQ(ImageHeader()->biBitCount, 8);
    EXPECT_EQ(ColorTableSize, 1024u);
    EXPECT_TRUE(ColorTable() == expected.colorTable);
    EXPECT_TRUE(StoredRows() == expected.rows);
    EXPECT_TRUE(RestIsZero());
    EXPECT_NE(ImagePalette, 0);
    EXPECT_EQ(PaletteRecord.palVersion, 0x300);
    EXPECT_EQ(PaletteRecord.palNumEntries, 256);
    int mismatches = 0;
    for (int i = 0; i < 256; ++i) {
      const PALETTEENTRY &entry = PaletteRecord.palPalEntry[i];
      const uint8_t *quad = ImageBufferPtr + 40 + 4 * i;
      mismatches += entry.peRed != quad[2] || entry.peGreen != quad[1] || entry.peBlue != quad[0] ||
                    entry.peFlags != 0 || quad[3] != 0;
    }
    EXPECT_EQ(mismatches, 0) << "the palette and the colour table agree";
  }
}

TEST_F(JpegTest, EightBitGreyscaleUsesTheGreyRamp) {
  UseDepth(8);
  Shell("cjpeg -grayscale p.ppm > grey.jpg");
  TwoPassFlag = 0xFFFF; // grey has one pass only: the ramp must still fit
  Decode("grey.jpg");
  Bitmap expected = Djpeg("-colors 256 -dct fast -nosmooth", "grey.jpg");
  EXPECT_TRUE(StoredRows() == expected.rows);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const uint8_t *quad = ImageBufferPtr + 40 + 4 * i;
    ASSERT_TRUE(quad[0] == i && quad[1] == i && quad[2] == i && quad[3] == 0);
    const PALETTEENTRY &entry = PaletteRecord.palPalEntry[i];
    ASSERT_TRUE(entry.peRed == i && entry.peGreen == i && entry.peBlue == i && entry.peFlags == 0);
  }
}

TEST_F(JpegTest, UnusedPaletteEntriesAreZero) {
  UseDepth(8);
  // Few colours: the two-pass quantiser makes a short colour map.
  Shell("convert -size 32x16 xc:red -fill blue -draw 'rectangle 16,0 31,15' -quality 100 two.jpg");
  TwoPassFlag = 0xFFFF;
  DitherMode = 2;
  memset(ImageBufferPtr + 40, 0x55, ImageBufferSize() - 40); // an older picture's table
  Decode("two.jpg");
  int nonZero = 0;
  for (int i = 128; i < 256; ++i) {
    const uint8_t *quad = ImageBufferPtr + 40 + 4 * i;
    const PALETTEENTRY &entry = PaletteRecord.palPalEntry[i];
    nonZero += quad[0] || quad[1] || quad[2] || entry.peRed || entry.peGreen || entry.peBlue;
  }
  EXPECT_EQ(nonZero, 0);
}

// CMYK files as Adobe's applications write them (ImageMagick writes YCCK
// with an Adobe marker): djpeg's PPM output converts them to RGB by the
// same rule.
TEST_F(JpegTest, CmykPicturesAreShownInRgb) {
  Shell("convert p.ppm -colorspace CMYK -quality 90 cmyk.jpg");
  struct Case {
    const char *name;
    int depth;
  } const cases[] = {{"24-bit", 24}, {"16-bit", 16}};
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    UseDepth(row.depth);
    Decode("cmyk.jpg");
    ASSERT_EQ(JpegActive, 0);
    Pixmap expected = DjpegPnm("-dct fast -nosmooth", "cmyk.jpg");
    ASSERT_EQ(expected.channels, 3);
    Bitmap asBmp;
    asBmp.width = expected.width;
    asBmp.height = expected.height;
    asBmp.rows = BmpRowsOf(expected);
    EXPECT_TRUE(StoredRows() == (row.depth == 24 ? asBmp.rows : PackRows555(asBmp)));
  }
}

// A 16 x 16 CMYK file written by libjpeg itself, every pixel the same
// samples, with or without the Adobe marker that says they are inverted.
void WriteCmykJpeg(const std::string &path, const uint8_t cmyk[4], bool adobeMarker) {
  jpeg_compress_struct encoder;
  jpeg_error_mgr errors;
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  FILE *file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  jpeg_stdio_dest(&encoder, file);
  encoder.image_width = 16;
  encoder.image_height = 16;
  encoder.input_components = 4;
  encoder.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&encoder);
  jpeg_set_quality(&encoder, 100, TRUE);
  encoder.write_Adobe_marker = adobeMarker;
  jpeg_start_compress(&encoder, TRUE);
  JSAMPLE row[16 * 4];
  for (int i = 0; i < 16 * 4; ++i)
    row[i] = cmyk[i % 4];
  JSAMPROW rows[1] = {row};
  while (encoder.next_scanline < encoder.image_height)
    jpeg_write_scanlines(&encoder, rows, 1);
  jpeg_finish_compress(&encoder);
  jpeg_destroy_compress(&encoder);
  fclose(file);
}

// The same samples read the two ways give different colours, so each row
// shows which reading was taken.
TEST_F(JpegTest, AdobeMarkerDecidesHowCmykIsRead) {
  struct Case {
    const char *name;
    uint8_t cmyk[4];
    bool adobeMarker;
    int depth;
    uint8_t red, green, blue;
  } const cases[] = {
      {"Adobe: inverted samples, 24-bit", {255, 0, 0, 255}, true, 24, 255, 0, 0},
      {"Adobe: inverted samples, 16-bit", {0, 255, 0, 255}, true, 16, 0, 255, 0},
      {"Adobe: inverted samples, 8-bit colour map", {255, 0, 0, 255}, true, 8, 255, 0, 0},
      {"no marker: ink amounts, 24-bit", {0, 255, 255, 0}, false, 24, 255, 0, 0},
      {"no marker: ink amounts, 8-bit colour map", {255, 255, 0, 0}, false, 8, 0, 0, 255},
      {"no marker: no ink is white, 24-bit", {0, 0, 0, 0}, false, 24, 255, 255, 255},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    UseDepth(row.depth);
    WriteCmykJpeg(Host("cmyk.jpg"), row.cmyk, row.adobeMarker);
    Decode("cmyk.jpg");
    ASSERT_EQ(JpegActive, 0);
    const uint8_t *pixel = ImageBufferPtr + 40 + ColorTableSize;
    int blue = pixel[0], green = pixel[1], red = pixel[2];
    if (row.depth == 16) {
      unsigned word = pixel[0] | pixel[1] << 8;
      red = (word >> 10 & 31) << 3;
      green = (word >> 5 & 31) << 3;
      blue = (word & 31) << 3;
    } else if (row.depth == 8) {
      const uint8_t *quad = ImageBufferPtr + 40 + 4 * pixel[0];
      blue = quad[0];
      green = quad[1];
      red = quad[2];
    }
    EXPECT_NEAR(red, row.red, 8);
    EXPECT_NEAR(green, row.green, 8);
    EXPECT_NEAR(blue, row.blue, 8);
  }
}

TEST_F(JpegTest, BandsOfSixteenRowsThenThePartialBand) {
  struct Case {
    const char *name;
    int height;
    std::vector<int16_t> rowsAfterTicks;
  } const cases[] = {
      {"5 rows: one partial band", 5, {5}},
      {"16 rows: one full band, no partial band", 16, {16}},
      {"20 rows: a full band, then rows 16 to 19", 20, {16, 20}},
      {"40 rows", 40, {16, 32, 40}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Shell("convert -size 8x" + std::to_string(row.height) +
          " xc:'rgb(0,0,160)' -quality 100 band.jpg");
    RECT whole = {0, 0, PaneSize, PaneSize};
    FillRect(ViewDC, &whole, HBRUSH(GetStockObject(WHITE_BRUSH)));
    Start("band.jpg");
    ASSERT_EQ(JpegActive, 1);
    for (int16_t expectedRows : row.rowsAfterTicks) {
      SCOPED_TRACE(testing::Message() << "up to row " << expectedRows);
      ASSERT_LT(JpegOutputScanline(), uint32_t(row.height));
      JpegStep();
      EXPECT_EQ(CurrentRow, expectedRows);
      EXPECT_EQ(JpegOutputScanline(), uint32_t(expectedRows));
      for (int y = 0; y < PaneSize; ++y) {
        COLORREF colour = GetPixel(ViewDC, 3, y);
        bool drawn = (colour & 0xFF) < 0x40 && (colour >> 16 & 0xFF) > 0x80;
        bool white = colour == 0xFFFFFF;
        if (y < expectedRows)
          ASSERT_TRUE(drawn) << "row " << y << " colour " << std::hex << colour;
        else
          ASSERT_TRUE(white) << "row " << y << " colour " << std::hex << colour;
      }
    }
    EXPECT_EQ(JpegActive, 1) << "the tick after the last row finishes";
    Tick();
    EXPECT_EQ(JpegActive, 0);
    EXPECT_EQ(JpegFile, nullptr);
  }
}

TEST_F(JpegTest, TruncatedFileYieldsEveryRowAndEndsNormally) {
  Shell("cjpeg -quality 95 p.ppm > whole.jpg");
  std::string whole = testsupport::ReadFile(Host("whole.jpg"));
  Write("cut.jpg", whole.substr(0, whole.size() / 2));
  testing::internal::CaptureStderr();
  int ticks = Decode("cut.jpg");
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ticks, 3) << "two bands and the finish";
  EXPECT_EQ(JpegActive, 0);
  EXPECT_EQ(JpegFile, nullptr);
  EXPECT_EQ(CurrentRow, 20);
  EXPECT_EQ(Count(messages, "Premature end of JPEG file"), 1u) << messages;
  Bitmap expected = Djpeg("-dct fast -nosmooth", "cut.jpg");
  EXPECT_TRUE(StoredRows() == expected.rows);
}

// Bytes an earlier picture left in the block, which no row of the next
// one may show.
void FillPixelArea(uint8_t value) {
  memset(ImageBufferPtr + 40, value, ImageBufferSize() - 40);
}

TEST_F(JpegTest, EscapeKeepsTheDecodedBands) {
  Shell("convert -seed 3 -size 24x40 plasma:fractal -quality 90 tall.jpg");
  FillPixelArea(0xEE);
  Start("tall.jpg");
  JpegStep();
  JpegAbort();
  EXPECT_EQ(JpegActive, 0);
  EXPECT_EQ(JpegFile, nullptr);
  std::string rows = StoredRows();
  uint32_t stride = Stride(24, 3);
  // Bottom-up: the picture's first 16 rows are the last 16 of the bitmap.
  std::string undecoded = rows.substr(0, stride * 24);
  std::string decoded = rows.substr(stride * 24);
  EXPECT_EQ(undecoded, std::string(undecoded.size(), '\0'));
  Bitmap expected = Djpeg("-dct fast -nosmooth", "tall.jpg");
  EXPECT_TRUE(decoded == expected.rows.substr(stride * 24));
  JpegAbort(); // nothing left to release
  JpegStep();  // a stray tick does nothing
  EXPECT_EQ(CurrentRow, 16);
  EXPECT_EQ(JpegActive, 0);
}

// A repaint in the middle of a decode shows the rows not decoded yet
// black, not what the block held before.
TEST_F(JpegTest, RowsNotDecodedYetDrawBlack) {
  Shell("convert -size 24x40 xc:'rgb(0,0,160)' -quality 100 tall.jpg");
  FillPixelArea(0xEE);
  Start("tall.jpg");
  JpegStep();
  ASSERT_EQ(CurrentRow, 16);
  DrawImageRows(0, 40, 0);
  EXPECT_EQ(GetPixel(ViewDC, 3, 8) & 0xFF, 0u) << "a decoded row keeps its blue";
  EXPECT_NE(GetPixel(ViewDC, 3, 8) >> 16 & 0xFF, 0u);
  for (int y = 16; y < 40; ++y)
    ASSERT_EQ(GetPixel(ViewDC, 3, y), 0u) << "row " << y;
  while (JpegActive != 0)
    Tick();
  Bitmap expected = Djpeg("-dct fast -nosmooth", "tall.jpg");
  EXPECT_TRUE(StoredRows() == expected.rows);
}

TEST_F(JpegTest, FilesThatCannotBeShownLeaveTheLastPicture) {
  Shell("cjpeg p.ppm > t.jpg");
  Decode("t.jpg");
  std::string before = StoredRows();
  MakeDir("folder.jpg");
  std::string tall = testsupport::ReadFile(Host("t.jpg"));
  size_t frame = FindSegment(tall, 0xC0);
  ASSERT_NE(frame, std::string::npos);
  PutBe16(tall, frame + 5, 40000); // more rows than a 16-bit signed count holds
  Write("tall.jpg", tall);
  struct Case {
    const char *name;
    const char *path;
  } const cases[] = {
      {"missing file", "missing.jpg"},
      {"a directory", "folder.jpg"},
      {"40000 rows", "tall.jpg"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Start(row.path);
    EXPECT_EQ(JpegActive, 0);
    EXPECT_EQ(JpegFile, nullptr);
    EXPECT_EQ(ImageHeader()->biWidth, 37);
    EXPECT_EQ(ImageHeader()->biHeight, 20);
    EXPECT_EQ(ColorTableSize, 0u);
    EXPECT_TRUE(StoredRows() == before);
  }
}

// A fatal library error, met while the whole program runs: the decode is
// released, the shell recovers, and the message loop goes on without
// trying the file again.
class JpegErrorTest : public JpegTest {
protected:
  void Damage(const std::string &from, const std::string &to, void (*edit)(std::string &jpeg)) {
    std::string jpeg = testsupport::ReadFile(Host(from));
    edit(jpeg);
    Write(to, jpeg);
  }
};

struct FatalCase {
  const char *name;
  const char *source; // an encoder's command writing s.jpg
  void (*edit)(std::string &jpeg);
  const char *message; // what the library writes to standard error
};

void SetFrameMarker(std::string &jpeg, uint8_t code) {
  size_t frame = FindSegment(jpeg, 0xC0);
  if (frame == std::string::npos)
    frame = FindSegment(jpeg, 0xC2);
  if (frame != std::string::npos)
    jpeg[frame + 1] = char(code);
}

const FatalCase FatalCases[] = {
    {"lossless process", "cjpeg p.ppm > s.jpg",
     [](std::string &jpeg) { SetFrameMarker(jpeg, 0xC3); },
     "Unsupported JPEG process: SOF type 0xc3"},
    {"12-bit samples", "cjpeg p.ppm > s.jpg",
     [](std::string &jpeg) {
       size_t frame = FindSegment(jpeg, 0xC0);
       if (frame != std::string::npos)
         jpeg[frame + 4] = 12;
     },
     "Unsupported JPEG data precision 12"},
    {"bogus marker length", "cjpeg p.ppm > s.jpg",
     [](std::string &jpeg) {
       size_t tables = FindSegment(jpeg, 0xDB);
       if (tables != std::string::npos)
         PutBe16(jpeg, tables + 2, 1);
     },
     "Bogus marker length"},
    {"no image", "cjpeg p.ppm > s.jpg",
     [](std::string &jpeg) { jpeg = std::string("\xFF\xD8\xFF\xD9", 4); },
     "JPEG datastream contains no image"},
    {"bogus table after the image (in the finish)", "cjpeg p.ppm > s.jpg",
     [](std::string &jpeg) {
       jpeg.resize(jpeg.size() - 2);
       jpeg += std::string("\xFF\xC4\x00\x01", 4);
     },
     "Bogus marker length"},
    {"a progressive picture too large for memory", "cjpeg -grayscale -progressive p.ppm > s.jpg",
     [](std::string &jpeg) {
       size_t frame = FindSegment(jpeg, 0xC2);
       if (frame != std::string::npos) {
         PutBe16(jpeg, frame + 5, 30000);
         PutBe16(jpeg, frame + 7, 30000);
       }
     },
     "Backing store not supported"},
    {"more scans than any picture needs", "cjpeg -grayscale -progressive p.ppm > s.jpg",
     [](std::string &jpeg) {
       size_t last = LastScan(jpeg);
       if (last == std::string::npos)
         return;
       std::string scan = jpeg.substr(last, jpeg.size() - 2 - last);
       jpeg.resize(jpeg.size() - 2);
       for (int i = 0; i < JpegMaxScans; ++i)
         jpeg += scan;
       jpeg += std::string("\xFF\xD9", 2);
     },
     "Too many scans in JPEG file"},
};

TEST_F(JpegErrorTest, FatalErrorsReleaseTheDecodeAndTheProgramGoesOn) {
  for (const FatalCase &row : FatalCases) {
    SCOPED_TRACE(row.name);
    Shell(row.source);
    Damage("s.jpg", "bad.jpg", row.edit);
    int idleCalls = 0;
    int16_t activeAtIdle = -1;
    FILE *fileAtIdle = reinterpret_cast<FILE *>(1);
    platform::SetIdleHook([&] {
      ++idleCalls;
      // Ticks while a decode runs; a decode started again and again would
      // show as more than one message.
      if (JpegActive != 0 && idleCalls < 2000) {
        platform::AdvanceToNextTimer();
        return platform::Idle::Continue;
      }
      activeAtIdle = JpegActive;
      fileAtIdle = JpegFile;
      return platform::Idle::Abandon;
    });
    testing::internal::CaptureStderr();
    platform::RunResult result = platform::RunProgram("c:\\bad.jpg");
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(result.abandoned) << "the message loop ran after the error";
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(activeAtIdle, 0);
    EXPECT_EQ(fileAtIdle, nullptr);
    EXPECT_EQ(Count(messages, row.message), 1u) << messages;
    UseDepth(24);
  }
}

} // namespace
