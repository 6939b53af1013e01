// The orientation a camera records in its EXIF data: how the picture's rows
// lie against the scene, one of eight values. Only the first directory of
// the TIFF structure is read, entry by entry within the bytes given, so any
// input costs at most one pass over its first directory.
#include "image/image.h"

#include <cstring>

namespace {

constexpr uint16_t OrientationTag = 0x0112;
constexpr uint16_t ShortType = 3;
constexpr uint32_t TiffHeaderBytes = 8;
constexpr uint32_t EntryBytes = 12;
const uint8_t ExifSignature[6] = {'E', 'x', 'i', 'f', 0, 0};

struct TiffBytes {
  const uint8_t *data;
  uint32_t size;
  bool bigEndian;

  uint16_t Word(uint32_t at) const {
    uint16_t a = data[at], b = data[at + 1];
    return bigEndian ? (uint16_t)(a << 8 | b) : (uint16_t)(b << 8 | a);
  }
  uint32_t Long(uint32_t at) const {
    uint32_t high = Word(at), low = Word(at + 2);
    return bigEndian ? high << 16 | low : low << 16 | high;
  }
};

} // namespace

int16_t ExifOrientation(const uint8_t *tiff, uint32_t size) {
  if (!tiff || size < TiffHeaderBytes)
    return UprightOrientation;
  TiffBytes t{tiff, size, false};
  if (memcmp(tiff, "II*\0", 4) == 0)
    t.bigEndian = false;
  else if (memcmp(tiff, "MM\0*", 4) == 0)
    t.bigEndian = true;
  else
    return UprightOrientation;
  uint32_t directory = t.Long(4);
  if (directory > size - 2 || directory < TiffHeaderBytes)
    return UprightOrientation;
  uint32_t entries = t.Word(directory);
  uint32_t first = directory + 2;
  // Entries that the bytes do not hold are not there.
  uint32_t room = (size - first) / EntryBytes;
  if (entries > room)
    entries = room;
  for (uint32_t i = 0; i < entries; ++i) {
    uint32_t at = first + i * EntryBytes;
    if (t.Word(at) != OrientationTag)
      continue;
    if (t.Word(at + 2) != ShortType || t.Long(at + 4) != 1)
      return UprightOrientation;
    // A single short sits in the first two bytes of the value field.
    uint16_t value = t.Word(at + 8);
    return value >= 1 && value <= 8 ? (int16_t)value : UprightOrientation;
  }
  return UprightOrientation;
}

int16_t App1Orientation(const uint8_t *app1, uint32_t size) {
  if (!app1 || size < sizeof ExifSignature ||
      memcmp(app1, ExifSignature, sizeof ExifSignature) != 0)
    return UprightOrientation;
  return ExifOrientation(app1 + sizeof ExifSignature, size - (uint32_t)sizeof ExifSignature);
}
