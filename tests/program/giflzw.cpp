// GIF image data: the code reader, the LZW decoder on byte-built code
// streams, and the timer steps that fill and draw the rows.
#include "image_test.h"

#include <random>

namespace {

using namespace imagetest;

class GifLzwTest : public ImageTest {
protected:
  // Puts bytes into a file and primes the DiskReader on it, as GifStart
  // leaves it at the first data sub-block.
  void OpenData(const std::vector<uint8_t> &bytes) {
    Write("data.bin", bytes);
    if (ImageFile != HFILE_ERROR)
      _lclose(ImageFile);
    ImageFile = _lopen("c:\\data.bin", OF_READ);
    ASSERT_NE(ImageFile, HFILE_ERROR);
    PrimeReader();
  }

  void TearDown() override {
    if (!GifActive && ImageFile != HFILE_ERROR)
      _lclose(ImageFile);
    ImageTest::TearDown();
  }

  // The indices until the data ends (at most limit).
  static std::vector<int> Indices(size_t limit = 100) {
    std::vector<int> out;
    for (int16_t index; out.size() < limit && (index = LzwNextIndex()) != LzwNoIndex;)
      out.push_back(index);
    return out;
  }

  // The pane rows (of a picture whose pixels are all index 1) drawn so far.
  std::vector<int> DrawnRows(int height) const {
    std::vector<int> rows;
    for (int r = 0; r < height; ++r)
      if (Pane(0, r) != PaneGrey)
        rows.push_back(r);
    return rows;
  }
};

struct Code {
  uint16_t value;
  int width;
};

std::vector<uint8_t> Pack(const std::vector<Code> &codes, size_t blockSize = 255) {
  CodeStream stream;
  for (const Code &code : codes)
    stream.Put(code.value, code.width);
  return SubBlocks(stream.bytes, blockSize);
}

TEST_F(GifLzwTest, CodesAreTakenLeastSignificantBitFirst) {
  // Stream bits 0-15: 0 1 1 0 1 0 1 1 | 1 0 0 1 1 1 0 0.
  OpenData({2, 0b11010110, 0b00111001, 0});
  ResetCodeReader();
  EXPECT_EQ(ReadCode(3), 6);  // bits 0-2: 0 1 1
  EXPECT_EQ(ReadCode(3), 2);  // bits 3-5: 0 1 0
  EXPECT_EQ(ReadCode(3), 7);  // bits 6-8: 1 1 1, across the two bytes
  EXPECT_EQ(ReadCode(5), 28); // bits 9-13: 0 0 1 1 1
  EXPECT_EQ(ReadCode(2), 0);  // bits 14-15, the last of the data
  EXPECT_EQ(ReadCode(1), -1) << "the terminator ends the data";
}

// Codes of every width across sub-blocks of every size: those of one byte
// make a 12-bit code span three sub-blocks.
TEST_F(GifLzwTest, CodesAreAssembledAcrossSubBlocks) {
  std::mt19937 random(3);
  std::vector<Code> codes;
  for (int i = 0; i < 2000; ++i) {
    int width = 1 + random() % 12;
    codes.push_back({(uint16_t)(random() & ((1 << width) - 1)), width});
  }
  for (size_t blockSize : {1, 2, 3, 7, 254, 255}) {
    SCOPED_TRACE(blockSize);
    OpenData(Pack(codes, blockSize));
    ResetCodeReader();
    for (size_t i = 0; i < codes.size(); ++i)
      ASSERT_EQ(ReadCode(codes[i].width), codes[i].value) << "code " << i;
    EXPECT_EQ(ReadCode(12), -1);
  }
}

// Nothing after the terminator belongs to the image: it is never read.
TEST_F(GifLzwTest, CodeReaderStopsAtTheTerminator) {
  std::vector<uint8_t> data = Pack({{5, 4}, {9, 4}});
  data.insert(data.end(), {0x2C, 0x12, 0x34});
  OpenData(data);
  ResetCodeReader();
  EXPECT_EQ(ReadCode(4), 5);
  EXPECT_EQ(ReadCode(4), 9);
  EXPECT_EQ(ReadCode(4), -1);
  EXPECT_EQ(ReadCode(4), -1);
  EXPECT_EQ(ReaderPosition, 3) << "length, one data byte, terminator";
}

TEST_F(GifLzwTest, CodeReaderStopsAtTheEndOfTheFile) {
  OpenData({5, 0xAB, 0xCD}); // a sub-block of 5 that the file cuts after 2
  ResetCodeReader();
  EXPECT_EQ(ReadCode(8), 0xAB);
  EXPECT_EQ(ReadCode(8), 0xCD);
  EXPECT_EQ(ReadCode(8), -1);
}

TEST_F(GifLzwTest, CodesOfTheMinimumCodeSize) {
  struct Case {
    uint8_t minimum;
    int16_t clear, width, nextFree;
  };
  const Case cases[] = {{8, 256, 9, 258}, {2, 4, 3, 6}, {11, 2048, 12, 2050}};
  for (const Case &row : cases) {
    SCOPED_TRACE((int)row.minimum);
    OpenData({0});
    LzwInit(row.minimum);
    EXPECT_EQ(LzwClearCode, row.clear);
    EXPECT_EQ(LzwCodeWidth, row.width);
    EXPECT_EQ(LzwNextFreeCode, row.nextFree);
  }
}

// Minimum size 8: after a clear, code j (from 1) makes entry 256 + j from
// j = 2 on. Codes up to the one that makes entry 511 are 9 bits wide, up to
// entry 1023 10 bits, up to 2047 11 bits, then 12; after entry 4095 none is
// made and the width stays 12.
TEST_F(GifLzwTest, WidthGrowsAfterTheEntryThatFillsIt) {
  auto widthOf = [](int j) { return j <= 255 ? 9 : j <= 767 ? 10 : j <= 1791 ? 11 : 12; };
  std::vector<Code> codes = {{256, 9}};
  for (int j = 1; j <= 4000; ++j)
    codes.push_back({(uint16_t)(j * 7 % 256), widthOf(j)});
  codes.push_back({257, 12});
  OpenData(Pack(codes));
  LzwInit(8);
  struct Check {
    int j, width, nextFree;
  };
  const Check checks[] = {{254, 9, 511},    {255, 10, 512},   {767, 11, 1024},
                          {1791, 12, 2048}, {3839, 12, 4096}, {4000, 12, 4096}};
  size_t next = 0;
  for (int j = 1; j <= 4000; ++j) {
    ASSERT_EQ(LzwNextIndex(), j * 7 % 256) << "code " << j;
    if (next < std::size(checks) && checks[next].j == j) {
      EXPECT_EQ(LzwCodeWidth, checks[next].width) << "after code " << j;
      EXPECT_EQ(LzwNextFreeCode, checks[next].nextFree) << "after code " << j;
      ++next;
    }
  }
  EXPECT_EQ(LzwNextIndex(), LzwNoIndex);
}

TEST_F(GifLzwTest, StringsOfTheTable) {
  struct Case {
    const char *name;
    uint8_t minimum;
    std::vector<Code> codes;
    std::vector<int> indices;
    int16_t widthAfter;
  };
  const Case cases[] = {
      // 6 is the entry this very code makes: the previous string and its first index.
      {"a code equal to the next free code", 2, {{4, 3}, {1, 3}, {6, 3}, {5, 3}}, {1, 1, 1}, 3},
      {"two of them in a row", 2, {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {5, 4}}, {1, 1, 1, 1, 1, 1}, 4},
      {"entries made of entries",
       2,
       {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {8, 4}, {5, 4}},
       {1, 2, 1, 2, 1, 2, 1},
       4},
      {"clear codes at the start are passed over",
       2,
       {{4, 3}, {4, 3}, {4, 3}, {2, 3}, {5, 3}},
       {2},
       3},
      // 1 2 3 make entries 6 and 7, so the width is 4 when the clear comes.
      {"a clear in mid-stream resets the width",
       2,
       {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 4}, {0, 3}, {3, 3}, {5, 3}},
       {1, 2, 3, 0, 3},
       3},
      // Root 2047 comes out as a row stores it: its low 8 bits.
      {"minimum size 11",
       11,
       {{2048, 12}, {2047, 12}, {2050, 12}, {2049, 12}},
       {255, 255, 255},
       12},
      // Streams no encoder writes end the image there; the rest stays index 0.
      {"a code not yet made", 2, {{4, 3}, {1, 3}, {7, 3}, {2, 3}, {5, 3}}, {1}, 3},
      {"a first code that is no root", 2, {{4, 3}, {6, 3}, {1, 3}, {5, 3}}, {}, 3},
      {"an end code at once", 2, {{4, 3}, {5, 3}, {1, 3}}, {}, 3},
      // Codes of 8 bits fill whole bytes: no padding bits to read as codes.
      {"no end code before the terminator", 7, {{128, 8}, {1, 8}, {2, 8}}, {1, 2}, 8},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    OpenData(Pack(row.codes));
    LzwInit(row.minimum);
    EXPECT_EQ(Indices(), row.indices);
    EXPECT_EQ(LzwCodeWidth, row.widthAfter);
    EXPECT_EQ(LzwNextIndex(), LzwNoIndex) << "the data stays ended";
  }
}

TEST_F(GifLzwTest, MinimumCodeSizeWiderThanTheTablesGivesNoIndex) {
  for (uint8_t minimum : {12, 13, 255}) {
    SCOPED_TRACE((int)minimum);
    OpenData(Pack({{0, 12}, {0, 12}}));
    LzwInit(minimum);
    EXPECT_EQ(LzwNextIndex(), LzwNoIndex);
  }
}

// Each code names the entry it makes, so strings grow by one index a code
// up to the full table: the longest string, 4091 indices, fits the stack.
TEST_F(GifLzwTest, LongestStringsFitTheStack) {
  std::vector<Code> codes = {{4, 3}, {1, 3}};
  int width = 3;
  for (int code = 6; code < 4096; ++code) {
    codes.push_back({(uint16_t)code, width});
    if (code + 1 >= 1 << width && width < 12)
      ++width;
  }
  codes.push_back({5, 12});
  OpenData(Pack(codes));
  LzwInit(2);
  size_t count = 0;
  bool allOnes = true;
  for (int16_t index; (index = LzwNextIndex()) != LzwNoIndex; ++count)
    allOnes = allOnes && index == 1;
  EXPECT_TRUE(allOnes);
  EXPECT_EQ(count, (size_t)4091 * 4092 / 2) << "1, then 2, 3, ... 4091 indices";
}

// Strings are written 8 indices a step, and one that reaches past the end
// of its row goes on at the start of the next: pictures of long strings
// (one colour; a gradient of a few) at widths that put the end of a row at
// every place of a step of 8, and narrower than the strings, as ImageMagick
// writes and reads them.
TEST_F(GifLzwTest, LongStringsAcrossTheEndsOfRows) {
  struct Kind {
    const char *name;
    const char *picture;
  };
  const Kind kinds[] = {
      {"one colour", "xc:SteelBlue"},
      {"a gradient of 4 colours", "gradient:red-blue +dither -colors 4"},
      {"a gradient of 4 colours, interlaced", "gradient:red-blue +dither -colors 4 -interlace GIF"},
  };
  for (const Kind &kind : kinds)
    for (int width : {1, 2, 7, 8, 9, 15, 16, 17, 63, 64, 65, 301}) {
      SCOPED_TRACE(std::string(kind.name) + ", width " + std::to_string(width));
      ASSERT_TRUE(
          Make("convert -size " + std::to_string(width) + "x37 " + kind.picture + " x.gif"));
      RgbPicture expected = Decoded("x.gif");
      ASSERT_EQ(expected.width, width);
      Show("x.gif");
      RunDecode();
      EXPECT_TRUE(BufferRgb() == expected);
    }
}

// 100 rows: bands of 16 at steps 1 to 6, rows 96 to 99 at the 7th; one
// tick makes all seven (a few hundred pixels are far below its budget),
// and the next one ends the decode and closes the file.
TEST_F(GifLzwTest, HundredRowsComeInSevenBands) {
  Write("100.gif", MakeGif({.width = 3, .height = 100}));
  Show("100.gif");
  EXPECT_TRUE(DrawnRows(100).empty());
  for (int band = 1; band <= 7; ++band) {
    int rows = std::min(16 * band, 100);
    EXPECT_EQ(GifStep(), 3u * (rows - std::min(16 * (band - 1), 100)));
    std::vector<int> expected(rows);
    for (int r = 0; r < rows; ++r)
      expected[r] = r;
    EXPECT_EQ(DrawnRows(100), expected) << "band " << band;
    EXPECT_EQ(CurrentRow, rows);
    EXPECT_EQ(GifActive, 1);
  }
  EXPECT_EQ(OpenFiles(), 1);
  Tick();
  EXPECT_EQ(GifActive, 0);
  EXPECT_EQ(OpenFiles(), 0);
  EXPECT_EQ(Pane(2, 99), Colour(GlobalColour(1)));

  Show("100.gif");
  Tick();
  EXPECT_EQ(DrawnRows(100).size(), 100u) << "seven bands in one tick";
  EXPECT_EQ(GifActive, 1) << "the finish comes on the tick after the last row";
  Tick();
  EXPECT_EQ(GifActive, 0);
}

// A tick decodes and draws whole bands until their pixels reach 1,048,576:
// 4096 x 16 rows make 65,536 pixels a band, so 16 bands (256 rows) a tick;
// 5000-pixel rows reach the budget with the 14th band (224 rows) of a
// plain picture, the 210th row of an interlaced one.
TEST_F(GifLzwTest, ATickDecodesBandsUpToItsPixelBudget) {
  struct Case {
    uint16_t width, height;
    bool interlaced;
    std::vector<int> rowsAfterTicks; // CurrentRow of a plain picture, rows decoded of another
  };
  const Case cases[] = {
      {4096, 600, false, {256, 512, 600}},
      {5000, 500, false, {224, 448, 500}},
      {4096, 600, true, {256, 512, 600}},
      {5000, 500, true, {210, 420, 500}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(std::to_string(row.width) + (row.interlaced ? " interlaced" : ""));
    Write("w.gif", MakeGif({.width = row.width,
                            .height = row.height,
                            .imageFlags = (uint8_t)(row.interlaced ? 0x40 : 0)}));
    Show("w.gif");
    for (int rows : row.rowsAfterTicks) {
      Tick();
      int decoded = 0;
      for (int r = 0; r < row.height; ++r)
        decoded += BufferRow(r)[0] == 1;
      EXPECT_EQ(decoded, rows);
      EXPECT_EQ(GifActive, 1);
    }
    Tick();
    EXPECT_EQ(GifActive, 0);
  }
}

TEST_F(GifLzwTest, InterlacedRowsComeOneABandInPassOrder) {
  struct Case {
    uint16_t height;
    std::vector<int> order;
  };
  const Case cases[] = {
      {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
      {3, {0, 2, 1}}, // pass 1 starts at row 4 and holds none
      {1, {0}},
      {17, {0, 8, 16, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.height);
    // Row r holds index r + 1, so the stream order shows in each row's colour.
    std::vector<uint8_t> pixels;
    for (int r : row.order)
      pixels.insert(pixels.end(), 2, (uint8_t)(r + 1));
    Write("i.gif",
          MakeGif({.width = 2, .height = row.height, .imageFlags = 0x40, .pixels = pixels}));
    Show("i.gif");
    std::vector<int> drawnBefore;
    for (int r : row.order) {
      EXPECT_EQ(GifStep(), 2u);
      std::vector<int> drawn = DrawnRows(row.height);
      std::vector<int> expected = drawnBefore;
      expected.insert(std::upper_bound(expected.begin(), expected.end(), r), r);
      ASSERT_EQ(drawn, expected) << "row " << r << " drawn as a band of its own";
      EXPECT_EQ(Pane(1, r), Colour(GlobalColour(r + 1)));
      drawnBefore = drawn;
    }
    EXPECT_EQ(InterlacePass, 4);
    EXPECT_EQ(GifActive, 1);
    Tick();
    EXPECT_EQ(GifActive, 0);
  }
}

TEST_F(GifLzwTest, HeightZeroEndsAtTheFirstTick) {
  Write("0.gif", MakeGif({.width = 5, .height = 0}));
  Show("0.gif");
  Tick();
  EXPECT_EQ(GifActive, 0);
  EXPECT_EQ(OpenFiles(), 0);
}

// Escape stops the decode where it stands, after any band: what was drawn
// stays, and later ticks draw nothing more.
TEST_F(GifLzwTest, EscapeStopsTheDecode) {
  Write("100.gif", MakeGif({.width = 3, .height = 100}));
  Show("100.gif");
  GifStep();
  GifStep();
  SendMessage(MainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(GifActive, 0);
  EXPECT_EQ(OpenFiles(), 0);
  for (int i = 0; i < 10; ++i)
    Tick();
  EXPECT_EQ(DrawnRows(100).size(), 32u);
  EXPECT_EQ(CurrentRow, 32);
}

// The pixels a short stream does not reach are index 0, and the decode
// runs its usual ticks to the end.
TEST_F(GifLzwTest, DataThatEndsEarlyLeavesIndexZero) {
  std::vector<uint8_t> pixels(50, 1);
  struct Case {
    const char *name;
    std::vector<uint8_t> file;
  };
  std::vector<uint8_t> cut = MakeGif({.width = 4, .height = 40, .pixels = pixels});
  cut.erase(cut.end() - 10, cut.end());
  const Case cases[] = {
      {"an end code after 50 pixels", MakeGif({.width = 4, .height = 40, .pixels = pixels})},
      {"no end code before the terminator",
       MakeGif({.width = 4, .height = 40, .data = Pack({{256, 9}, {1, 9}, {1, 9}, {1, 9}})})},
      {"the file cut inside the data", cut},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Write("short.gif", row.file);
    Show("short.gif");
    EXPECT_EQ(RunDecode(), 2) << "every row in one tick, the end in the next";
    EXPECT_EQ(Pane(0, 0), Colour(GlobalColour(1)));
    EXPECT_EQ(BufferRow(39), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(Pane(3, 39), Colour(GlobalColour(0))) << "drawn in colour 0";
    EXPECT_EQ(OpenFiles(), 0);
  }
}

// A repaint in the middle of a decode shows the bands decoded so far and
// colour 0 below them.
TEST_F(GifLzwTest, RepaintDuringTheDecode) {
  Write("100.gif", MakeGif({.width = 3, .height = 100}));
  Show("100.gif");
  GifStep();
  GifStep();
  PaintView();
  EXPECT_EQ(Pane(1, 31), Colour(GlobalColour(1)));
  EXPECT_EQ(Pane(1, 32), Colour(GlobalColour(0)));
  EXPECT_EQ(Pane(1, 99), Colour(GlobalColour(0)));
  EXPECT_EQ(Pane(1, 100), PaneGrey);
}

} // namespace
