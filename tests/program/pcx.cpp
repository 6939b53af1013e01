// The PCX reader: files written by ImageMagick and netpbm compared pixel for
// pixel with ImageMagick's decode, and byte-built files for the run-length
// codes, the sizes and the files that end early or lie.
#include "image_test.h"

#include <random>

namespace {

using imagetest::Put16;
using imagetest::RgbPicture;

// The defaults describe a file of one row, four bytes wide, in one plane and run-length coded, so
// a test names only the fields it is about. The fields must stay in this order, because the tests
// use designated initializers, which C++ accepts only in the order of declaration.
struct PcxShape {
  uint16_t bytesPerLine = 4;
  uint16_t ymax = 0;
  std::vector<uint8_t> data = {};
  uint8_t encoding = 1;
  uint8_t planes = 1;
  uint16_t xmax = 0xFFFF; // 0xFFFF: bytesPerLine - 1
};

// Red alone tells the 256 entries apart, and green runs against it, so a wrong index or swapped
// channels show. Red never equals green, so no entry is a grey that could pass for the grey
// palette of a file without one. Entry 5 is (5, 250, 2).
PALETTEENTRY PaletteColour(int i) {
  return {(BYTE)i, (BYTE)(255 - i), (BYTE)(i / 2), 0};
}

// 128-byte header, the rows, the marker 12 and a palette whose entry i is
// PaletteColour(i).
std::vector<uint8_t> MakePcx(const PcxShape &shape) {
  // The encoding lies at offset 2 and the bits per pixel at offset 3. The six 16-bit fields that
  // follow end at offset 16, where the 48 zero bytes of the small palette begin.
  std::vector<uint8_t> out = {0x0A, 5, shape.encoding, 8};
  Put16(out, 0);                                                          // Xmin
  Put16(out, 0);                                                          // Ymin
  Put16(out, shape.xmax == 0xFFFF ? shape.bytesPerLine - 1 : shape.xmax); // Xmax
  Put16(out, shape.ymax);                                                 // Ymax
  Put16(out, 72);                                                         // resolutions
  Put16(out, 72);
  out.resize(64, 0); // 16-colour palette
  out.push_back(0);  // reserved
  out.push_back(shape.planes);
  Put16(out, shape.bytesPerLine);
  Put16(out, 1); // palette type
  out.resize(128, 0);
  EXPECT_EQ(out.size(), 128u);
  out.insert(out.end(), shape.data.begin(), shape.data.end());
  // The marker and the 768 palette bytes are the last 769 bytes of the file, whatever the length
  // of the data. A test that wants a file without a palette has to cut them off again.
  out.push_back(0x0C);
  for (int i = 0; i < 256; ++i) {
    PALETTEENTRY c = PaletteColour(i);
    out.insert(out.end(), {c.peRed, c.peGreen, c.peBlue});
  }
  return out;
}

// The palette entry in the form a pixel read back from the pane has, for comparison with Pane().
COLORREF ColourOf(int index) {
  PALETTEENTRY c = PaletteColour(index);
  return RGB(c.peRed, c.peGreen, c.peBlue);
}

class PcxTest : public ImageTest {};

TEST_F(PcxTest, FilesOfIndependentEncodersShowAsTheyDecode) {
  struct Case {
    const char *name;
    const char *command;
  };
  const Case cases[] = {
      {"ImageMagick", "convert rose: -type palette PCX:x.pcx"},
      {"netpbm", "convert rose: -colors 200 ppm:- | ppmtopcx -8bit >x.pcx"},
      {"ImageMagick, 256 colours of noise",
       "convert -size 61x33 xc: +noise random -type palette PCX:x.pcx"},
      // Rows wide enough for the reader's eight-byte steps, across blocks
      // of the DiskReader: literals, runs of one, runs of every length.
      {"ImageMagick, noise in rows of 300 over 27 KB",
       "convert -size 300x90 xc: +noise random -type palette PCX:x.pcx"},
      {"ImageMagick, a plasma of 16 colours",
       "convert -seed 7 -size 333x50 plasma:fractal +dither -colors 16 -type palette PCX:x.pcx"},
      {"netpbm, the long runs of a gradient",
       "convert -size 320x30 gradient: -colors 8 ppm:- | ppmtopcx -8bit >x.pcx"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(Make(row.command));
    RgbPicture expected = Decoded("x.pcx");
    // Without this an empty decode could match an empty picture and the case would prove nothing.
    ASSERT_GT(expected.width, 0);
    Show("x.pcx");
    EXPECT_EQ(ShownType, Pcx);
    // The decoded block is compared before the pane, so a failure tells a decoding error from a
    // drawing error.
    EXPECT_TRUE(BufferRgb() == expected);
    EXPECT_TRUE(PaneRgb(expected.width, expected.height) == expected);
    EXPECT_EQ(Pane(0, expected.height), imagetest::PaneGrey) << "nothing below the picture";
    EXPECT_EQ(OpenFiles(), 0);
  }
}

// A byte with both top bits set is a count in its low six bits, and the next byte is the value:
// 0xC5 is 0xC0 + 5, so five pixels. Any lower byte is itself one pixel, which is why a pixel of
// 0xC0 or more has to be written as a run of one.
TEST_F(PcxTest, RunLengthCodes) {
  struct Case {
    const char *name;
    uint16_t width;
    uint16_t ymax;
    std::vector<uint8_t> data;
    std::vector<std::vector<uint8_t>> rows;
  };
  const Case cases[] = {
      {"0xC5 0x07 stores five pixels of 7", 5, 0, {0xC5, 0x07}, {{7, 7, 7, 7, 7}}},
      {"0xC0 and its value store nothing", 3, 0, {0xC0, 0xAA, 1, 2, 3}, {{1, 2, 3}}},
      {"0x3F is a single pixel of 63", 1, 0, {0x3F}, {{63}}},
      {"a single 0xC0 goes as a run of one", 2, 0, {0xC1, 0xC0, 0xFF, 0xFF}, {{0xC0, 0xFF}}},
      {"a run goes on into the next row", 4, 1, {1, 2, 0xC5, 9, 4}, {{1, 2, 9, 9}, {9, 9, 9, 4}}},
      {"a run past the last pixel is dropped", 3, 0, {0xFF, 4}, {{4, 4, 4}}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Write("r.pcx", MakePcx({.bytesPerLine = row.width, .ymax = row.ymax, .data = row.data}));
    Show("r.pcx");
    // Stops here on a wrong height, before the loop reads rows the block may not have.
    ASSERT_EQ(ImageHeader()->biHeight, (LONG)row.rows.size());
    for (size_t r = 0; r < row.rows.size(); ++r)
      EXPECT_EQ(BufferRow(r), row.rows[r]) << "row " << r;
    // The block is the 40-byte header, 256 colours of four bytes and the padded rows. For the
    // width of 5 the stride is 8, which gives 1072 bytes.
    EXPECT_EQ(ImageBufferSize(), 40 + 1024 + RowStride(row.width) * row.rows.size());
  }
}

// Every row is drawn, the last band with the rest; below the picture the
// pane keeps its grey.
TEST_F(PcxTest, TallPicturesAreDrawnWhole) {
  for (uint16_t ymax : {99, 31}) {
    SCOPED_TRACE(ymax);
    std::vector<uint8_t> data;
    // One run of three pixels for each row, with the row's number as the colour index, so a row
    // that is missing, repeated or out of place shows in its colour.
    for (int r = 0; r <= ymax; ++r)
      data.insert(data.end(), {0xC3, (uint8_t)r});
    Write("tall.pcx", MakePcx({.bytesPerLine = 3, .ymax = ymax, .data = data}));
    Show("tall.pcx");
    for (int r = 0; r <= ymax; ++r)
      ASSERT_EQ(Pane(2, r), ColourOf(r)) << "row " << r;
    EXPECT_EQ(Pane(2, ymax + 1), imagetest::PaneGrey);
    // Column 3 is the padding byte of a row three pixels wide. It must not be drawn.
    EXPECT_EQ(Pane(3, 0), imagetest::PaneGrey);
  }
}

TEST_F(PcxTest, WidthIsTheBytesPerLine) {
  std::vector<uint8_t> data = {};
  for (int r = 0; r < 2; ++r)
    data.insert(data.end(), {0xFF, 0x11, 0xE7, 0x22}); // 63 + 39 = 102 pixels
  // An Xmax of 100 would mean 101 pixels, one fewer than the bytes per line, so the two readings
  // of the width give different results.
  Write("w.pcx", MakePcx({.bytesPerLine = 102, .ymax = 1, .data = data, .xmax = 100}));
  Show("w.pcx");
  EXPECT_EQ(ImageHeader()->biWidth, 102);
  EXPECT_EQ(RowStride(102), 104u);
  EXPECT_EQ(ImageBufferSize(), 40 + 1024 + 104 * 2u);
  EXPECT_EQ(Pane(101, 1), ColourOf(0x22)) << "the 102nd column is shown";
  EXPECT_EQ(ImageRow(0)[102], 0) << "the row's padding stays 0";
  EXPECT_EQ(ImageRow(0)[103], 0);
}

// Each plane's line becomes a row of its own, until the picture's rows are full.
TEST_F(PcxTest, PlanesAreDecodedAsRows) {
  // Two rows of three planes with two bytes each make 12 bytes. The picture is 2 x 2, so bytes 1
  // to 4 fill it and 5 to 12 are left over.
  Write("planes.pcx", MakePcx({.bytesPerLine = 2,
                               .ymax = 1,
                               .data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                               .planes = 3}));
  Show("planes.pcx");
  EXPECT_EQ(BufferRow(0), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(BufferRow(1), (std::vector<uint8_t>{3, 4}));
}

TEST_F(PcxTest, EncodingOtherThanRunLengthIsFatalAfterThePalette) {
  Write("raw.pcx", MakePcx({.data = {1, 2, 3, 4}, .encoding = 0}));
  HPALETTE before = ImagePalette;
  EXPECT_EQ(FatalMessageOf([this] { Show("raw.pcx"); }),
            "messagebox \"ERROR!\": Image not compressed!");
  EXPECT_NE(ImagePalette, before) << "the file's palette was installed first";
  // Green of entry 5 is 255 - 5, so the palette record holds the colours of this file.
  EXPECT_EQ(PaletteRecord.palPalEntry[5].peGreen, 250);
}

// After a 1 x 1 BMP the block is 58 bytes long; the PCX still gets its whole table.
TEST_F(PcxTest, FullColourTableAfterATinyPicture) {
  ASSERT_TRUE(Make("convert -size 1x1 xc:red BMP3:tiny.bmp"));
  Show("tiny.bmp");
  // Makes sure the block in place is smaller than the 1064 bytes of a header with a full colour
  // table, which is the situation under test.
  ASSERT_LT(ImageBufferSize(), 100u);
  Write("p.pcx", MakePcx({.bytesPerLine = 2, .data = {0xC2, 0xFF}}));
  Show("p.pcx");
  EXPECT_EQ(ColorTableSize, 1024u);
  // Two pixels are padded to a row of four bytes, so the block has 1068.
  EXPECT_EQ(ImageBufferSize(), 40 + 1024 + 4u);
  const auto *table = reinterpret_cast<const RGBQUAD *>(ImageBufferPtr + 40);
  for (int i = 0; i < 256; ++i) {
    PALETTEENTRY c = PaletteColour(i);
    ASSERT_EQ(table[i].rgbRed, c.peRed) << i;
    ASSERT_EQ(table[i].rgbGreen, c.peGreen) << i;
    ASSERT_EQ(table[i].rgbBlue, c.peBlue) << i;
    ASSERT_EQ(table[i].rgbReserved, 0) << i;
  }
  EXPECT_EQ(ImageHeader()->biSize, 40u);
  EXPECT_EQ(ImageHeader()->biCompression, (DWORD)BI_RGB);
  EXPECT_EQ(Pane(1, 0), ColourOf(0xFF));
}

TEST_F(PcxTest, FilesThatEndEarlyShowWhatTheyHold) {
  // 4 x 20: rows 0 and 1 whole, row 2 half; the rest index 0.
  std::vector<uint8_t> file = MakePcx({.bytesPerLine = 4, .ymax = 19, .data = {}});
  // Cuts off the marker and the palette that MakePcx appended. With the six bytes of runs added
  // below, the file has 134 bytes, fewer than a palette alone needs.
  file.resize(128);
  for (uint8_t b : {0xC4, 5, 0xC4, 6, 0xC2, 7})
    file.push_back(b);
  ASSERT_LT(file.size(), 768u);
  Write("short.pcx", file);
  Show("short.pcx");
  EXPECT_EQ(BufferRow(1), (std::vector<uint8_t>{6, 6, 6, 6}));
  EXPECT_EQ(BufferRow(2), (std::vector<uint8_t>{7, 7, 0, 0}));
  EXPECT_EQ(BufferRow(19), (std::vector<uint8_t>{0, 0, 0, 0}));
  // A file too short for a palette is read as greys.
  EXPECT_EQ(Pane(0, 1), RGB(6, 6, 6));
  EXPECT_EQ(Pane(3, 19), RGB(0, 0, 0)) << "the rows it lacks are drawn in colour 0";
  EXPECT_EQ(OpenFiles(), 0);
}

TEST_F(PcxTest, SizesThatCannotBeShown) {
  ASSERT_TRUE(Make("convert -size 3x2 xc:blue BMP3:first.bmp"));
  Show("first.bmp");
  // The bytes of a picture that loaded properly, to show later that a refused file left the block
  // untouched.
  std::vector<uint8_t> kept = BufferBytes();
  struct Case {
    const char *name;
    PcxShape shape;
    bool keepsPicture;
  };
  // A Ymax of 32767 means 32768 rows, one more than a signed 16-bit number holds. In the third
  // case the height still fits, but rows of 65535 bytes padded to 65536 come to 2,147,418,112
  // bytes. With 0 bytes per line the picture is replaced by a block with no pixels, just the
  // header and the table.
  const Case cases[] = {
      {"65536 rows", {.bytesPerLine = 1, .ymax = 0xFFFF, .data = {1, 2, 3}}, true},
      {"32768 rows", {.bytesPerLine = 1, .ymax = 32767, .data = {1, 2, 3}}, true},
      {"65535 x 32767 is more than a block holds",
       {.bytesPerLine = 0xFFFF, .ymax = 32766, .data = {1, 2, 3}},
       true},
      {"0 bytes per line", {.bytesPerLine = 0, .ymax = 5, .data = {1, 2, 3}}, false},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Write("big.pcx", MakePcx(row.shape));
    Show("big.pcx");
    if (row.keepsPicture)
      EXPECT_EQ(BufferBytes(), kept);
    else
      EXPECT_EQ(ImageBufferSize(), 40 + 1024u);
    // Nothing is drawn in any of the cases, not even the earlier picture where its block is kept.
    EXPECT_EQ(Pane(0, 0), imagetest::PaneGrey);
    EXPECT_EQ(OpenFiles(), 0);
  }
}

// Every cut and many random changes of small files end in a clean load:
// the file closed and the block the header's size.
TEST_F(PcxTest, CutAndCorruptedFilesEndCleanly) {
  ASSERT_TRUE(Make("convert -size 13x9 xc: +noise random -type palette PCX:n.pcx"));
  ASSERT_TRUE(Make("convert -size 13x9 gradient:red-blue -type palette PCX:g.pcx"));
  UseSmallPane();
  // The fixed seed gives the same changes on every run, so a failing variant can be found again by
  // its number.
  std::mt19937 random(7);
  for (const char *name : {"n.pcx", "g.pcx"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> whole = ReadBytes(name);
    std::vector<std::vector<uint8_t>> variants;
    // The shortest cut keeps three bytes and with them the encoding byte. A different encoding
    // ends in the fatal message, which would break off the loop.
    for (size_t cut = 3; cut < whole.size(); cut += 5)
      variants.emplace_back(whole.begin(), whole.begin() + cut);
    for (int i = 0; i < 200; ++i) {
      std::vector<uint8_t> changed = whole;
      for (int n = 0; n < 4; ++n) {
        size_t at = 3 + random() % (changed.size() - 3); // the encoding byte stays 1
        changed[at] = (uint8_t)random();
      }
      variants.push_back(changed);
    }
    for (size_t v = 0; v < variants.size(); ++v) {
      SCOPED_TRACE(v);
      Write("v.pcx", variants[v]);
      Show("v.pcx");
      ASSERT_EQ(OpenFiles(), 0);
      const BITMAPINFOHEADER *header = ImageHeader();
      // The sizes come from the header of the block in memory, not from the file. The check
      // therefore also holds for a variant whose size is refused and which leaves the previous
      // picture in place.
      ASSERT_EQ(ImageBufferSize(), 40 + 1024 + RowStride(header->biWidth) * header->biHeight);
    }
  }
}

} // namespace
