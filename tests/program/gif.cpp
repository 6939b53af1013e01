// The GIF file structure: files written by ImageMagick and netpbm decoded
// through the timer and compared pixel for pixel with ImageMagick's decode;
// byte-built files for the signature, the colour maps, the blocks before
// the image and the files that end early or lie.
#include "image_test.h"

#include "gdi/gdi.h"

#include <random>

namespace {

using namespace imagetest;

class GifTest : public ImageTest {};

TEST_F(GifTest, FilesOfIndependentEncodersShowAsTheyDecode) {
  struct Case {
    const char *name;
    const char *command;
  };
  const Case cases[] = {
      {"ImageMagick, 256 colours", "convert rose: -colors 256 x.gif"},
      {"ImageMagick, interlaced", "convert rose: -colors 256 -interlace GIF x.gif"},
      {"ImageMagick, 4 colours", "convert rose: +dither -colors 4 x.gif"},
      {"ImageMagick, 2 colours", "convert rose: -monochrome x.gif"},
      {"ImageMagick, a comment", "convert rose: -colors 64 -comment 'a rose, in 64 colours' x.gif"},
      {"ImageMagick, noise in 256 colours (full tables)",
       "convert -size 150x120 xc: +noise random -colors 256 x.gif"},
      {"ImageMagick, first frame of two",
       "convert -delay 20 rose: \\( rose: -negate \\) -loop 0 x.gif"},
      {"netpbm ppmtogif", "convert rose: -colors 200 ppm:- | ppmtogif >x.gif"},
      {"netpbm pamtogif, interlaced",
       "convert rose: -colors 100 ppm:- | pamtogif -interlace >x.gif"},
      {"netpbm pamtogif, a comment",
       "convert rose: -colors 30 ppm:- | pamtogif -comment hi >x.gif"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(Make(row.command));
    RgbPicture expected = Decoded("x.gif");
    ASSERT_GT(expected.width, 0);
    Show("x.gif");
    ASSERT_EQ(ShownType, Gif);
    EXPECT_EQ(GifActive, 1);
    EXPECT_EQ(OpenFiles(), 1) << "the file stays open for the decode";
    RunDecode();
    EXPECT_TRUE(BufferRgb() == expected);
    EXPECT_TRUE(PaneRgb(expected.width, expected.height) == expected);
    EXPECT_EQ(OpenFiles(), 0);
  }
}

TEST_F(GifTest, SignatureVersionAndGlobalMap) {
  struct Case {
    const char *name;
    std::vector<uint8_t> file;
    const char *fatal; // nullptr: the picture starts
  };
  std::vector<uint8_t> notGif = MakeGif({});
  notGif[2] = 'X';
  const Case cases[] = {
      {"87a", MakeGif({.version = "87a"}), nullptr},
      {"89a", MakeGif({.version = "89a"}), nullptr},
      {"88a", MakeGif({.version = "88a"}), "messagebox \"FATAL ERROR!\": Unknown version number!"},
      {"signature GIX", notGif, "messagebox \"FATAL ERROR!\": Image not a GIF file!"},
      {"no global map, a local one", MakeGif({.screenFlags = 0x07, .imageFlags = 0x87}),
       "messagebox \"FATAL ERROR!\": No global colormap!"},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Write("s.gif", row.file);
    lstrcpy(SelectedPath, "c:\\s.gif");
    if (row.fatal) {
      EXPECT_EQ(FatalMessageOf([] { GifStart(); }), row.fatal);
      continue;
    }
    GifStart();
    EXPECT_EQ(GifActive, 1);
    GifAbort();
  }
}

// Flags 0x83: 16 entries, 48 bytes; the byte after them is the first block.
TEST_F(GifTest, SmallGlobalMap) {
  Write("16.gif", MakeGif({.screenFlags = 0x83, .minCodeSize = 4, .pixels = {0, 5, 15, 9}}));
  Show("16.gif");
  EXPECT_EQ(PaletteBits, 4);
  EXPECT_EQ(PaletteRecord.palNumEntries, 16);
  RunDecode();
  EXPECT_EQ(Pane(1, 0), Colour(GlobalColour(5)));
  EXPECT_EQ(Pane(2, 0), Colour(GlobalColour(15)));
  const auto *table = reinterpret_cast<const RGBQUAD *>(ImageBufferPtr + 40);
  EXPECT_EQ(table[16].rgbRed + table[16].rgbGreen + table[16].rgbBlue, 0)
      << "entries past the map are black";
}

TEST_F(GifTest, BlocksBeforeTheImageArePassedOver) {
  std::vector<uint8_t> blocks;
  for (const std::vector<uint8_t> &block :
       {Extension(0xF9, {0x01, 10, 0, 1}),               // graphic control: index 1 transparent
        Extension(0xFE, std::vector<uint8_t>(600, 'c')), // a comment of three sub-blocks
        Extension(0xFF, {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}),
        Extension(0x01, {}),                     // plain text, empty
        std::vector<uint8_t>{0x99, 0x00, 0x00}}) // a stray introducer, taken as an extension
    blocks.insert(blocks.end(), block.begin(), block.end());
  Write("ext.gif", MakeGif({.beforeImage = blocks}));
  ShowAndDecode("ext.gif");
  EXPECT_EQ(Pane(0, 0), Colour(GlobalColour(1))) << "transparency has no effect";
  EXPECT_EQ(Pane(3, 2), Colour(GlobalColour(1)));
}

// The local map gives the picture its colours, in its table and its
// palette; the global map's entries beyond it stay.
TEST_F(GifTest, LocalMapAfterTheGlobalOne) {
  Write("local.gif", MakeGif({.imageFlags = 0x82, .minCodeSize = 3, .pixels = {0, 1, 7, 2}}));
  Show("local.gif");
  EXPECT_EQ(PaletteBits, 3);
  RunDecode();
  EXPECT_EQ(BufferRow(0), (std::vector<uint8_t>{0, 1, 7, 2}));
  const auto *table = reinterpret_cast<const RGBQUAD *>(ImageBufferPtr + 40);
  EXPECT_EQ(table[7].rgbRed, LocalColour(7).peRed);
  EXPECT_EQ(table[7].rgbBlue, LocalColour(7).peBlue);
  EXPECT_EQ(table[200].rgbRed, GlobalColour(200).peRed) << "past the local map: the global one";
  EXPECT_EQ(Pane(2, 0), Colour(LocalColour(7)));
  gdi::Palette *palette = gdi::GetPalette(ImagePalette);
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->entries.size(), 256u);
  EXPECT_EQ(palette->entries[7].peRed, LocalColour(7).peRed);
  EXPECT_EQ(palette->entries[200].peRed, GlobalColour(200).peRed);
}

TEST_F(GifTest, ImagePositionHasNoEffect) {
  Write("pos.gif", MakeGif({.left = 30, .top = 20}));
  ShowAndDecode("pos.gif");
  EXPECT_EQ(Pane(0, 0), Colour(GlobalColour(1)));
  EXPECT_EQ(Pane(4, 0), PaneGrey);
}

TEST_F(GifTest, EmptyImages) {
  for (auto [width, height] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    Write("empty.gif", MakeGif({.width = (uint16_t)width, .height = (uint16_t)height}));
    Show("empty.gif");
    EXPECT_EQ(ImageBufferSize(), 40 + 1024u);
    EXPECT_LE(RunDecode(), 2) << "one tick for the empty rows, one to finish";
    EXPECT_EQ(GifActive, 0);
    EXPECT_EQ(OpenFiles(), 0);
    EXPECT_EQ(Pane(0, 0), PaneGrey);
  }
}

// Long extensions put the image descriptor's words across the DiskReader's
// 10000-byte block edge; each is read whole.
TEST_F(GifTest, DescriptorWordsAcrossTheBlockEdge) {
  const size_t header = 6 + 7 + 768;
  for (size_t edgeInside : {5u, 6u, 7u, 8u}) { // the descriptor's byte at the edge
    SCOPED_TRACE(edgeInside);
    // A comment of sub-blocks of 255 and one shorter, ending where the descriptor must start.
    size_t comment = 10000 - edgeInside - header - 1 - 2 - 1;
    std::vector<uint8_t> blocks = {0x21, 0xFE};
    while (comment > 0) {
      size_t length = std::min<size_t>(comment - 1, 255);
      if (comment - 1 - length == 1)
        --length; // a lone byte left cannot be a sub-block
      blocks.push_back((uint8_t)length);
      blocks.insert(blocks.end(), length, 'x');
      comment -= length + 1;
    }
    blocks.push_back(0);
    std::vector<uint8_t> file = MakeGif({.beforeImage = blocks, .width = 300, .height = 2});
    ASSERT_EQ(file[header + blocks.size()], 0x2C);
    ASSERT_EQ(header + blocks.size() + 1 + edgeInside, 10000u);
    Write("edge.gif", file);
    ShowAndDecode("edge.gif");
    EXPECT_EQ(ImageHeader()->biWidth, 300);
    EXPECT_EQ(ImageHeader()->biHeight, 2);
    EXPECT_EQ(Pane(299, 1), Colour(GlobalColour(1)));
  }
}

TEST_F(GifTest, FilesWithoutAnImageKeepThePreviousPicture) {
  Write("first.gif", MakeGif({.pixels = std::vector<uint8_t>(12, 3)}));
  ShowAndDecode("first.gif");
  std::vector<uint8_t> kept = BufferBytes();
  std::vector<uint8_t> cutInDescriptor = MakeGif({});
  cutInDescriptor.resize(6 + 7 + 768 + 5);
  struct Case {
    const char *name;
    std::vector<uint8_t> file;
  };
  const Case cases[] = {
      {"trailer right after the map", MakeGif({.image = false})},
      {"extensions, then the end of the file",
       MakeGif({.beforeImage = Extension(0xFE, {'a'}), .image = false, .trailer = false})},
      {"end of the file inside an extension",
       MakeGif({.beforeImage = {0x21, 0xFE, 200, 'a'}, .image = false, .trailer = false})},
      {"end of the file inside the descriptor", cutInDescriptor},
      {"32768 rows", MakeGif({.width = 1, .height = 32768, .data = {0}})},
      {"65535 x 32767 is more than a block holds",
       MakeGif({.width = 65535, .height = 32767, .data = {0}})},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Write("none.gif", row.file);
    Show("none.gif");
    EXPECT_EQ(GifActive, 0);
    EXPECT_EQ(OpenFiles(), 0);
    EXPECT_EQ(BufferBytes(), kept);
    EXPECT_EQ(Pane(0, 0), PaneGrey);
  }
}

// Every cut and many random changes of small files: each decode ends within
// its ticks, closes its file, and keeps the block the header's size.
TEST_F(GifTest, CutAndCorruptedFilesEndCleanly) {
  ASSERT_TRUE(Make("convert -size 17x11 xc: +noise random -colors 64 n.gif"));
  ASSERT_TRUE(Make("convert -size 17x11 xc: +noise random -colors 64 -interlace GIF i.gif"));
  UseSmallPane();
  std::mt19937 random(11);
  for (const char *name : {"n.gif", "i.gif"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> whole = ReadBytes(name);
    std::vector<std::vector<uint8_t>> variants;
    for (size_t cut = 11; cut < whole.size(); cut += 3)
      variants.emplace_back(whole.begin(), whole.begin() + cut);
    const size_t fixed = 11; // signature, version and screen flags stay valid
    for (int i = 0; i < 300; ++i) {
      std::vector<uint8_t> changed = whole;
      for (int n = 0; n < 3; ++n)
        changed[fixed + random() % (changed.size() - fixed)] = (uint8_t)random();
      variants.push_back(changed);
    }
    for (size_t v = 0; v < variants.size(); ++v) {
      SCOPED_TRACE(v);
      Write("v.gif", variants[v]);
      Show("v.gif");
      const BITMAPINFOHEADER *header = ImageHeader();
      ASSERT_LE(RunDecode(70000), 65536);
      ASSERT_EQ(GifActive, 0);
      ASSERT_EQ(OpenFiles(), 0);
      ASSERT_EQ(ImageBufferSize(), 40 + 1024 + RowStride(header->biWidth) * header->biHeight);
    }
  }
}

} // namespace

namespace {

// At 8 bits the picture's palette is realized into the system palette, so
// the colours it uses are shown exactly.
class GifAtDepth8Test : public ImageTest {
protected:
  int Depth() const override { return 8; }
};

TEST_F(GifAtDepth8Test, PictureIsShownThroughItsPalette) {
  ASSERT_TRUE(Make("convert rose: -colors 200 x.gif"));
  RgbPicture expected = Decoded("x.gif");
  ShowAndDecode("x.gif");
  ASSERT_NE(ImagePalette, 0);
  EXPECT_EQ(gdi::GetDC(ViewDC)->palette, ImagePalette);
  PaintView();
  EXPECT_TRUE(PaneRgb(70, 46) == expected);
}

// Colours that only a local map holds are exact at 8 bits too: the palette
// is made from the map in use.
TEST_F(GifAtDepth8Test, LocalMapMakesThePalette) {
  const std::vector<uint8_t> pixels = {0, 1, 7, 2, 5, 6};
  Write("local.gif",
        MakeGif({.width = 6, .height = 1, .imageFlags = 0x82, .minCodeSize = 3, .pixels = pixels}));
  ShowAndDecode("local.gif");
  for (size_t x = 0; x < pixels.size(); ++x)
    EXPECT_EQ(Pane((int)x, 0), Colour(LocalColour(pixels[x]))) << "at " << x;
}

} // namespace
