// The BMP reader: files written by ImageMagick and netpbm in every header
// kind and depth, shown at depth 24 and compared pixel for pixel with
// ImageMagick's own decode; byte-built files for the colour table, the
// palette and the files that lie about their sizes.
#include "image_test.h"

#include <random>

namespace {

using imagetest::Put16;
using imagetest::Put32;
using imagetest::RgbPicture;

struct BmpShape {
  int32_t width = 4;
  int32_t height = 3;
  uint16_t bits = 8;
  uint32_t tableEntries = 256; // entries written into the file
  uint32_t clrUsed = 0;
  int64_t offBits = -1; // -1: right after the table
  int64_t bfSize = -1;  // -1: the file's size
};

// Table entry i is (blue 3i, green 5i, red 7i); pixel (x, y) of an indexed
// picture is index (x + 3y) mod 2^bits, of a 24-bit one (x, y, x + y).
std::vector<uint8_t> MakeBmp(const BmpShape &shape) {
  uint32_t rowBytes = ((shape.width * shape.bits + 31) / 32) * 4;
  uint32_t offBits = shape.offBits >= 0 ? (uint32_t)shape.offBits : 54 + 4 * shape.tableEntries;
  uint32_t size = offBits + rowBytes * shape.height;
  std::vector<uint8_t> out;
  Put16(out, 0x4D42); // "BM"
  Put32(out, shape.bfSize >= 0 ? (uint32_t)shape.bfSize : size);
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, 40);
  Put32(out, shape.width);
  Put32(out, shape.height);
  Put16(out, 1);
  Put16(out, shape.bits);
  Put32(out, BI_RGB);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, shape.clrUsed);
  Put32(out, 0);
  for (uint32_t i = 0; i < shape.tableEntries; ++i)
    out.insert(out.end(), {(uint8_t)(3 * i), (uint8_t)(5 * i), (uint8_t)(7 * i), 0});
  out.resize(std::max<size_t>(out.size(), offBits), 0);
  out.resize(offBits);
  for (int32_t y = shape.height - 1; y >= 0; --y) {
    std::vector<uint8_t> row(rowBytes, 0);
    for (int32_t x = 0; x < shape.width; ++x) {
      if (shape.bits == 24) {
        row[3 * x] = (uint8_t)(x + y), row[3 * x + 1] = (uint8_t)y, row[3 * x + 2] = (uint8_t)x;
      } else if (shape.bits == 8) {
        row[x] = (uint8_t)(x + 3 * y);
      } else if (shape.bits == 4) {
        row[x / 2] |= (uint8_t)(((x + 3 * y) & 15) << (x % 2 ? 0 : 4));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

class BmpTest : public ImageTest {
protected:
  // A picture in the buffer and on screen, to see whether a later file keeps it.
  void ShowFirstPicture() {
    Write("first.bmp", MakeBmp({.width = 6, .height = 5, .bits = 24, .tableEntries = 0}));
    Show("first.bmp");
    ASSERT_EQ(PictureWidth(), 6);
  }
};

TEST_F(BmpTest, FilesOfIndependentEncodersShowAsTheyDecode) {
  struct Case {
    const char *name;
    const char *command;
  };
  const Case cases[] = {
      {"8-bit RLE, 40-byte header", "convert rose: -type palette BMP3:x.bmp"},
      {"8-bit, 40-byte header", "convert rose: -type palette -compress none BMP3:x.bmp"},
      {"4-bit", "convert rose: -colors 16 -compress none BMP3:x.bmp"},
      {"1-bit", "convert rose: -monochrome BMP3:x.bmp"},
      {"24-bit", "convert rose: BMP3:x.bmp"},
      {"24-bit, 124-byte header", "convert rose: BMP:x.bmp"},
      {"8-bit RLE, 124-byte header", "convert rose: -type palette BMP:x.bmp"},
      {"24-bit, 12-byte core header", "convert rose: BMP2:x.bmp"},
      {"8-bit, 12-byte core header", "convert rose: -colors 200 ppm:- | ppmtobmp -os2 >x.bmp"},
      {"netpbm 8-bit", "convert rose: -colors 200 ppm:- | ppmtobmp -windows -bpp 8 >x.bmp"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(Make(row.command));
    RgbPicture expected = Decoded("x.bmp");
    ASSERT_EQ(expected.width, 70);
    Show("x.bmp");
    EXPECT_EQ(ShownType, Bmp);
    EXPECT_EQ(CurrentRow, 46);
    EXPECT_TRUE(PaneRgb(70, 46) == expected);
    EXPECT_EQ(Pane(70, 0), imagetest::PaneGrey) << "nothing right of the picture";
    EXPECT_EQ(OpenFiles(), 0);
  }
}

TEST_F(BmpTest, ColourTableAndPaletteFollowTheFile) {
  struct Case {
    const char *name;
    BmpShape shape;
    uint32_t colorTableSize;
    int paletteEntries; // 0: no new palette
  };
  const Case cases[] = {
      {"8-bit, full table", {.bits = 8, .tableEntries = 256}, 1024, 256},
      {"4-bit, 16 entries", {.bits = 4, .tableEntries = 16}, 64, 16},
      {"24-bit", {.bits = 24, .tableEntries = 0}, 0, 0},
      // The entries past a short table are the bytes after it: the rows.
      {"8-bit, 16 entries",
       {.width = 40, .height = 30, .bits = 8, .tableEntries = 16, .clrUsed = 16},
       64,
       256},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> file = MakeBmp(row.shape);
    Write("t.bmp", file);
    HPALETTE before = ImagePalette;
    Show("t.bmp");
    EXPECT_EQ(ColorTableSize, row.colorTableSize);
    EXPECT_EQ(PaletteBits, row.shape.bits);
    EXPECT_EQ(CurrentRow, row.shape.height);
    EXPECT_EQ(BufferBytes(), std::vector<uint8_t>(file.begin() + 14, file.end()))
        << "the block holds the file from its info header on";
    if (row.paletteEntries == 0) {
      EXPECT_EQ(ImagePalette, before);
      continue;
    }
    EXPECT_NE(ImagePalette, before);
    ASSERT_EQ(PaletteRecord.palNumEntries, row.paletteEntries);
    for (int i = 0; i < row.paletteEntries; ++i) {
      const uint8_t *quad = file.data() + 54 + 4 * i;
      const PALETTEENTRY &entry = PaletteRecord.palPalEntry[i];
      ASSERT_EQ(entry.peRed, quad[2]) << "entry " << i;
      ASSERT_EQ(entry.peGreen, quad[1]) << "entry " << i;
      ASSERT_EQ(entry.peBlue, quad[0]) << "entry " << i;
      ASSERT_EQ(entry.peFlags, 0);
    }
  }
}

// The three-byte colour entries of a core header become the palette and a
// table of RGBQUADs behind a 40-byte header.
TEST_F(BmpTest, CoreHeaderPaletteComesFromItsTriples) {
  ASSERT_TRUE(Make("convert rose: -colors 200 ppm:- | ppmtobmp -os2 >os2.bmp"));
  std::vector<uint8_t> file = ReadBytes("os2.bmp");
  ASSERT_EQ(file[14], 12);
  Show("os2.bmp");
  EXPECT_EQ(ImageHeader()->biSize, 40u);
  EXPECT_EQ(ColorTableSize, 1024u);
  ASSERT_EQ(PaletteRecord.palNumEntries, 256);
  for (int i = 0; i < 256; ++i) {
    const uint8_t *triple = file.data() + 26 + 3 * i;
    const PALETTEENTRY &entry = PaletteRecord.palPalEntry[i];
    ASSERT_EQ(entry.peRed, triple[2]) << "entry " << i;
    ASSERT_EQ(entry.peGreen, triple[1]) << "entry " << i;
    ASSERT_EQ(entry.peBlue, triple[0]) << "entry " << i;
  }
}

TEST_F(BmpTest, TopDownRowsShowUpright) {
  ASSERT_TRUE(Make("convert rose: BMP3:up.bmp"));
  std::vector<uint8_t> file = ReadBytes("up.bmp");
  const size_t rowBytes = 212, rows = 46, bits = 54;
  ASSERT_EQ(file.size(), bits + rowBytes * rows);
  std::vector<uint8_t> flipped(file.begin(), file.begin() + bits);
  for (size_t r = rows; r-- > 0;)
    flipped.insert(flipped.end(), file.begin() + bits + r * rowBytes,
                   file.begin() + bits + (r + 1) * rowBytes);
  int32_t height = -46;
  memcpy(flipped.data() + 22, &height, 4);
  Write("down.bmp", flipped);
  Show("down.bmp");
  EXPECT_TRUE(PaneRgb(70, 46) == Decoded("up.bmp"));
}

// bfSize is not believed: the block holds what the file really has.
TEST_F(BmpTest, LyingFileSizesAreBoundedByTheFile) {
  struct Case {
    const char *name;
    int64_t bfSize;
    size_t cut; // bytes cut from the end of the file
  };
  const Case cases[] = {
      {"bfSize too small for the header", 20, 0},
      {"bfSize far beyond the file", 0xFFFFFFF0, 0},
      {"rows cut short", -1, 7},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> file =
        MakeBmp({.width = 5, .height = 4, .bits = 24, .tableEntries = 0, .bfSize = row.bfSize});
    file.resize(file.size() - row.cut);
    Write("lie.bmp", file);
    Show("lie.bmp");
    EXPECT_EQ(ImageBufferSize(), file.size() - 14);
    EXPECT_EQ(BufferBytes(), std::vector<uint8_t>(file.begin() + 14, file.end()));
    // Row 0 (the top) is the file's last and loses its end when cut.
    EXPECT_EQ(Pane(0, 3), RGB(0, 3, 3)) << "bottom row, first pixel";
    EXPECT_EQ(Pane(4, 3), RGB(4, 3, 7));
  }
}

TEST_F(BmpTest, FilesThatCannotBeShownKeepThePreviousPicture) {
  std::vector<uint8_t> good = MakeBmp({.bits = 8});
  auto withOffBits = [&](uint32_t offBits) {
    std::vector<uint8_t> file = good;
    memcpy(file.data() + 10, &offBits, 4);
    return file;
  };
  auto withHeaderSize = [&](uint32_t size) {
    std::vector<uint8_t> file = good;
    memcpy(file.data() + 14, &size, 4);
    return file;
  };
  struct Case {
    const char *name;
    std::vector<uint8_t> file;
  };
  const Case cases[] = {
      {"bits offset inside the header", withOffBits(40)},
      {"bits offset past the end of the file", withOffBits((uint32_t)good.size() + 1)},
      {"header of 64 bytes", withHeaderSize(64)},
      {"header size of 4 GB", withHeaderSize(0xFFFFFFFF)},
      {"cut inside the info header", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
      {"file header only", std::vector<uint8_t>(good.begin(), good.begin() + 14)},
      {"cut inside the file header", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
  };
  ShowFirstPicture();
  std::vector<uint8_t> kept = BufferBytes();
  HPALETTE palette = ImagePalette;
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Write("bad.bmp", row.file);
    Show("bad.bmp");
    EXPECT_EQ(BufferBytes(), kept);
    EXPECT_EQ(ColorTableSize, 0u);
    EXPECT_EQ(ImagePalette, palette);
    EXPECT_EQ(Pane(0, 0), imagetest::PaneGrey) << "the pane stays cleared";
    EXPECT_EQ(OpenFiles(), 0);
  }
  PaintView();
  EXPECT_EQ(Pane(5, 0), imagetest::PaneGrey) << "a repaint keeps the pane cleared";
}

TEST_F(BmpTest, MissingFileShowsNothing) {
  ShowFirstPicture();
  std::vector<uint8_t> kept = BufferBytes();
  Show("missing.bmp");
  EXPECT_EQ(BufferBytes(), kept);
  EXPECT_EQ(Pane(0, 0), imagetest::PaneGrey);
}

// Every cut and many random changes of small files: each load ends, closes
// its file and keeps its block inside what the file holds.
TEST_F(BmpTest, CutAndCorruptedFilesEndCleanly) {
  ASSERT_TRUE(Make("convert -size 9x5 gradient:red-blue -type palette -compress none BMP3:p.bmp"));
  ASSERT_TRUE(Make("convert -size 9x5 gradient:red-blue -type palette BMP3:rle.bmp"));
  ASSERT_TRUE(Make("convert -size 9x5 gradient:red-blue -colors 12 ppm:- | ppmtobmp -os2 >c.bmp"));
  UseSmallPane();
  std::mt19937 random(20240611);
  for (const char *name : {"p.bmp", "rle.bmp", "c.bmp"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> whole = ReadBytes(name);
    std::vector<std::vector<uint8_t>> variants;
    for (size_t cut = 0; cut < whole.size(); cut += 7)
      variants.emplace_back(whole.begin(), whole.begin() + cut);
    for (int i = 0; i < 150; ++i) {
      std::vector<uint8_t> changed = whole;
      for (int n = 0; n < 3; ++n)
        changed[random() % std::min<size_t>(changed.size(), i % 2 ? 60 : changed.size())] =
            (uint8_t)random();
      variants.push_back(changed);
    }
    for (size_t v = 0; v < variants.size(); ++v) {
      SCOPED_TRACE(v);
      Write("v.bmp", variants[v]);
      Show("v.bmp");
      PaintView();
      ASSERT_EQ(OpenFiles(), 0);
      ASSERT_LE(ImageBufferSize(), whole.size() + 1064);
    }
  }
}

} // namespace
