// Icons: decoded images with their transparency, made from the images that
// icon files and icon resources hold (a device-independent bitmap with its
// AND mask, or a PNG), drawn at the system icon size of 32 x 32.
#pragma once

#include "win16.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace user {

constexpr int SystemIconSize = 32;

// A bounds-checked reader of untrusted little-endian structures (icon
// directories, program headers): a read past the end gives 0 and sets the
// sticky ranOut flag, which the caller checks once after a run of reads.
struct ByteCursor {
  const uint8_t *data;
  size_t size;
  bool ranOut = false;

  uint32_t U8(size_t at) {
    if (at >= size) {
      ranOut = true;
      return 0;
    }
    return data[at];
  }
  uint32_t U16(size_t at) { return U8(at) | U8(at + 1) << 8; }
  uint32_t U32(size_t at) { return U16(at) | U16(at + 2) << 16; }
  // Whether n bytes from at lie inside the data.
  bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
};

struct IconImage {
  int width = 0, height = 0;
  std::vector<uint32_t> argb; // top-down, alpha in the top byte
};

// One stored icon image. A bitmap image's header counts both bitmaps in its
// height: the colour bits come first, then the 1-bit AND mask; 32-bit images
// carry alpha of their own.
bool DecodeIconImage(const uint8_t *data, size_t size, IconImage *out);

// The directory of an icon file or an icon group resource.
struct IconEntry {
  int width = 0, height = 0, bitCount = 0;
  uint32_t offset = 0, size = 0; // icon files: where the image lies
  int resourceId = 0;            // icon groups: the RT_ICON resource
};
// The image closest to 32 x 32, the deepest colour winning a tie; -1 if none.
int ChooseIconEntry(const std::vector<IconEntry> &entries);
// An icon file (00 00 01 00): its directory; false when it is not one.
bool ReadIconDirectory(const uint8_t *data, size_t size, bool groupResource,
                       std::vector<IconEntry> *entries);
// The best image of an icon file.
bool ReadIconFile(const uint8_t *data, size_t size, IconImage *out);

HICON CreateIconHandle(IconImage image);
void ResetIcons();

} // namespace user
