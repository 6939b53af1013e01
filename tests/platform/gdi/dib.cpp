// The DIB header reader and the pixel decoder, on their own: byte-built
// headers for every variant and refusal, byte-built RLE streams for the
// codes of the format, and files of independent encoders decoded pixel for
// pixel as ImageMagick decodes them.
#include "dib_test.h"

#include <gtest/gtest.h>

namespace {

using namespace dibtest;
using gdi::DibHeader;

// Builds a packed DIB without its bits: the header, then masks or a colour table. The length check
// matters because the expected offsets count from f.size. InfoHeader can pad a header but not
// shorten it below 40 bytes, so impossible sizes are patched in later by WithSizeField.
std::vector<uint8_t> Info(const InfoFields &f, const Bytes &after = {}) {
  Bytes b = InfoHeader(f);
  EXPECT_EQ(b.Size(), f.size);
  b.Append(after.v);
  return b.v;
}

// Everything not passed keeps the InfoFields defaults: a 40-byte header, one plane and biClrUsed
// 0, which stands for the full table of the bit depth.
InfoFields Fields(int32_t width, int32_t height, uint16_t bits, uint32_t compression = BI_RGB) {
  InfoFields f;
  f.width = width, f.height = height, f.bitCount = bits, f.compression = compression;
  return f;
}

// Twelve bytes in the order red, green, blue, to be placed straight after a 40-byte header. Longer
// headers carry their masks inside and use WithSize instead.
Bytes Masks(uint32_t r, uint32_t g, uint32_t b) {
  Bytes m;
  m.U32(r).U32(g).U32(b);
  return m;
}

// Works on a copy of f. InfoHeader writes a mask only if it fits the size: 52 bytes hold red,
// green and blue, and 56 or more hold alpha too. At 40 bytes the masks are not written at all.
InfoFields WithSize(InfoFields f, uint32_t size, uint32_t r = 0, uint32_t g = 0, uint32_t b = 0,
                    uint32_t a = 0) {
  f.size = size;
  f.masks[0] = r, f.masks[1] = g, f.masks[2] = b, f.masks[3] = a;
  return f;
}

// Sets only the header field; the caller supplies the table itself, and has to give it a matching
// length.
InfoFields WithColors(InfoFields f, uint32_t used) {
  f.clrUsed = used;
  return f;
}

struct HeaderCase {
  const char *name;
  std::vector<uint8_t> info; // header, masks and colour table
  int width, height;
  bool topDown;
  int bitCount;
  uint32_t compression;
  uint32_t red, green, blue, alpha;
  int colorCount, entrySize;
  // stride is the row length rounded up to 4 bytes: 9 pixels of 24 bits take 27 bytes and so 28.
  // packedBitsOffset is where the pixels start when they follow the header, masks and table
  // directly.
  size_t stride, packedBitsOffset;
};

std::vector<HeaderCase> HeaderCases() {
  // The old 12-byte header has 3-byte table entries, so the bits start at 12 + 256 * 3 = 780
  // instead of after 1024 bytes of table.
  Bytes core = CoreHeader(5, 3, 8);
  EXPECT_EQ(core.Size(), 12u);
  core.Append(GreyTable(256, 1, 3).v);
  // colorCount and packedBitsOffset can part ways. With biClrUsed 300 the count stops at 256, the
  // most an 8-bit pixel can address, yet the offset skips all 300 entries, 1200 bytes. With 42
  // table bytes given, the count falls to the 10 whole entries present, while the offset still
  // assumes the full 1024. Masks add 12 bytes after a 40-byte header only, giving 52; in longer
  // headers they are already part of the header size.
  return {
      {"core header, 8 bits, 3-byte entries", core.v, 5, 3, false, 8, BI_RGB, 0, 0, 0, 0, 256, 3, 8,
       12 + 256 * 3},
      {"1 bit", Info(Fields(9, 2, 1), GreyTable(2, 255)), 9, 2, false, 1, BI_RGB, 0, 0, 0, 0, 2, 4,
       4, 40 + 8},
      {"4 bits with biClrUsed 5", Info(WithColors(Fields(9, 2, 4), 5), GreyTable(5, 50)), 9, 2,
       false, 4, BI_RGB, 0, 0, 0, 0, 5, 4, 8, 40 + 20},
      {"8 bits, full table", Info(Fields(3, 4, 8), GreyTable(256, 1)), 3, 4, false, 8, BI_RGB, 0, 0,
       0, 0, 256, 4, 4, 40 + 1024},
      {"biClrUsed beyond 256", Info(WithColors(Fields(3, 4, 8), 300), GreyTable(300, 1)), 3, 4,
       false, 8, BI_RGB, 0, 0, 0, 0, 256, 4, 4, 40 + 1200},
      {"table cut short by the bytes given", Info(Fields(3, 4, 8), GreyTable(10, 1).U16(0)), 3, 4,
       false, 8, BI_RGB, 0, 0, 0, 0, 10, 4, 4, 40 + 1024},
      {"16 bits BI_RGB is 5-5-5", Info(Fields(9, 1, 16)), 9, 1, false, 16, BI_RGB, 0x7C00, 0x03E0,
       0x001F, 0, 0, 4, 20, 40},
      {"24 bits", Info(Fields(9, 1, 24)), 9, 1, false, 24, BI_RGB, 0xFF0000, 0xFF00, 0xFF, 0, 0, 4,
       28, 40},
      {"32 bits BI_RGB: the reserved byte is alpha", Info(Fields(9, 1, 32)), 9, 1, false, 32,
       BI_RGB, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0, 4, 36, 40},
      {"5-6-5 masks after a 40-byte header",
       Info(Fields(2, 2, 16, BI_BITFIELDS), Masks(0xF800, 0x07E0, 0x001F)), 2, 2, false, 16,
       BI_BITFIELDS, 0xF800, 0x07E0, 0x001F, 0, 0, 4, 4, 52},
      {"5-5-5 masks after a 40-byte header",
       Info(Fields(2, 2, 16, BI_BITFIELDS), Masks(0x7C00, 0x03E0, 0x001F)), 2, 2, false, 16,
       BI_BITFIELDS, 0x7C00, 0x03E0, 0x001F, 0, 0, 4, 4, 52},
      {"52-byte header holds the masks",
       Info(WithSize(Fields(2, 2, 16, BI_BITFIELDS), 52, 0xF800, 0x07E0, 0x001F)), 2, 2, false, 16,
       BI_BITFIELDS, 0xF800, 0x07E0, 0x001F, 0, 0, 4, 4, 52},
      {"56-byte header holds alpha too",
       Info(WithSize(Fields(2, 2, 32, BI_BITFIELDS), 56, 0xFF, 0xFF00, 0xFF0000, 0xFF000000)), 2, 2,
       false, 32, BI_BITFIELDS, 0xFF, 0xFF00, 0xFF0000, 0xFF000000, 0, 4, 8, 56},
      {"64-byte OS/2 header", Info(WithSize(Fields(3, 2, 8), 64), GreyTable(256, 1)), 3, 2, false,
       8, BI_RGB, 0, 0, 0, 0, 256, 4, 4, 64 + 1024},
      {"108-byte header with bitfields",
       Info(WithSize(Fields(2, 3, 32, BI_BITFIELDS), 108, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)), 2,
       3, false, 32, BI_BITFIELDS, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0, 4, 8, 108},
      {"124-byte header, BI_RGB ignores its masks",
       Info(WithSize(Fields(2, 3, 24), 124, 0xF, 0xF0, 0xF00, 0xF000)), 2, 3, false, 24, BI_RGB,
       0xFF0000, 0xFF00, 0xFF, 0, 0, 4, 8, 124},
      {"top-down", Info(Fields(2, -3, 24)), 2, 3, true, 24, BI_RGB, 0xFF0000, 0xFF00, 0xFF, 0, 0, 4,
       8, 40},
      {"RLE8", Info(Fields(5, 2, 8, BI_RLE8), GreyTable(256, 1)), 5, 2, false, 8, BI_RLE8, 0, 0, 0,
       0, 256, 4, 8, 40 + 1024},
      {"RLE4", Info(Fields(5, 2, 4, BI_RLE4), GreyTable(16, 1)), 5, 2, false, 4, BI_RLE4, 0, 0, 0,
       0, 16, 4, 4, 40 + 64},
  };
}

TEST(ParseDibHeader, ReadsEveryHeaderVariant) {
  for (const HeaderCase &row : HeaderCases()) {
    SCOPED_TRACE(row.name);
    DibHeader h;
    ASSERT_TRUE(gdi::ParseDibHeader(row.info.data(), row.info.size(), &h));
    EXPECT_EQ(h.width, row.width);
    EXPECT_EQ(h.height, row.height);
    EXPECT_EQ(h.topDown, row.topDown);
    EXPECT_EQ(h.bitCount, row.bitCount);
    EXPECT_EQ(h.compression, row.compression);
    EXPECT_EQ(h.redMask, row.red);
    EXPECT_EQ(h.greenMask, row.green);
    EXPECT_EQ(h.blueMask, row.blue);
    EXPECT_EQ(h.alphaMask, row.alpha);
    EXPECT_EQ(h.colorCount, row.colorCount);
    EXPECT_EQ(h.colorEntrySize, row.entrySize);
    EXPECT_EQ(h.stride, row.stride);
    EXPECT_EQ(h.packedBitsOffset, row.packedBitsOffset);
    // One byte is enough for the comparison, as the largest header is 124 bytes and the size is
    // stored low byte first.
    EXPECT_EQ(h.headerSize, row.info[0]);
    // The table is not copied: colorTable points into the caller's buffer, so that buffer has to
    // outlive the parsed header.
    if (h.Indexed()) {
      EXPECT_EQ(h.colorTable, row.info.data() + h.headerSize);
    }
  }
}

TEST(ParseDibHeader, PaletteIndicesAreTwoBytesEach) {
  Bytes indices;
  for (int i = 0; i < 16; ++i)
    indices.U16((uint16_t)(15 - i));
  // The 16 two-byte entries take 32 bytes, so the bits start at 72. The same bytes read as 4-byte
  // colours would give only 8 entries, which is why the caller has to state the colour use.
  std::vector<uint8_t> info = Info(Fields(4, 1, 4), indices);
  DibHeader h;
  ASSERT_TRUE(gdi::ParseDibHeader(info.data(), info.size(), &h, DIB_PAL_COLORS));
  EXPECT_TRUE(h.paletteIndices);
  EXPECT_EQ(h.colorEntrySize, 2);
  EXPECT_EQ(h.colorCount, 16);
  EXPECT_EQ(h.packedBitsOffset, 40u + 32u);
  EXPECT_FALSE(gdi::ParseDibHeader(info.data(), info.size(), &h, 2)) << "no such colour use";
}

// Overwrites the low byte of the size field and leaves the rest of the header as it was. It runs
// after Info, whose length check would reject such a size.
std::vector<uint8_t> WithSizeField(std::vector<uint8_t> info, uint8_t size) {
  info[0] = size;
  return info;
}

struct RefusalCase {
  const char *name;
  std::vector<uint8_t> info;
};

std::vector<RefusalCase> RefusalCases() {
  InfoFields planes = Fields(2, 2, 8);
  planes.planes = 2;
  // One byte short of a complete 40-byte header.
  std::vector<uint8_t> cut = Info(Fields(2, 2, 24));
  cut.resize(39);
  // Keeps the red and green masks and cuts off blue, so the reader has to check for all 12 mask
  // bytes.
  std::vector<uint8_t> masksCut = Info(Fields(2, 2, 16, BI_BITFIELDS), Masks(0xF800, 0x7E0, 0));
  masksCut.resize(40 + 8);
  // Several rows sit right at a limit. INT32_MIN has no positive counterpart in 32 bits, so a
  // top-down height cannot simply be negated before it is checked. The header of size 41 gets 4
  // spare bytes, so it is refused for its size and not for missing data. Compression 3 means
  // BI_BITFIELDS in the Windows headers but Huffman coding in the 64-byte OS/2 one, so the same
  // number has to be judged together with the header size.
  return {
      {"width 0", Info(Fields(0, 2, 24))},
      {"height 0", Info(Fields(2, 0, 24))},
      {"negative width", Info(Fields(-2, 2, 24))},
      {"height INT32_MIN", Info(Fields(2, INT32_MIN, 24))},
      {"width beyond the largest side", Info(Fields(gdi::MaxDibSide + 1, 1, 24))},
      {"height beyond the largest side", Info(Fields(1, gdi::MaxDibSide + 1, 24))},
      {"core header width 0", CoreHeader(0, 2, 8).v},
      {"two planes", Info(planes)},
      {"core header with two planes", CoreHeader(2, 2, 8, 2).v},
      {"3 bits per pixel", Info(Fields(2, 2, 3))},
      {"0 bits per pixel", Info(Fields(2, 2, 0))},
      {"RLE8 of 4-bit pixels", Info(Fields(2, 2, 4, BI_RLE8))},
      {"RLE4 of 8-bit pixels", Info(Fields(2, 2, 8, BI_RLE4))},
      {"top-down RLE8", Info(Fields(2, -2, 8, BI_RLE8))},
      {"top-down RLE4", Info(Fields(2, -2, 4, BI_RLE4))},
      {"bitfields of 24-bit pixels", Info(Fields(2, 2, 24, BI_BITFIELDS), Masks(1, 2, 4))},
      {"bitfields of 8-bit pixels", Info(Fields(2, 2, 8, BI_BITFIELDS), Masks(1, 2, 4))},
      {"masks past the bytes given", masksCut},
      {"OS/2 header's Huffman coding", Info(WithSize(Fields(2, 2, 1, 3), 64))},
      {"JPEG compression", Info(Fields(2, 2, 24, 4))},
      {"header size 41", WithSizeField(Info(Fields(2, 2, 24), Bytes().Zeros(4)), 41)},
      {"header size 0", WithSizeField(Info(Fields(2, 2, 24)), 0)},
      {"header cut short", cut},
      {"nothing at all", {}},
      {"three bytes", {40, 0, 0}},
  };
}

TEST(ParseDibHeader, RefusesWhatCannotBeDrawn) {
  for (const RefusalCase &row : RefusalCases()) {
    SCOPED_TRACE(row.name);
    DibHeader h;
    EXPECT_FALSE(gdi::ParseDibHeader(row.info.data(), row.info.size(), &h));
  }
}

// A header claiming a 124-byte size in a 40-byte buffer: the size alone
// decides how far the reader goes, so it refuses instead of reading on.
TEST(ParseDibHeader, HeaderSizeBeyondTheBytesGiven) {
  std::vector<uint8_t> info = Info(WithSize(Fields(2, 2, 24), 124));
  DibHeader h;
  // The buffer holds the full 124 bytes for both calls and only the size passed differs, which
  // pins the limit to the exact byte.
  EXPECT_TRUE(gdi::ParseDibHeader(info.data(), 124, &h));
  EXPECT_FALSE(gdi::ParseDibHeader(info.data(), 123, &h));
}

// Colours as the decoder gives them: 0x00RRGGBB, top row first.
struct DecodeCase {
  const char *name;
  std::vector<uint8_t> info;
  std::vector<uint8_t> bits;
  std::vector<uint32_t> pixels;
};

std::vector<DecodeCase> DecodeCases() {
  // Table entries are stored blue, green, red, reserved. These two are black and white.
  Bytes bw;
  bw.U8(0).U8(0).U8(0).U8(0).U8(0xFF).U8(0xFF).U8(0xFF).U8(0);
  Bytes rgbTable; // entry 0 red, 1 green, 2 blue
  rgbTable.U8(0).U8(0).U8(0xFF).U8(0).U8(0).U8(0xFF).U8(0).U8(0).U8(0xFF).U8(0).U8(0).U8(0);
  Bytes core = CoreHeader(2, 2, 8);
  // Stored blue first and without a reserved byte, so 0x30, 0x20, 0x10 becomes 0x102030. Only 2 of
  // the 256 possible entries are present, which the parser accepts.
  core.U8(0x30).U8(0x20).U8(0x10).U8(0x60).U8(0x50).U8(0x40); // two RGBTRIPLEs
  // Bits are listed bottom row first and pixels top row first, so the rows swap: in the 1-bit case
  // the byte 0b10100000 gives the lower row, white, black, white. A 5-bit channel is widened by
  // repeating its top bits: 0x10 becomes 0x80 | 0x04 = 0x84. A channel wider than 8 bits keeps its
  // highest ones: 0x200 of 10 bits becomes 0x80. The fourth byte of a 32-bit pixel does not show
  // up in the result.
  return {
      {"1 bit, bottom row first",
       Info(WithColors(Fields(3, 2, 1), 2), bw),
       {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0},
       {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF}},
      {"4 bits, high nibble first",
       Info(WithColors(Fields(3, 1, 4), 3), rgbTable),
       {0x01, 0x20, 0, 0},
       {0xFF0000, 0x00FF00, 0x0000FF}},
      {"8 bits, index beyond the table is black",
       Info(WithColors(Fields(3, 1, 8), 3), rgbTable),
       {2, 7, 0, 0},
       {0x0000FF, 0x000000, 0xFF0000}},
      {"core header's 3-byte entries",
       core.v,
       {1, 0, 0, 0, 0, 1, 0, 0},
       {0x102030, 0x405060, 0x405060, 0x102030}},
      {"16 bits 5-5-5, widened by repeating the high bits",
       Info(Fields(2, 1, 16)),
       {0x1F, 0x7C, 0x10, 0x42}, // 0x7C1F, 0x4210
       {0xFF00FF, 0x848484}},
      {"16 bits 5-6-5 bitfields",
       Info(Fields(2, 1, 16, BI_BITFIELDS), Masks(0xF800, 0x7E0, 0x1F)),
       {0xE0, 0x07, 0x00, 0xF8}, // 0x07E0, 0xF800
       {0x00FF00, 0xFF0000}},
      {"24 bits top-down", Info(Fields(1, -2, 24)), {1, 2, 3, 0, 4, 5, 6, 0}, {0x030201, 0x060504}},
      {"32 bits BI_RGB",
       Info(Fields(2, 1, 32)),
       {1, 2, 3, 0x80, 4, 5, 6, 0x90},
       {0x030201, 0x060504}},
      {"32 bits with masks of more than 8 bits",
       Info(Fields(1, 1, 32, BI_BITFIELDS), Masks(0x3FF00000, 0x000FFC00, 0x000003FF)),
       {0xFF, 0x03, 0x00, 0x20}, // red 0x200, green 0, blue 0x3FF
       {0x8000FF}},
  };
}

TEST(DecodeDib, EveryPixelFormat) {
  for (const DecodeCase &row : DecodeCases()) {
    SCOPED_TRACE(row.name);
    DibHeader h;
    ASSERT_TRUE(gdi::ParseDibHeader(row.info.data(), row.info.size(), &h));
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(gdi::DecodeDib(h, row.bits.data(), row.bits.size(), &pixels));
    EXPECT_EQ(pixels, row.pixels);
  }
}

TEST(DecodeDib, AlphaComesOnlyWhenAskedFor) {
  std::vector<uint8_t> info = Info(Fields(2, 1, 32));
  std::vector<uint8_t> bits = {1, 2, 3, 0x80, 4, 5, 6, 0x00};
  DibHeader h;
  ASSERT_TRUE(gdi::ParseDibHeader(info.data(), info.size(), &h));
  std::vector<uint32_t> pixels;
  ASSERT_TRUE(gdi::DecodeDibWithAlpha(h, bits.data(), bits.size(), &pixels));
  // Alpha is passed along without being multiplied in: the second pixel has alpha 0 and still
  // keeps its colour.
  EXPECT_EQ(pixels, (std::vector<uint32_t>{0x80030201, 0x00060504}));

  // Alpha is the fourth mask, so the header needs 56 bytes to hold it. Its single bit widens to
  // 0xFF, just as a full 5-bit red does: 0xFC00 is 0x8000 | 0x7C00.
  std::vector<uint8_t> fields =
      Info(WithSize(Fields(1, 1, 16, BI_BITFIELDS), 56, 0x7C00, 0x3E0, 0x1F, 0x8000));
  std::vector<uint8_t> one = {0x00, 0xFC}; // alpha set, red full
  ASSERT_TRUE(gdi::ParseDibHeader(fields.data(), fields.size(), &h));
  ASSERT_TRUE(gdi::DecodeDibWithAlpha(h, one.data(), one.size(), &pixels));
  EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFFFF0000}));
  // The same header and bits through the plain decoder leave the top byte 0. The vector still
  // holds the previous result, so this also shows that decoding replaces its contents.
  ASSERT_TRUE(gdi::DecodeDib(h, one.data(), one.size(), &pixels));
  EXPECT_EQ(pixels, (std::vector<uint32_t>{0x00FF0000}));
}

// Rows are stored bottom first: a short buffer loses the top rows, which stay 0.
TEST(DecodeDib, ShortBitsKeepTheRowsThatArePresent) {
  std::vector<uint8_t> info = Info(Fields(1, 3, 24));
  std::vector<uint8_t> bits = {1, 1, 1, 0, 2, 2, 2, 0, 3, 3}; // the third row is cut
  DibHeader h;
  ASSERT_TRUE(gdi::ParseDibHeader(info.data(), info.size(), &h));
  std::vector<uint32_t> pixels;
  // False means incomplete, not empty: the output still has all three rows. The top row has two of
  // its three bytes and is dropped whole instead of being decoded in part.
  EXPECT_FALSE(gdi::DecodeDib(h, bits.data(), bits.size(), &pixels));
  EXPECT_EQ(pixels, (std::vector<uint32_t>{0, 0x020202, 0x010101}));
  // The last row needs its pixels, not its padding.
  bits = {1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3};
  EXPECT_TRUE(gdi::DecodeDib(h, bits.data(), bits.size(), &pixels));
  EXPECT_EQ(pixels[0], 0x030303u);
}

TEST(DecodeDib, RefusesPaletteIndices) {
  std::vector<uint8_t> info = Info(Fields(1, 1, 8), Bytes().U16(0));
  std::vector<uint8_t> bits = {0, 0, 0, 0};
  DibHeader h;
  // Parsing succeeds, since the header itself is valid. Decoding has to refuse because the table
  // holds indices into a palette that DecodeDib is not given, so there are no colours to look up.
  ASSERT_TRUE(gdi::ParseDibHeader(info.data(), info.size(), &h, DIB_PAL_COLORS));
  std::vector<uint32_t> pixels;
  EXPECT_FALSE(gdi::DecodeDib(h, bits.data(), bits.size(), &pixels));
}

// RLE streams; the colour table's entry i is the grey 0x11 * i, so the
// expected rows are written as index digits, top row first.
struct RleCase {
  const char *name;
  int width, height;
  uint32_t compression;
  std::vector<uint8_t> stream;
  std::vector<const char *> rows;
  // The expected return value: whether the stream came to a proper end, not whether every pixel
  // was set. An early end of bitmap counts as complete; a stream cut inside a code does not.
  bool complete;
};

// A pair is a count and a value; after a zero count, 0 ends the line, 1 ends the bitmap, 2 is a
// move, and 3 or more is a literal run padded to an even length. In the first case 3, 1 puts 111
// in the bottom row, 0, 0 goes up a line, and 2, 2, 1, 3 writes 223 there. In the delta case 1, 1
// leaves x at 1, then the move 2, 1 leads to x = 3 one line up, where the 2 is written.
const RleCase RleCases[] = {
    {"runs, end of line, end of bitmap",
     4,
     2,
     BI_RLE8,
     {3, 1, 0, 0, 2, 2, 1, 3, 0, 1},
     {"2230", "1110"},
     true},
    {"absolute run with its pad byte",
     5,
     1,
     BI_RLE8,
     {0, 3, 4, 5, 6, 0, 2, 7, 0, 1},
     {"45677"},
     true},
    {"delta moves right and up",
     4,
     3,
     BI_RLE8,
     {1, 1, 0, 2, 2, 1, 1, 2, 0, 1},
     {"0000", "0002", "1000"},
     true},
    {"a run past the row's end is dropped, not wrapped",
     3,
     2,
     BI_RLE8,
     {5, 1, 0, 0, 1, 2, 0, 1},
     {"200", "111"},
     true},
    {"an absolute run past the row's end",
     2,
     2,
     BI_RLE8,
     {0, 3, 7, 8, 9, 0, 0, 0, 1, 5, 0, 1},
     {"50", "78"},
     true},
    {"no end of bitmap: the top row ends it", 2, 1, BI_RLE8, {2, 5, 0, 0}, {"55"}, true},
    {"end of bitmap early leaves the rest 0",
     2,
     2,
     BI_RLE8,
     {1, 3, 0, 1, 2, 9},
     {"00", "30"},
     true},
    {"truncated in a run pair", 3, 2, BI_RLE8, {3, 1, 0, 0, 1}, {"000", "111"}, false},
    {"truncated absolute run keeps its pixels", 4, 1, BI_RLE8, {0, 4, 1, 2}, {"1200"}, false},
    {"truncated delta", 2, 2, BI_RLE8, {1, 1, 0, 2, 1}, {"00", "10"}, false},
    {"empty stream", 2, 1, BI_RLE8, {}, {"00"}, false},
    {"delta beyond the top and the right",
     2,
     2,
     BI_RLE8,
     {1, 4, 0, 2, 255, 255, 1, 6},
     {"00", "40"},
     true},
    {"RLE4 runs alternate nibbles", 5, 1, BI_RLE4, {5, 0x12, 0, 1}, {"12121"}, true},
    {"RLE4 absolute run, odd pixels, padded",
     5,
     2,
     BI_RLE4,
     {0, 5, 0x34, 0x56, 0x70, 0, 0, 0, 2, 0xAB, 0, 1},
     {"ab000", "34567"},
     true},
    {"RLE4 delta and end of line",
     3,
     3,
     BI_RLE4,
     {1, 0xF0, 0, 2, 1, 1, 1, 0xE0, 0, 0, 3, 0xCD, 0, 1},
     {"cdc", "00e", "f00"},
     true},
    {"RLE4 run past the row's end", 2, 1, BI_RLE4, {255, 0x9A, 0, 1}, {"9a"}, true},
};

// The bit count has to follow the compression, since the parser refuses RLE8 with 4 bits and RLE4
// with 8. Greys of step 0x11 are distinct only up to entry 15, where they reach 0xFF; after that
// the byte wraps, so the streams' visible pixels keep to indices 0 to 15.
std::vector<uint8_t> RleInfo(const RleCase &row) {
  return Info(Fields(row.width, row.height, row.compression == BI_RLE8 ? 8 : 4, row.compression),
              GreyTable(row.compression == BI_RLE8 ? 256 : 16, 0x11));
}

TEST(DecodeDib, RleCodes) {
  for (const RleCase &row : RleCases) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> info = RleInfo(row);
    DibHeader h;
    ASSERT_TRUE(gdi::ParseDibHeader(info.data(), info.size(), &h));
    std::vector<uint32_t> pixels;
    // The stream in a buffer of its own size, so a read past it shows under ASan.
    std::vector<uint8_t> stream(row.stream);
    EXPECT_EQ(gdi::DecodeDib(h, stream.data(), stream.size(), &pixels), row.complete);
    // The output has to be full size even when decoding reports failure; otherwise the loop below
    // would index past its end.
    ASSERT_EQ(pixels.size(), (size_t)(row.width * row.height));
    for (int y = 0; y < row.height; ++y)
      for (int x = 0; x < row.width; ++x) {
        char digit = row.rows[y][x];
        // A hex digit turned into its index: 'b' gives 11, and 11 * 0x111111 is the grey 0xBBBBBB.
        // Index 0 is black, so the digit 0 stands both for a pixel written as 0 and for one never
        // reached.
        uint32_t index = digit <= '9' ? digit - '0' : digit - 'a' + 10;
        EXPECT_EQ(pixels[y * row.width + x], index * 0x111111) << "at " << x << "," << y;
      }
  }
}

// Only the lines asked for are written, so a caller can decode just the
// visible band of a tall picture.
TEST(DecodeRle, WritesOnlyTheLinesAskedFor) {
  RleCase row = {"three lines", 2, 3, BI_RLE8, {2, 1, 0, 0, 2, 2, 0, 0, 2, 3, 0, 1}, {}, true};
  std::vector<uint8_t> info = RleInfo(row);
  DibHeader h;
  ASSERT_TRUE(gdi::ParseDibHeader(info.data(), info.size(), &h));
  std::vector<uint8_t> out(2, 0xEE);
  // The output is colour indices, one byte per pixel, without the padding of a stored row. The
  // range 1, 2 selects the middle line alone, and out has room for just its two pixels, so the
  // first line has to be read through without being written.
  EXPECT_TRUE(gdi::DecodeRle(h, row.stream.data(), row.stream.size(), 1, 2, out.data()));
  EXPECT_EQ(out, (std::vector<uint8_t>{2, 2}));
}

TEST(ParseBmpFile, FindsTheBitsByTheFileHeader) {
  Bytes file;
  file.U8('B').U8('M').U32(0).U32(0).U32(14 + 40 + 8 + 4); // bfOffBits: 4 bytes of gap
  // One 8-bit pixel is padded to a 4-byte row. With the gap before it, the bits start at 14 + 40 +
  // 8 + 4 = 66.
  file.Append(Info(WithColors(Fields(1, 1, 8), 2), GreyTable(2, 255))).Zeros(4).U8(1).Zeros(3);
  ASSERT_EQ(file.Size(), 14u + 40 + 8 + 4 + 4);
  DibHeader h;
  const uint8_t *bits = nullptr;
  size_t bitsSize = 0;
  ASSERT_TRUE(gdi::ParseBmpFile(file.v.data(), file.Size(), &h, &bits, &bitsSize));
  EXPECT_EQ(bits, file.v.data() + 66);
  EXPECT_EQ(bitsSize, 4u);
  // An offset into the header gives way to the packed layout.
  file.v[10] = 20;
  // Byte 10 is the low byte of bfOffBits. Offset 20 falls inside the info header, so the bits are
  // taken to follow the colour table, at 62, where the gap begins.
  ASSERT_TRUE(gdi::ParseBmpFile(file.v.data(), file.Size(), &h, &bits, &bitsSize));
  EXPECT_EQ(bits, file.v.data() + 14 + 40 + 8);
  file.v[0] = 'X';
  EXPECT_FALSE(gdi::ParseBmpFile(file.v.data(), file.Size(), &h, &bits, &bitsSize));
}

class DibFixtures : public ::testing::Test {
protected:
  // Both tools are checked before anything is made, as the fixture list mixes them. A missing tool
  // skips the test, while a failure to make the source picture fails it.
  void SetUp() override {
    if (!testsupport::HaveCommand("convert") || !testsupport::HaveCommand("ppmtobmp"))
      GTEST_SKIP() << "ImageMagick and netpbm make these fixtures";
    dir = testsupport::MakeTempDir("quilvo-dib");
    ASSERT_TRUE(MakeSourcePicture(dir));
  }
  void TearDown() override { testsupport::RemoveTree(dir); }
  std::string dir;
};

TEST_F(DibFixtures, DecodeAsImageMagickDoes) {
  for (const BmpFixture &f : BmpFixtures()) {
    SCOPED_TRACE(f.name);
    std::vector<uint8_t> file, rgba;
    ASSERT_TRUE(MakeBmpFixture(dir, f, &file, &rgba));
    DibHeader h;
    const uint8_t *bits = nullptr;
    size_t bitsSize = 0;
    // bits points into file, so file has to stay alive and unchanged until the decoding below is
    // done.
    ASSERT_TRUE(gdi::ParseBmpFile(file.data(), file.size(), &h, &bits, &bitsSize));
    ASSERT_EQ(h.width, 13);
    ASSERT_EQ(h.height, 7);
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(gdi::DecodeDibWithAlpha(h, bits, bitsSize, &pixels));
    // Four bytes for each decoded pixel; without this match the loop would read past the end of
    // rgba.
    ASSERT_EQ(rgba.size(), pixels.size() * 4);
    int wrong = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      uint32_t want =
          (uint32_t)rgba[4 * i] << 16 | (uint32_t)rgba[4 * i + 1] << 8 | rgba[4 * i + 2];
      if (f.alpha)
        want |= (uint32_t)rgba[4 * i + 3] << 24;
      // The decoder that returns alpha serves every fixture, so where alpha is not compared its
      // byte is masked off and cannot cause a mismatch.
      uint32_t got = f.alpha ? pixels[i] : pixels[i] & 0xFFFFFF;
      // wrong goes up for every mismatch, but only the first three are printed, so a badly decoded
      // fixture does not flood the log.
      if (got != want && wrong++ < 3)
        ADD_FAILURE() << "pixel " << i << ": " << std::hex << got << " instead of " << want;
    }
    EXPECT_EQ(wrong, 0);
  }
}

} // namespace
