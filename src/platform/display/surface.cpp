// Surfaces in the display's own pixel formats, and their colours as RGB.
#include "display/display.h"

#include <algorithm>
#include <cstring>

namespace display {

// Holds pixels at one, two or four bytes each and turns them back into RGB. Eight-bit pixels are
// indexes into this shared table, looked up on each read, so changing an entry alters the colour
// later reads return.
Rgb HardwarePalette[256];

int BytesPerPixel(int depth) {
  switch (depth) {
  case 8:
    return 1;
  case 16:
    return 2;
  default:
    // Depth 24 lands here too; PixelRgbInRow must step by these same sizes.
    return 4;
  }
}

Rect Intersect(const Rect &a, const Rect &b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  return r.Empty() ? Rect{} : r;
}

void Surface::Allocate(int w, int h, int d) {
  width = std::max(0, w);
  height = std::max(0, h);
  depth = d;
  stride = (size_t)width * (size_t)BytesPerPixel(depth);
  pixels.assign(stride * (size_t)height, 0);
  ++writes;
}

void Surface::Resize(int w, int h) {
  w = std::max(0, w);
  h = std::max(0, h);
  if (w == width && h == height)
    return;
  // Allocate zeroes the buffer, so the old pixels move out first.
  Surface old = std::move(*this);
  Allocate(w, h, old.depth);
  // Depth is unchanged, so the smaller stride ends on a whole pixel: at depth 16, going from 10 to
  // 6 wide keeps 12 bytes a row.
  size_t keptBytes = std::min(stride, old.stride);
  int keptRows = std::min(height, old.height);
  for (int y = 0; y < keptRows && keptBytes; ++y)
    memcpy(Row(y), old.Row(y), keptBytes);
}

// Does no bounds check: x must lie within the row, as PixelRgb ensures.
Rgb PixelRgbInRow(int depth, const uint8_t *row, int x) {
  switch (depth) {
  case 8:
    return HardwarePalette[row[x]];
  case 16: {
    uint16_t v;
    memcpy(&v, row + 2 * (size_t)x, 2);
    return Unpack555(v);
  }
  default: {
    uint32_t v;
    memcpy(&v, row + 4 * (size_t)x, 4);
    return Unpack888(v);
  }
  }
}

Rgb Surface::PixelRgb(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height)
    return {0, 0, 0};
  return PixelRgbInRow(depth, Row(y), x);
}

} // namespace display
