// ExtractIcon over icon files made by ImageMagick and icoutils, program
// files of a Debian package and byte-built PE32, PE32+ and NE programs:
// the icons it yields are counted against icoutils' wrestool and drawn
// against ImageMagick's decode of the image that should be chosen.
#include "shellapi_test.h"

#include <dirent.h>

namespace {

using namespace iconfiles;
using icontest::OverGrey;

// A 16 x 16 grid of cells, each side / 16 pixels wide, so that every image
// size scales to 32 x 32 without a pixel that straddles two cells: the
// independent scale and ours must then agree exactly. In colour, each cell
// has its own colour and one of the alphas 0, 96, 200, 255; in palette form,
// 12 colours and fully transparent cells.
std::string PatternPam(int side, bool palette) {
  static const uint8_t Colours[12][3] = {
      {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255},
      {128, 0, 0}, {0, 128, 0}, {0, 0, 128}, {128, 128, 0}, {0, 128, 128}, {128, 0, 128}};
  static const uint8_t Alphas[4] = {0, 96, 200, 255};
  std::string out = "P7\nWIDTH " + std::to_string(side) + "\nHEIGHT " + std::to_string(side) +
                    "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  int cell = side / 16;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      int i = x / cell, j = y / cell;
      if (palette) {
        int k = (3 * i + 5 * j) % 13;
        const uint8_t *c = k < 12 ? Colours[k] : Colours[0];
        out += {(char)c[0], (char)c[1], (char)c[2], (char)(k < 12 ? 255 : 0)};
      } else {
        out +=
            {(char)(16 * i), (char)(16 * j), (char)(16 * (i ^ j)), (char)Alphas[(i + 3 * j) % 4]};
      }
    }
  return out;
}

class ExtractTest : public IconTest {
protected:
  void SetUp() override {
    IconTest::SetUp();
    for (int side : {16, 32, 48, 256})
      for (bool palette : {false, true}) {
        std::string name = (palette ? "pal" : "rgba") + std::to_string(side);
        Write(name + ".pam", PatternPam(side, palette));
        ASSERT_TRUE(Make("convert " + name + ".pam " + name + ".png")) << name;
      }
  }

  // Icon 0 of a file drawn over grey, against frame `frame` of the file as
  // ImageMagick decodes and scales it, blended over grey likewise.
  void ExpectDrawnAsDecoded(const std::string &name, int frame) {
    HICON icon = Extract(name, 0);
    ASSERT_GT(icon, 1);
    std::vector<COLORREF> drawn = Draw(icon);
    DestroyIcon(icon);
    std::vector<uint8_t> rgba = DecodedRgba(name, frame);
    ASSERT_EQ(rgba.size(), 4u * icontest::Side * icontest::Side);
    int wrong = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
      const uint8_t *p = &rgba[4 * i];
      COLORREF want = OverGrey(p[0], p[1], p[2], p[3]);
      // Partial alpha may round either way.
      int slack = p[3] == 0 || p[3] == 255 ? 0 : 1;
      bool near = std::abs(GetRValue(drawn[i]) - GetRValue(want)) <= slack &&
                  std::abs(GetGValue(drawn[i]) - GetGValue(want)) <= slack &&
                  std::abs(GetBValue(drawn[i]) - GetBValue(want)) <= slack;
      if (!near && wrong++ < 3)
        ADD_FAILURE() << "pixel (" << i % 32 << ", " << i / 32 << "): drawn " << std::hex
                      << drawn[i] << ", decoded " << want << " (alpha " << std::dec << (int)p[3]
                      << ")";
    }
    EXPECT_EQ(wrong, 0);
  }
};

TEST_F(ExtractTest, IconFilesOfIndependentEncodersDrawAsTheyDecode) {
  struct Case {
    const char *name;
    const char *command; // writes out.ico
    int frame;           // the image that must be chosen, in file order
  };
  const Case cases[] = {
      {"ImageMagick 16, 32, 48 at 32 bits",
       "convert rgba32.png -define icon:auto-resize=16,32,48 out.ico", 1},
      {"ImageMagick 16 only, grown", "convert rgba16.png out.ico", 0},
      {"ImageMagick 48 only, shrunk", "convert rgba48.png out.ico", 0},
      {"ImageMagick 256 as PNG, shrunk", "convert rgba256.png out.ico", 0},
      {"ImageMagick 4 bits with mask", "convert pal32.png -colors 12 out.ico", 0},
      {"ImageMagick 8 bits with mask",
       "convert rgba32.png -channel A -threshold 50% +channel -colors 100 out.ico", 0},
      {"icotool 48, 32, 16 at 32 bits", "icotool -c -o out.ico rgba48.png rgba32.png rgba16.png",
       1},
      {"icotool 4 bits", "icotool -c -b 4 -o out.ico pal32.png", 0},
      {"icotool 8 bits at 16, 32, 48", "icotool -c -b 8 -o out.ico pal16.png pal32.png pal48.png",
       1},
      {"icotool 4 and 8 bits at 32: the deeper",
       "convert pal32.png -flop flop32.png && icotool -c -o out.ico -b 4 pal32.png -b 8 flop32.png",
       1},
      {"icotool PNG entry at 32", "icotool -c -o out.ico --raw=rgba32.png", 0},
      {"icotool PNG 48 and 4-bit 16: a tie, the deeper",
       "icotool -c -o out.ico -b 4 pal16.png -b 32 --raw=rgba48.png", 1},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(Make("rm -f out.ico && " + std::string(row.command)));
    EXPECT_EQ(CountIcons("out.ico"), 1);
    ExpectDrawnAsDecoded("out.ico", row.frame);
  }
  EXPECT_EQ(LiveIcons(), 0);
}

// The installer stubs and plug-ins of Debian's nsis-common: PE32 and PE32+
// programs and libraries, with an icon group or without.
std::vector<std::string> NsisPrograms() {
  std::vector<std::string> files;
  for (const char *folder : {"/usr/share/nsis/Stubs", "/usr/share/nsis/Plugins/x86-unicode",
                             "/usr/share/nsis/Plugins/amd64-unicode"}) {
    DIR *dir = opendir(folder);
    if (!dir)
      continue;
    while (dirent *e = readdir(dir)) {
      std::string path = std::string(folder) + "/" + e->d_name;
      if (testsupport::ReadFile(path).rfind("MZ", 0) == 0) // Stubs/ holds an icon file too
        files.push_back(path);
    }
    closedir(dir);
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(ExtractTest, ProgramsOfADebianPackageYieldTheirIconGroups) {
  std::vector<std::string> files = NsisPrograms();
  ASSERT_GE(files.size(), 10u) << "nsis-common is missing (scripts/setup installs it)";
  int withIcons = 0;
  for (const std::string &file : files) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(Make("cp '" + file + "' program.exe"));
    int groups = CountLines("wrestool -l --type=14 '" + file + "'");
    ASSERT_GE(groups, 0);
    EXPECT_EQ(CountIcons("program.exe"), groups);
    if (groups == 1) {
      // wrestool writes the group and its images as an icon file of their own.
      ASSERT_TRUE(Make("wrestool -x --type=14 program.exe -o group.ico"));
      ASSERT_EQ(CountLines("icotool -l '" + Host("group.ico") + "'"), 1);
      HICON fromProgram = Extract("program.exe", 0), fromFile = Extract("group.ico", 0);
      EXPECT_EQ(Draw(fromProgram), Draw(fromFile));
      DestroyIcon(fromProgram);
      DestroyIcon(fromFile);
      ExpectDrawnAsDecoded("group.ico", 0);
      ++withIcons;
    }
  }
  EXPECT_GT(withIcons, 0);
  EXPECT_EQ(LiveIcons(), 0);
}

COLORREF Centre(const std::vector<COLORREF> &pixels) {
  return pixels[16 * icontest::Side + 16];
}

const COLORREF Red = RGB(255, 0, 0), Green = RGB(0, 255, 0), Blue = RGB(0, 0, 255),
               Yellow = RGB(255, 255, 0);

// Program files with 0, 1 and 3 icon groups in each format; wrestool reads
// them independently of us.
TEST_F(ExtractTest, ByteBuiltProgramsYieldOneIconPerGroupInOrder) {
  const std::vector<std::vector<Image>> three = {{SolidIcon(32, 4, Red)},
                                                 {SolidIcon(16, 4, Green), SolidIcon(32, 8, Green)},
                                                 {SolidIcon(32, 24, Blue)}};
  struct Case {
    const char *name;
    Bytes file;
    std::vector<COLORREF> centres; // of icon 0, 1, ...
  };
  const Case cases[] = {
      {"PE32 without icons", PeFile(IconResources({}), false), {}},
      {"PE32 with one group", PeFile(IconResources({{SolidIcon(32, 4, Yellow)}}), false), {Yellow}},
      {"PE32 with three groups", PeFile(IconResources(three), false), {Red, Green, Blue}},
      {"PE32+ without icons", PeFile(IconResources({}), true), {}},
      {"PE32+ with one group", PeFile(IconResources({{SolidIcon(32, 8, Yellow)}}), true), {Yellow}},
      {"PE32+ with three groups", PeFile(IconResources(three), true), {Red, Green, Blue}},
      {"NE without icons", NeFile(IconResources({})), {}},
      {"NE with one group", NeFile(IconResources({{SolidIcon(32, 4, Yellow)}})), {Yellow}},
      {"NE with three groups", NeFile(IconResources(three)), {Red, Green, Blue}},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Write("program.exe", row.file);
    EXPECT_EQ(CountLines("wrestool -l --type=14 '" + Host("program.exe") + "'"),
              (int)row.centres.size());
    EXPECT_EQ(CountIcons("program.exe"), (int)row.centres.size());
    for (size_t i = 0; i < row.centres.size(); ++i) {
      HICON icon = Extract("program.exe", (UINT)i);
      EXPECT_EQ(Centre(Draw(icon)), row.centres[i]) << "icon " << i;
      DestroyIcon(icon);
    }
  }
  EXPECT_EQ(LiveIcons(), 0);
}

TEST_F(ExtractTest, FilesThatHoldNoIcons) {
  struct Case {
    const char *name;
    Bytes bytes; // empty with noFile: not written at all
    bool noFile;
    HICON first; // what icon 0 gives
  };
  const Case cases[] = {
      {"a DOS program", DosProgram(), false, 0},
      {"MZ and nothing else", {'M', 'Z'}, false, 0},
      {"a text file", {'h', 'e', 'l', 'l', 'o', '\n'}, false, 1},
      {"an empty file", {}, false, 1},
      {"a file that is not there", {}, true, 1},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    remove(Host("file.bin").c_str());
    if (!row.noFile)
      Write("file.bin", row.bytes);
    EXPECT_EQ(Extract("file.bin", 0), row.first);
    EXPECT_EQ(Extract("file.bin", 1), row.first);
  }
  MakeDir("folder");
  EXPECT_EQ(Extract("folder", 0), 1);
  EXPECT_EQ(LiveIcons(), 0);
}

// The image closest to 32 x 32, the deeper winning a tie, whatever the
// order; the same rule for icon files and for program groups.
TEST_F(ExtractTest, TheImageClosestTo32AndDeepestIsChosen) {
  struct Case {
    const char *name;
    std::vector<Image> images;
    COLORREF chosen;
  };
  const Case cases[] = {
      {"32 among 16 and 48",
       {SolidIcon(16, 8, Red), SolidIcon(32, 4, Green), SolidIcon(48, 8, Blue)},
       Green},
      {"the deeper of two at 32",
       {SolidIcon(32, 4, Red), SolidIcon(32, 8, Green), SolidIcon(16, 32, Blue)},
       Green},
      {"the deeper first", {SolidIcon(32, 24, Green), SolidIcon(32, 4, Red)}, Green},
      {"16 and 48 tie: the deeper", {SolidIcon(16, 4, Red), SolidIcon(48, 8, Green)}, Green},
      {"equal in both: the first", {SolidIcon(48, 8, Green), SolidIcon(16, 8, Red)}, Green},
      {"only 16", {SolidIcon(16, 4, Yellow)}, Yellow},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    Write("file.ico", IcoFile(row.images));
    Write("program.exe", PeFile(IconResources({row.images}), false));
    for (const char *file : {"file.ico", "program.exe"}) {
      HICON icon = Extract(file, 0);
      EXPECT_EQ(Centre(Draw(icon)), row.chosen) << file;
      DestroyIcon(icon);
    }
  }
  EXPECT_EQ(LiveIcons(), 0);
}

// A group whose images are missing or broken still takes its number: it
// draws as an empty icon, and the icons after it keep theirs.
TEST_F(ExtractTest, AGroupWithoutReadableImagesKeepsItsPlace) {
  std::vector<Resource> resources =
      IconResources({{SolidIcon(32, 4, Red)}, {SolidIcon(32, 4, Green)}, {SolidIcon(32, 4, Blue)}});
  for (Resource &r : resources)
    if (r.type == RtIcon && r.id == 2)
      r.id = 99; // group 101 names icon 2, which is now not there
  std::vector<Resource> broken =
      IconResources({{SolidIcon(32, 4, Red)}, {SolidIcon(32, 4, Green)}, {SolidIcon(32, 4, Blue)}});
  for (Resource &r : broken)
    if (r.type == RtIcon && r.id == 2)
      r.data.resize(30); // shorter than its header
  for (const Bytes &file : {PeFile(resources, false), NeFile(resources), PeFile(broken, true)}) {
    Write("program.exe", file);
    std::vector<COLORREF> centres;
    for (UINT i = 0; i < 3; ++i) {
      HICON icon = Extract("program.exe", i);
      ASSERT_GT(icon, 1);
      centres.push_back(Centre(Draw(icon)));
      DestroyIcon(icon);
    }
    EXPECT_EQ(centres, (std::vector<COLORREF>{Red, icontest::Grey, Blue}));
    EXPECT_EQ(Extract("program.exe", 3), 0);
  }
  EXPECT_EQ(LiveIcons(), 0);
}

} // namespace
