/*
 * Writes parts of small pattern surfaces as PNG files into a fresh temporary folder and reads them
 * back through libpng. The expected picture is built apart from the writer, from raw pixels
 * through ToRgb and Enlarge, so size, clipping, colours and scale are checked together. A second
 * table holds requests that must fail and leave no file behind.
 */
#include "display_test.h"
#include "test_support.h"

namespace {

class SavePng : public ::testing::Test {
protected:
  void SetUp() override {
    dir = testsupport::MakeTempDir("quilvo-png");
    ASSERT_FALSE(dir.empty());
    FillHardwarePalette();
  }
  void TearDown() override { testsupport::RemoveTree(dir); }
  std::string dir;
};

TEST_F(SavePng, ReadsBackAsTheAreaEnlargedByRepeatingPixels) {
  struct Case {
    const char *name;
    int depth;
    display::Rect area;
    int scale;
  } cases[] = {
      {"24-bit whole surface", 24, {0, 0, 7, 5}, 1},
      {"24-bit at scale 2", 24, {0, 0, 7, 5}, 2},
      {"16-bit part at scale 3", 16, {2, 1, 6, 4}, 3},
      {"8-bit part", 8, {1, 1, 7, 3}, 1},
      {"8-bit at scale 2", 8, {0, 0, 7, 5}, 2},
      {"area beyond the surface is clipped", 24, {3, 2, 40, 40}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    display::Surface s = PatternSurface(7, 5, c.depth);
    // The cases share one path, so each save after the first also has to replace an existing file.
    std::string path = dir + "/shot.png";
    ASSERT_TRUE(display::SavePng(s, c.area, c.scale, path));
    Picture read;
    ASSERT_TRUE(ReadPng(path, &read));
    // The area {3, 2, 40, 40} clips to {3, 2, 7, 5}, 4 by 3 pixels, so at scale 2 the file must be
    // 8 by 6.
    display::Rect clipped = display::Intersect(c.area, {0, 0, 7, 5});
    ASSERT_EQ(read.width, clipped.Width() * c.scale);
    ASSERT_EQ(read.height, clipped.Height() * c.scale);
    std::vector<uint8_t> want =
        Enlarge(ToRgb(s, clipped), clipped.Width(), clipped.Height(), c.scale);
    EXPECT_EQ(FirstDifference(read.rgb, want, read.width), "");
  }
}

TEST_F(SavePng, RefusesWhatCannotBeWritten) {
  display::Surface s = PatternSurface(4, 4, 24);
  struct Case {
    const char *name;
    display::Rect area;
    int scale;
    std::string path;
  } cases[] = {
      {"empty area", {2, 2, 2, 4}, 1, dir + "/empty.png"},
      {"area outside the surface", {4, 0, 8, 4}, 1, dir + "/outside.png"},
      {"scale 0", {0, 0, 4, 4}, 0, dir + "/scale0.png"},
      {"missing folder", {0, 0, 4, 4}, 1, dir + "/no/such/folder.png"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(display::SavePng(s, c.area, c.scale, c.path));
    EXPECT_FALSE(testsupport::FileExists(c.path));
  }
}

} // namespace
