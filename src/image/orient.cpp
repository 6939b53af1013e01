// The picture stood upright. A camera records how it was held (the EXIF
// orientation); the readers of such files store each decoded row where it
// belongs in the upright picture, so the ImageBuffer always holds the
// picture as it is to be seen, and drawing, dragging and fitting never
// think of it again. Rows of a picture turned a quarter become columns.
#include "image/image.h"

#include <algorithm>
#include <cstring>

int16_t PictureOrientation = UprightOrientation;

namespace {

uint32_t DecodedWidth = 0;
uint32_t DecodedHeight = 0;

// Where decoded pixel (x, y) goes in the upright picture.
struct Place {
  uint32_t x, y;
};
Place UprightPlace(uint32_t x, uint32_t y) {
  const uint32_t lastX = DecodedWidth - 1, lastY = DecodedHeight - 1;
  switch (PictureOrientation) {
  case 2: // mirrored left to right
    return {lastX - x, y};
  case 3: // turned half round
    return {lastX - x, lastY - y};
  case 4: // mirrored top to bottom
    return {x, lastY - y};
  case 5: // mirrored across the diagonal from the top left
    return {y, x};
  case 6: // to be turned a quarter clockwise
    return {lastY - y, x};
  case 7: // mirrored across the diagonal from the top right
    return {lastY - y, lastX - x};
  case 8: // to be turned a quarter anticlockwise
    return {y, lastX - x};
  default:
    return {x, y};
  }
}

template <uint32_t Bytes>
void CopyPixels(uint8_t *to, std::ptrdiff_t step, const uint8_t *from, uint32_t count) {
  for (uint32_t x = 0; x < count; ++x, to += step, from += Bytes)
    memcpy(to, from, Bytes);
}

} // namespace

bool OrientationTurns(int16_t orientation) {
  return orientation >= 5 && orientation <= 8;
}

void OrientPicture(int16_t orientation, uint32_t width, uint32_t height) {
  PictureOrientation = orientation >= 1 && orientation <= 8 ? orientation : UprightOrientation;
  DecodedWidth = width;
  DecodedHeight = height;
}

uint32_t UprightWidth() {
  return OrientationTurns(PictureOrientation) ? DecodedHeight : DecodedWidth;
}

uint32_t UprightHeight() {
  return OrientationTurns(PictureOrientation) ? DecodedWidth : DecodedHeight;
}

void StoreDecodedRow(int32_t row, const uint8_t *pixels, uint32_t bytesPerPixel) {
  if (row < 0 || (uint32_t)row >= DecodedHeight || DecodedWidth == 0)
    return;
  const uint32_t stride = RowStride(UprightWidth() * bytesPerPixel);
  const uint32_t height = UprightHeight();
  // The bitmap is bottom-up: upright row y is bitmap row height - 1 - y.
  auto at = [&](Place p) {
    return ImageBufferPtr + InfoHeaderSize + ColorTableSize + (size_t)(height - 1 - p.y) * stride +
           (size_t)p.x * bytesPerPixel;
  };
  Place first = UprightPlace(0, (uint32_t)row);
  Place second = UprightPlace(DecodedWidth > 1 ? 1 : 0, (uint32_t)row);
  uint8_t *to = at(first);
  std::ptrdiff_t step = DecodedWidth > 1 ? at(second) - to : 0;
  switch (bytesPerPixel) {
  case 1:
    CopyPixels<1>(to, step, pixels, DecodedWidth);
    break;
  case 2:
    CopyPixels<2>(to, step, pixels, DecodedWidth);
    break;
  case 3:
    CopyPixels<3>(to, step, pixels, DecodedWidth);
    break;
  case 4:
    CopyPixels<4>(to, step, pixels, DecodedWidth);
    break;
  default:
    break;
  }
}

void FillDecodedPixels(uint32_t row, uint32_t column, uint32_t count, const uint8_t *pixel,
                       uint32_t bytesPerPixel) {
  if (row >= DecodedHeight || column >= DecodedWidth)
    return;
  const uint32_t stride = RowStride(UprightWidth() * bytesPerPixel);
  const uint32_t height = UprightHeight();
  uint32_t end = std::min(column + count, DecodedWidth);
  for (uint32_t x = column; x < end; ++x) {
    Place p = UprightPlace(x, row);
    memcpy(ImageBufferPtr + InfoHeaderSize + ColorTableSize + (size_t)(height - 1 - p.y) * stride +
               (size_t)p.x * bytesPerPixel,
           pixel, bytesPerPixel);
  }
}

namespace {

// The rectangle of the upright picture that decoded rows [first, end) make.
RECT AreaOfDecodedRows(int32_t first, int32_t end) {
  Place a = UprightPlace(0, (uint32_t)first), b = UprightPlace(DecodedWidth - 1, (uint32_t)end - 1);
  auto low = [](uint32_t p, uint32_t q) { return (int16_t)(p < q ? p : q); };
  auto high = [](uint32_t p, uint32_t q) { return (int16_t)((p > q ? p : q) + 1); };
  return RECT{low(a.x, b.x), low(a.y, b.y), high(a.x, b.x), high(a.y, b.y)};
}

} // namespace

void DrawDecodedRows(int32_t first, int32_t end, bool inOrder) {
  if (end <= first || DecodedWidth == 0)
    return;
  RECT area = AreaOfDecodedRows(first, end);
  RECT decoded = AreaOfDecodedRows(0, end);
  DrawImageArea(area.left, area.top, area.right, area.bottom, inOrder ? &decoded : nullptr);
}

void ResetOrientation() {
  PictureOrientation = UprightOrientation;
  DecodedWidth = DecodedHeight = 0;
}
