// DrawIcon and DestroyIcon over byte-built icon files: how an image is
// scaled to 32 x 32, what its AND mask and its alpha let through, clipping,
// and the release of every handle.
#include "shellapi_test.h"

namespace {

using namespace iconfiles;
using icontest::Grey;
using icontest::Side;

class IconDrawTest : public IconTest {
protected:
  // The one image of an icon file, drawn over grey.
  std::vector<COLORREF> DrawFile(const Image &image, int x = 0, int y = 0) {
    Write("file.ico", IcoFile({image}));
    HICON icon = Extract("file.ico", 0);
    EXPECT_GT(icon, 1);
    std::vector<COLORREF> pixels = Draw(icon, x, y);
    DestroyIcon(icon);
    return pixels;
  }
};

COLORREF At(const std::vector<COLORREF> &pixels, int x, int y) {
  return pixels[(size_t)y * Side + x];
}

bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= 1 && std::abs(GetGValue(a) - GetGValue(b)) <= 1 &&
         std::abs(GetBValue(a) - GetBValue(b)) <= 1;
}

auto NoMask = [](int, int) { return false; };

// 0xAARRGGBB of pixel (x, y) of a 16 x 16 image: each pixel its own colour.
uint32_t Distinct(int x, int y) {
  return 0xFF000000u | (uint32_t)(16 * x) << 16 | (uint32_t)(16 * y) << 8 | 0x40;
}

TEST_F(IconDrawTest, ASmallImageGrowsByRepeatingItsPixels) {
  std::vector<COLORREF> drawn = DrawFile(DirectIcon(16, 24, Distinct, NoMask));
  for (int y = 0; y < Side; ++y)
    for (int x = 0; x < Side; ++x) {
      uint32_t p = Distinct(x / 2, y / 2);
      ASSERT_EQ(At(drawn, x, y), RGB(p >> 16 & 0xFF, p >> 8 & 0xFF, p & 0xFF)) << x << ", " << y;
    }
}

// A checkerboard of single black and white pixels shrinks to the mean of
// each 2 x 2 block, not to one of its pixels.
TEST_F(IconDrawTest, ALargeImageShrinksByAveraging) {
  auto checker = [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; };
  std::vector<COLORREF> drawn = DrawFile(DirectIcon(64, 24, checker, NoMask));
  for (COLORREF c : drawn)
    ASSERT_TRUE(Near(c, RGB(127, 127, 127))) << std::hex << c;
  // Half of each block transparent: the visible half's colour at half alpha.
  auto halfClear = [](int x, int) { return x % 2 == 0; };
  drawn = DrawFile(DirectIcon(
      64, 24, [](int, int) { return 0xFF000000u; }, halfClear));
  for (COLORREF c : drawn)
    ASSERT_TRUE(Near(c, RGB(96, 96, 96))) << std::hex << c;
}

TEST_F(IconDrawTest, MaskAndAlphaDecideWhatShowsThrough) {
  const COLORREF Red = RGB(255, 0, 0);
  auto leftHalf = [](int x, int) { return x < 16; };
  auto everything = [](int, int) { return true; };
  auto opaqueRed = [](int, int) { return 0xFFFF0000u; };
  auto clearRed = [](int, int) { return 0x00FF0000u; };
  auto halfRed = [](int, int) { return 0x80FF0000u; };
  struct Case {
    const char *name;
    Image image;
    COLORREF left, right; // at (8, 16) and (24, 16)
  };
  const Case cases[] = {
      {"24 bits: the mask's set bits are transparent", DirectIcon(32, 24, opaqueRed, leftHalf),
       Grey, Red},
      {"32 bits with alpha: the mask is ignored", DirectIcon(32, 32, opaqueRed, everything), Red,
       Red},
      {"32 bits with half alpha: blended with what is under it",
       DirectIcon(32, 32, halfRed, everything), RGB(223, 95, 95), RGB(223, 95, 95)},
      {"32 bits whose alpha is all zero: the mask decides", DirectIcon(32, 32, clearRed, leftHalf),
       Grey, Red},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    std::vector<COLORREF> drawn = DrawFile(row.image);
    EXPECT_TRUE(Near(At(drawn, 8, 16), row.left)) << std::hex << At(drawn, 8, 16);
    EXPECT_TRUE(Near(At(drawn, 24, 16), row.right)) << std::hex << At(drawn, 24, 16);
  }
}

// The mask's rows are stored bottom-up: an image cut inside its mask keeps
// the lower rows' transparency and shows the rows it lacks as opaque.
TEST_F(IconDrawTest, AMaskCutShortLeavesItsMissingRowsOpaque) {
  Image image = DirectIcon(
      32, 24, [](int, int) { return 0xFF0000FFu; }, [](int, int) { return true; });
  image.bytes.resize(image.bytes.size() - 16 * 4); // the mask's top 16 rows
  std::vector<COLORREF> drawn = DrawFile(image);
  EXPECT_EQ(At(drawn, 16, 8), RGB(0, 0, 255));
  EXPECT_EQ(At(drawn, 16, 24), Grey);
}

TEST_F(IconDrawTest, AnIconPartlyOutsideTheBitmapDrawsItsVisiblePart) {
  Image blue = SolidIcon(32, 4, RGB(0, 0, 255));
  std::vector<COLORREF> drawn = DrawFile(blue, 16, -16);
  EXPECT_EQ(At(drawn, 20, 10), RGB(0, 0, 255));
  EXPECT_EQ(At(drawn, 10, 10), Grey);
  EXPECT_EQ(At(drawn, 20, 20), Grey);
  drawn = DrawFile(blue, -40, 40);
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), Grey), Side * Side);
}

TEST_F(IconDrawTest, DestroyIconReleasesTheIconOnce) {
  Write("file.ico", IcoFile({SolidIcon(32, 4, RGB(0, 0, 255))}));
  int before = LiveIcons();
  HICON icon = Extract("file.ico", 0);
  ASSERT_GT(icon, 1);
  EXPECT_EQ(LiveIcons(), before + 1);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_EQ(LiveIcons(), before);
  EXPECT_FALSE(DestroyIcon(icon));
  HDC dc = CreateCompatibleDC(0);
  EXPECT_FALSE(DrawIcon(dc, 0, 0, icon));
  DeleteDC(dc);
  // A handle of another kind is refused too.
  HBRUSH brush = CreateSolidBrush(Grey);
  EXPECT_FALSE(DestroyIcon((HICON)brush));
  EXPECT_TRUE(DeleteObject(brush));
}

// The program's own icon, from its resources.
TEST_F(IconDrawTest, LoadIconReadsTheProgramsIcon) {
  HICON icon = LoadIcon(0xFF, MAKEINTRESOURCE(105));
  ASSERT_NE(icon, 0);
  std::vector<COLORREF> drawn = Draw(icon);
  EXPECT_LT(std::count(drawn.begin(), drawn.end(), Grey), Side * Side);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_EQ(LoadIcon(0xFF, MAKEINTRESOURCE(999)), 0);
}

} // namespace
