// Icon and program files that lie: cut at every length, bytes changed at
// random, directories that point back at themselves, counts and sizes far
// beyond the file. ExtractIcon must stop, read nothing outside the file
// (the asan preset checks that), allocate no more than the file justifies,
// and leave no icon behind.
#include "shellapi_test.h"

#include <cstdlib>
#include <new>
#include <random>

// Every allocation through new is watched while `Watching` is set, so a
// test can see the largest single one that a call made. The forms with
// alignment are left alone: nothing on these paths uses them.
namespace {
bool Watching = false;
size_t LargestAllocation = 0;

void *Allocate(size_t size) {
  if (Watching)
    LargestAllocation = std::max(LargestAllocation, size);
  if (void *p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
} // namespace

void *operator new(size_t size) {
  return Allocate(size);
}
void *operator new[](size_t size) {
  return Allocate(size);
}
void *operator new(size_t size, const std::nothrow_t &) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}
void *operator new[](size_t size, const std::nothrow_t &tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void *p) noexcept {
  std::free(p);
}
void operator delete[](void *p) noexcept {
  std::free(p);
}
void operator delete(void *p, size_t) noexcept {
  std::free(p);
}
void operator delete[](void *p, size_t) noexcept {
  std::free(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept {
  std::free(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept {
  std::free(p);
}

namespace {

using namespace iconfiles;

uint32_t Get32(const Bytes &b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

class UntrustedTest : public IconTest {
protected:
  void SetUp() override {
    IconTest::SetUp();
    dc = CreateCompatibleDC(0);
    bitmap = CreateCompatibleBitmap(0, icontest::Side, icontest::Side);
    kept = SelectObject(dc, bitmap);
  }
  void TearDown() override {
    SelectObject(dc, kept);
    DeleteObject(bitmap);
    DeleteDC(dc);
    IconTest::TearDown();
  }

  // Every icon the file yields, each drawn and released; the count. The
  // largest allocation is kept.
  int Survey(const Bytes &file) {
    Write("file.bin", file);
    LargestAllocation = 0;
    Watching = true;
    int count = 0;
    for (HICON icon; (icon = Extract("file.bin", (UINT)count)) > 1; ++count) {
      EXPECT_TRUE(DrawIcon(dc, 0, 0, icon));
      DestroyIcon(icon);
    }
    Watching = false;
    return count;
  }

  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ kept = 0;
};

// Two groups of small images, so that a cut or a change can fall into any
// structure: headers, the resource directory, a group, an image.
std::vector<Resource> TwoGroups() {
  auto ramp = [](int x, int y) {
    return (uint32_t)(x * 16) << 24 | (uint32_t)(y * 16) << 8 | 0xFF;
  };
  return IconResources({{SolidIcon(16, 4, RGB(255, 0, 0)), SolidIcon(8, 1, RGB(0, 255, 0))},
                        {DirectIcon(8, 32, ramp, [](int x, int) { return x < 4; })}});
}

// The files of every format, cut at every length and changed at random.
TEST_F(UntrustedTest, CutAndChangedFilesNeverCrashHangOrLeak) {
  ASSERT_TRUE(Make("convert -size 16x16 gradient:red-blue -alpha set -channel A -fx 'i/w' "
                   "+channel a.png && convert a.png -interlace PNG b.png"));
  std::string png = testsupport::ReadFile(Host("a.png"));
  std::string interlaced = testsupport::ReadFile(Host("b.png"));
  auto pngImage = [](const std::string &bytes) {
    return Image{Bytes(bytes.begin(), bytes.end()), 16, 16, 32};
  };
  struct Case {
    const char *name;
    Bytes file;
  };
  const Case cases[] = {
      {"icon file of bitmaps", IcoFile({SolidIcon(16, 4, RGB(255, 0, 0)), SolidIcon(32, 1, 0)})},
      {"icon file of a PNG", IcoFile({pngImage(png)})},
      {"icon file of an interlaced PNG", IcoFile({pngImage(interlaced)})},
      {"PE32", PeFile(TwoGroups(), false)},
      {"PE32+", PeFile(TwoGroups(), true)},
      {"NE", NeFile(TwoGroups())},
  };
  std::mt19937 random(20240);
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_GE(Survey(row.file), 1);
    // Every cut within the structures at the front, every seventh in the pixels after.
    for (size_t cut = 0; cut < row.file.size(); cut += cut < 1024 ? 1 : 7) {
      int count = Survey(Bytes(row.file.begin(), row.file.begin() + cut));
      ASSERT_LE(count, 2) << "cut at " << cut;
      ASSERT_LE(LargestAllocation, 64u * 1024) << "cut at " << cut;
    }
    // Half the changes fall into the first 1 KiB, where the structures lie.
    for (int round = 0; round < 250; ++round) {
      Bytes changed = row.file;
      size_t span = round % 2 ? changed.size() : std::min<size_t>(changed.size(), 1024);
      for (int n = 1 + (int)(random() % 4); n > 0; --n)
        changed[random() % span] = (uint8_t)random();
      int count = Survey(changed);
      ASSERT_LE(LargestAllocation, 64u * 1024 + changed.size()) << "round " << round;
      ASSERT_LE(count, (int)changed.size()) << "round " << round;
    }
    ASSERT_EQ(LiveIcons(), 0);
  }
}

// A chunk: length, type, data, and the CRC of type and data.
Bytes PngChunk(const char *type, const Bytes &data) {
  Bytes out;
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back((uint8_t)(data.size() >> shift));
  Bytes typed(type, type + 4);
  Append(typed, data);
  uint32_t crc = 0xFFFFFFFF;
  for (uint8_t byte : typed) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
      crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  crc ^= 0xFFFFFFFF;
  Append(out, typed);
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back((uint8_t)(crc >> shift));
  return out;
}

// A PNG whose header claims side x side pixels and whose image data is a
// zlib stream of 100 zero bytes that never ends: about 170 bytes in all.
Image PngClaiming(uint32_t side, uint8_t bitDepth, uint8_t colourType, uint8_t interlace) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  for (uint32_t v : {side, side})
    for (int shift = 24; shift >= 0; shift -= 8)
      header.push_back((uint8_t)(v >> shift));
  Append(header, {bitDepth, colourType, 0, 0, interlace}); // compression, filter, interlace
  Append(png, PngChunk("IHDR", header));
  Bytes stream = {0x78, 0x01, 0x00, 100, 0, (uint8_t)~100, 0xFF}; // a stored block, not the last
  stream.resize(stream.size() + 100, 0);
  Append(png, PngChunk("IDAT", stream));
  Append(png, PngChunk("IEND", {}));
  return Image{png, 0, 0, 32};
}

// A bitmap image whose header claims 1024 x 1024 at 32 bits (height doubled
// for the mask) over 200 bytes.
Image DibClaiming1024() {
  Image image = SolidIcon(16, 32, 0);
  Set32(image.bytes, 4, 1024);
  Set32(image.bytes, 8, 2048);
  image.bytes.resize(200);
  return image;
}

// A PE whose type directory lists the group type `fanOut` times, every
// entry at one name directory of `fanOut` groups: fanOut squared groups for
// a walk that believes it, in a file of some 16 x fanOut bytes.
Bytes FanOutProgram(uint32_t fanOut) {
  Image image = SolidIcon(16, 4, RGB(0, 0, 255));
  Bytes group = GroupIcon({image}, {1});
  auto directory = [](uint32_t entries) { return 16 + 8 * entries; };
  uint32_t root = 0, iconNames = directory(fanOut + 1), iconLanguage = iconNames + directory(1),
           groupNames = iconLanguage + directory(1), groupLanguage = groupNames + directory(fanOut),
           iconData = groupLanguage + directory(1), groupData = iconData + 16,
           bytes = groupData + 16;
  Bytes tree(bytes, 0);
  auto entry = [&tree](uint32_t dir, uint32_t i, uint32_t name, uint32_t target) {
    Set32(tree, dir + 16 + 8 * i, name);
    Set32(tree, dir + 20 + 8 * i, target);
  };
  Set16(tree, root + 14, fanOut + 1);
  entry(root, 0, RtIcon, 0x80000000u | iconNames);
  for (uint32_t i = 0; i < fanOut; ++i)
    entry(root, i + 1, RtGroupIcon, 0x80000000u | groupNames);
  Set16(tree, iconNames + 14, 1);
  entry(iconNames, 0, 1, 0x80000000u | iconLanguage);
  Set16(tree, iconLanguage + 14, 1);
  entry(iconLanguage, 0, 0x409, iconData);
  Set16(tree, groupNames + 14, fanOut);
  for (uint32_t i = 0; i < fanOut; ++i)
    entry(groupNames, i, 100 + i, 0x80000000u | groupLanguage);
  Set16(tree, groupLanguage + 14, 1);
  entry(groupLanguage, 0, 0x409, groupData);
  Set32(tree, iconData, ResourceRva + (uint32_t)tree.size());
  Set32(tree, iconData + 4, image.bytes.size());
  Append(tree, image.bytes);
  Set32(tree, groupData, ResourceRva + (uint32_t)tree.size());
  Set32(tree, groupData + 4, group.size());
  Append(tree, group);
  return PeFileWithTree(tree, false);
}

// Where the tree of a PeFile lies, and the target of entry i of its
// directory at `dir` (offsets from the tree's start).
constexpr size_t Tree = ResourceFileOffset;
size_t EntryTarget(size_t dir, size_t i) {
  return Tree + dir + 20 + 8 * i;
}

// Each input that once could have crashed, hung or eaten memory, kept as a
// named case; all must end with at most `most` icons and small allocations.
TEST_F(UntrustedTest, FilesThatLieEndCleanly) {
  // IconResources({{image}}) sorts to types 3, 14, 16: entry 1 of the root
  // is the group type.
  Bytes pe = PeFile(IconResources({{SolidIcon(16, 4, RGB(0, 0, 255))}}), false);
  size_t groupNames = Get32(pe, EntryTarget(0, 1)) & 0x7FFFFFFF;
  size_t groupLanguages = Get32(pe, EntryTarget(groupNames, 0)) & 0x7FFFFFFF;

  Bytes typeAtRoot = pe, nameAtRoot = pe, languageAtRoot = pe, leafAtRoot = pe;
  Set32(typeAtRoot, EntryTarget(0, 1), 0x80000000u);          // the group type: the root again
  Set32(nameAtRoot, EntryTarget(groupNames, 0), 0x80000000u); // a name: the root again
  Set32(languageAtRoot, EntryTarget(groupLanguages, 0), 0x80000000u); // a language: a directory
  Set32(leafAtRoot, EntryTarget(groupLanguages, 0), 0); // a language: the root as its data
  Bytes hugeRoot = pe, hugeSections = pe, lfanewPastEnd = pe, lfanewTop = pe, groupCount = pe;
  Set16(hugeRoot, Tree + 12, 0xFFFF), Set16(hugeRoot, Tree + 14, 0xFFFF);
  Set16(hugeSections, PeHeader + 4 + 2, 0xFFFF);
  Set32(lfanewPastEnd, 0x3C, (uint32_t)pe.size() - 2);
  Set32(lfanewTop, 0x3C, 0xFFFFFFFF);
  {
    size_t leaf = Tree + Get32(pe, EntryTarget(groupLanguages, 0));
    size_t group = Tree + Get32(pe, leaf) - ResourceRva;
    Set16(groupCount, group + 4, 0xFFFF); // 65535 images in a 20-byte group
  }
  Bytes rvaPastFile = pe;
  size_t section = PeHeader + 4 + 20 + 224;     // the PE32 section table
  Set32(rvaPastFile, section + 20, 0x7FFFFF00); // PointerToRawData

  Bytes ne = NeFile(IconResources({{SolidIcon(16, 4, RGB(0, 0, 255))}}));
  Bytes neCount = ne, neShift = ne;
  size_t neTable = NeHeader + 0x40;
  Set16(neCount, neTable + 2 + 2, 0xFFFF); // the first type: 65535 resources
  Set16(neShift, neTable, 16);             // every offset and length times 65536

  Bytes icoCount = IcoFile({SolidIcon(16, 4, RGB(0, 0, 255))});
  Set16(icoCount, 4, 0xFFFF);
  Bytes icoFar = IcoFile({SolidIcon(16, 4, RGB(0, 0, 255))});
  Set32(icoFar, 6 + 8, 0xFFFFFFFF), Set32(icoFar, 6 + 12, 0xFFFFFFF0);
  Image clrUsed = SolidIcon(16, 4, RGB(0, 0, 255));
  Set32(clrUsed.bytes, 32, 0xFFFFFFFF); // biClrUsed: a colour table of 16 GiB

  struct Case {
    const char *name;
    Bytes file;
    int most; // icons at most
  };
  const Case cases[] = {
      {"PE: the group type's directory is the root", typeAtRoot, 0},
      {"PE: a name's directory is the root", nameAtRoot, 0},
      {"PE: a language entry points at a directory", languageAtRoot, 0},
      {"PE: a language entry's data is the root", leafAtRoot, 0},
      {"PE: every group entry at one name directory", FanOutProgram(2000), 2000},
      {"PE: a root of 131070 entries", hugeRoot, 0},
      {"PE: 65535 sections", hugeSections, 0},
      {"PE: the new header at the file's end", lfanewPastEnd, 0},
      {"PE: the new header at 4 GiB", lfanewTop, 0},
      {"PE: a group of 65535 images", groupCount, 1},
      {"PE: the section's data far past the file", rvaPastFile, 0},
      {"NE: a type of 65535 resources", neCount, 0},
      {"NE: an alignment shift of 16", neShift, 1},
      {"icon file: 65535 images", icoCount, 0},
      {"icon file: an image at 4 GiB", icoFar, 0},
      {"icon file: a colour table of 4 G entries", IcoFile({clrUsed}), 0},
      {"icon file: a bitmap claiming 1024 x 1024", IcoFile({DibClaiming1024()}), 0},
      {"icon file: a PNG claiming 1024 x 1024", IcoFile({PngClaiming(1024, 8, 6, 0)}), 0},
      {"icon file: a 1-bit PNG claiming 1024 x 1024", IcoFile({PngClaiming(1024, 1, 0, 0)}), 0},
      {"icon file: an interlaced PNG claiming 1024 x 1024", IcoFile({PngClaiming(1024, 8, 6, 1)}),
       0},
      {"icon file: an interlaced 1-bit PNG claiming 1024 x 1024",
       IcoFile({PngClaiming(1024, 1, 0, 1)}), 0},
      {"icon file: a PNG claiming 100000 x 100000", IcoFile({PngClaiming(100000, 8, 6, 0)}), 0},
  };
  for (const Case &row : cases) {
    SCOPED_TRACE(row.name);
    int count = Survey(row.file);
    EXPECT_LE(count, row.most);
    EXPECT_LE(LargestAllocation, 64 * 1024 + 8 * row.file.size());
  }
  EXPECT_EQ(LiveIcons(), 0);
}

} // namespace
