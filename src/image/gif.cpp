// The structure of a GIF file up to its first image: signature and version,
// logical screen, global colour map, the blocks before the image, the image
// descriptor and its local colour map. The decode itself runs on timer
// ticks (giflzw.cpp).
#include "image/gif.h"

#include "browser/browser.h"
#include "image/diskreader.h"
#include "image/image.h"

#include <algorithm>

int16_t GifActive = 0;
int16_t GifInterlaced = 0;
uint8_t LzwMinCodeSize = 0;

namespace {

constexpr uint8_t ImageIntroducer = 0x2C;
constexpr uint8_t Trailer = 0x3B;
constexpr uint8_t ColorMapFollows = 0x80;
constexpr uint8_t InterlacedFlag = 0x40;

struct ImageDescriptor {
  uint16_t width = 0, height = 0;
  uint8_t flags = 0;
};

// Three bytes as a text, for the comparison with the expected ones.
void ReadTag(char tag[4]) {
  ReadBlock(tag, 3);
  tag[3] = 0;
}

void ReadHeader() {
  char tag[4];
  ReadTag(tag);
  if (lstrcmp(tag, "GIF") != 0)
    FatalPictureError("Image not a GIF file!", "FATAL ERROR!");
  ReadTag(tag);
  if (lstrcmp(tag, "87a") != 0 && lstrcmp(tag, "89a") != 0)
    FatalPictureError("Unknown version number!", "FATAL ERROR!");
}

// The logical screen's size, background and aspect are not used: the image
// is drawn at the pane's origin whatever its place on that screen.
void ReadScreenDescriptor() {
  SkipBytes(4); // screen width and height
  uint8_t flags = ReadByte();
  if (!(flags & ColorMapFollows))
    FatalPictureError("No global colormap!", "FATAL ERROR!");
  PaletteBits = (flags & 7) + 1;
  SkipBytes(2); // background index, aspect ratio
}

void SkipSubBlocks() {
  for (;;) {
    uint8_t length = ReadByte();
    if (length == 0 || ReaderRanOut)
      return;
    SkipBytes(length);
  }
}

// Every block before the image is passed over as an extension (label and
// sub-blocks), whatever its introducer: graphic control, comments and
// application data have no effect here. False when the file ends, or
// reaches its trailer, before an image.
bool SkipToImage() {
  for (;;) {
    uint8_t introducer = ReadByte();
    if (ReaderRanOut || introducer == Trailer)
      return false;
    if (introducer == ImageIntroducer)
      return true;
    ReadByte(); // the extension's label
    SkipSubBlocks();
  }
}

ImageDescriptor ReadImageDescriptor() {
  ImageDescriptor image;
  SkipBytes(4); // left and top within the logical screen
  image.width = ReadWord();
  image.height = ReadWord();
  image.flags = ReadByte();
  return image;
}

// Reads the file up to the image's first data sub-block and prepares the
// decoder and the ImageBuffer; false when the file holds no image that can
// be shown.
bool StartImage() {
  PrimeReader();
  ReadHeader();
  ReadScreenDescriptor();
  ReadColorMap();
  uint16_t tableEntries = 1 << PaletteBits;
  if (!InstallPalette() || !SkipToImage())
    return false;
  ImageDescriptor image = ReadImageDescriptor();
  // A local map gives the picture its colours, in its table and in the
  // palette it is shown through on an 8-bit display; the global entries
  // beyond it stay in both.
  if (image.flags & ColorMapFollows) {
    PaletteBits = (image.flags & 7) + 1;
    ReadColorMap();
    tableEntries = std::max<uint16_t>(tableEntries, 1 << PaletteBits);
    PaletteRecord.palNumEntries = tableEntries;
    if (!InstallPalette())
      return false;
  }
  LzwMinCodeSize = ReadByte();
  if (ReaderRanOut)
    return false;
  LzwInit(LzwMinCodeSize);
  if (!PrepareIndexedPicture(image.width, image.height, tableEntries))
    return false;
  GifInterlaced = (image.flags & InterlacedFlag) ? 1 : 0;
  return true;
}

} // namespace

void GifStart() {
  CurrentRow = 0;
  InterlacePass = 0;
  GifActive = 0;
  ImageFile = _lopen(SelectedPath, OF_READ);
  if (ImageFile == HFILE_ERROR)
    return;
  if (StartImage())
    GifActive = 1;
  else
    _lclose(ImageFile);
}
