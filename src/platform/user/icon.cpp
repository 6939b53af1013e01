// Icon objects, the decoding of stored icon images, and DrawIcon.
#include "user/icon.h"

#include "gdi/dib.h"
#include "gdi/gdi.h"
#include "kernel/handles.h"
#include "kernel/kernel.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <png.h>

namespace user {

namespace {

// Larger images than this are refused: no icon format holds more.
constexpr int MaxIconSide = 1024;

uint32_t Read32(const uint8_t *p) {
  return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}
uint16_t Read16(const uint8_t *p) {
  return (uint16_t)(p[0] | p[1] << 8);
}

bool IsPng(const uint8_t *data, size_t size) {
  static const uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return size >= 8 && memcmp(data, Signature, 8) == 0;
}

struct PngSource {
  const uint8_t *data;
  size_t size, at;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t n) {
  auto *src = static_cast<PngSource *>(png_get_io_ptr(png));
  if (n > src->size - src->at)
    png_error(png, "truncated");
  memcpy(out, src->data + src->at, n);
  src->at += n;
}

// libpng reports errors by longjmp: the frame between setjmp and the
// library holds nothing with a destructor, only the rows buffer pointer.
bool DecodePngRows(png_structp png, png_infop info, PngSource *src, uint8_t *pixels,
                   png_bytep *rows, int *width, int *height) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_set_read_fn(png, src, ReadPngBytes);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  if (w == 0 || h == 0 || w > MaxIconSide || h > MaxIconSide)
    return false;
  if (!pixels) {
    *width = (int)w;
    *height = (int)h;
    return true;
  }
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  for (png_uint_32 y = 0; y < h; ++y)
    rows[y] = pixels + (size_t)y * w * 4;
  png_read_image(png, rows);
  return true;
}

bool DecodePng(const uint8_t *data, size_t size, IconImage *out) {
  for (int pass = 0; pass < 2; ++pass) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
      return false;
    png_infop info = png_create_info_struct(png);
    PngSource src{data, size, 0};
    std::vector<png_bytep> rows(pass == 0 ? 0 : out->height);
    bool ok =
        info && DecodePngRows(png, info, &src,
                              pass == 0 ? nullptr : reinterpret_cast<uint8_t *>(out->argb.data()),
                              rows.data(), &out->width, &out->height);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok)
      return false;
    if (pass == 0)
      out->argb.assign((size_t)out->width * out->height, 0);
  }
  return true;
}

// The AND mask: 1-bit rows, bottom-up, each a multiple of 4 bytes; a set bit
// is a transparent pixel.
void ApplyAndMask(const uint8_t *mask, size_t available, IconImage *image, bool hasAlpha) {
  size_t stride = ((size_t)image->width + 31) / 32 * 4;
  for (int y = 0; y < image->height; ++y) {
    size_t rowStart = stride * (size_t)(image->height - 1 - y);
    for (int x = 0; x < image->width; ++x) {
      uint32_t &p = image->argb[(size_t)y * image->width + x];
      size_t at = rowStart + (size_t)x / 8;
      bool transparent = at < available && (mask[at] >> (7 - x % 8) & 1);
      if (!hasAlpha)
        p = (p & 0x00FFFFFF) | (transparent ? 0u : 0xFF000000u);
      else if (transparent && available > 0)
        p &= 0x00FFFFFF;
    }
  }
}

bool DecodeBitmapIcon(const uint8_t *data, size_t size, IconImage *out) {
  if (size < 40)
    return false;
  // The stored height counts the colour bitmap and the mask.
  std::vector<uint8_t> header(data, data + std::min<size_t>(size, gdi::MaxDibInfoSize));
  int32_t storedHeight = (int32_t)Read32(header.data() + 8);
  if (storedHeight <= 1)
    return false;
  int32_t height = storedHeight / 2;
  memcpy(header.data() + 8, &height, 4);
  gdi::DibHeader h;
  if (!gdi::ParseDibHeader(header.data(), header.size(), &h) || h.Rle() || h.width > MaxIconSide ||
      h.height > MaxIconSide)
    return false;
  size_t bitsOffset = h.packedBitsOffset;
  if (bitsOffset > size)
    return false;
  // Colour-table pointers must point into our own data, not the copy.
  h.colorTable = h.colorTable ? data + (h.colorTable - header.data()) : nullptr;
  const uint8_t *bits = data + bitsOffset;
  size_t bitsSize = size - bitsOffset;
  bool alpha = h.bitCount == 32;
  if (!(alpha ? gdi::DecodeDibWithAlpha(h, bits, bitsSize, &out->argb)
              : gdi::DecodeDib(h, bits, bitsSize, &out->argb)))
    return false;
  out->width = h.width;
  out->height = h.height;
  // A 32-bit image whose alpha is all zero relies on its mask alone.
  bool anyAlpha = false;
  if (alpha)
    for (uint32_t p : out->argb)
      anyAlpha = anyAlpha || (p >> 24) != 0;
  size_t colorBytes = h.stride * (size_t)h.height;
  const uint8_t *mask = colorBytes <= bitsSize ? bits + colorBytes : nullptr;
  size_t maskSize = mask ? bitsSize - colorBytes : 0;
  ApplyAndMask(mask, maskSize, out, anyAlpha);
  return true;
}

struct IconRecord {
  IconImage image;
};

} // namespace

bool DecodeIconImage(const uint8_t *data, size_t size, IconImage *out) {
  *out = IconImage{};
  if (!data || size == 0)
    return false;
  if (IsPng(data, size))
    return DecodePng(data, size, out);
  return DecodeBitmapIcon(data, size, out);
}

int ChooseIconEntry(const std::vector<IconEntry> &entries) {
  int best = -1, bestDistance = 0, bestBits = 0;
  for (int i = 0; i < (int)entries.size(); ++i) {
    const IconEntry &e = entries[i];
    int distance = std::abs(e.width - SystemIconSize) + std::abs(e.height - SystemIconSize);
    if (best < 0 || distance < bestDistance ||
        (distance == bestDistance && e.bitCount > bestBits)) {
      best = i;
      bestDistance = distance;
      bestBits = e.bitCount;
    }
  }
  return best;
}

bool ReadIconDirectory(const uint8_t *data, size_t size, bool groupResource,
                       std::vector<IconEntry> *entries) {
  entries->clear();
  if (!data || size < 6 || Read16(data) != 0 || Read16(data + 2) != 1)
    return false;
  int count = Read16(data + 4);
  size_t entrySize = groupResource ? 14 : 16;
  if (count == 0 || 6 + entrySize * count > size)
    return false;
  for (int i = 0; i < count; ++i) {
    const uint8_t *e = data + 6 + entrySize * i;
    IconEntry entry;
    entry.width = e[0] ? e[0] : 256;
    entry.height = e[1] ? e[1] : 256;
    entry.bitCount = Read16(e + 6);
    if (entry.bitCount == 0 && e[2])
      entry.bitCount = e[2] <= 2 ? 1 : e[2] <= 16 ? 4 : 8;
    entry.size = Read32(e + 8);
    if (groupResource)
      entry.resourceId = Read16(e + 12);
    else
      entry.offset = Read32(e + 12);
    entries->push_back(entry);
  }
  return true;
}

bool ReadIconFile(const uint8_t *data, size_t size, IconImage *out) {
  std::vector<IconEntry> entries;
  if (!ReadIconDirectory(data, size, false, &entries))
    return false;
  // Drop entries whose image lies outside the file before choosing.
  std::vector<IconEntry> usable;
  for (const IconEntry &e : entries)
    if (e.offset < size && e.size <= size - e.offset && e.size > 0)
      usable.push_back(e);
  int chosen = ChooseIconEntry(usable);
  if (chosen < 0)
    return false;
  const IconEntry &e = usable[chosen];
  return DecodeIconImage(data + e.offset, e.size, out);
}

HICON CreateIconHandle(IconImage image) {
  auto *record = new IconRecord{std::move(image)};
  HICON handle = kernel::AllocHandle(kernel::HandleKind::Icon, record);
  if (!handle)
    delete record;
  return handle;
}

const IconImage *GetIconImage(HICON icon) {
  auto *record = kernel::Lookup<IconRecord>(icon, kernel::HandleKind::Icon);
  return record ? &record->image : nullptr;
}

void ResetIcons() {
  kernel::ForEachHandle(kernel::HandleKind::Icon, [](uint16_t h, void *object) {
    delete static_cast<IconRecord *>(object);
    kernel::FreeHandle(h);
  });
}

} // namespace user

using namespace user;

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
  if (instance == 0)
    return 0; // the system's own icons are not drawn by this program
  const kernel::Resource *r = kernel::FindResource("ICON", name);
  IconImage image;
  if (!r || !ReadIconFile(r->data, r->size, &image))
    return 0;
  return CreateIconHandle(std::move(image));
}

namespace {

// The image's pixel that covers (x, y) of the 32 x 32 cell: the average of
// the source pixels under it when shrinking, the nearest one otherwise.
uint32_t SampleIcon(const IconImage &image, int x, int y) {
  int x0 = x * image.width / SystemIconSize, x1 = (x + 1) * image.width / SystemIconSize;
  int y0 = y * image.height / SystemIconSize, y1 = (y + 1) * image.height / SystemIconSize;
  x1 = std::max(x1, x0 + 1);
  y1 = std::max(y1, y0 + 1);
  uint32_t a = 0, r = 0, g = 0, b = 0, n = 0;
  for (int sy = y0; sy < y1; ++sy)
    for (int sx = x0; sx < x1; ++sx) {
      uint32_t p = image.argb[(size_t)sy * image.width + sx];
      uint32_t pa = p >> 24;
      a += pa;
      r += (p >> 16 & 0xFF) * pa;
      g += (p >> 8 & 0xFF) * pa;
      b += (p & 0xFF) * pa;
      ++n;
    }
  if (a == 0)
    return 0;
  return (a / n) << 24 | (r / a) << 16 | (g / a) << 8 | (b / a);
}

} // namespace

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  const IconImage *image = GetIconImage(icon);
  if (!image || image->width <= 0 || image->height <= 0 || !gdi::GetDC(dc))
    return FALSE;
  for (int iy = 0; iy < SystemIconSize; ++iy)
    for (int ix = 0; ix < SystemIconSize; ++ix) {
      uint32_t p = SampleIcon(*image, ix, iy);
      uint32_t alpha = p >> 24;
      if (alpha == 0)
        continue;
      uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      if (alpha < 255) {
        COLORREF under = GetPixel(dc, x + ix, y + iy);
        if (under == (COLORREF)-1)
          continue;
        r = (r * alpha + GetRValue(under) * (255 - alpha)) / 255;
        g = (g * alpha + GetGValue(under) * (255 - alpha)) / 255;
        b = (b * alpha + GetBValue(under) * (255 - alpha)) / 255;
      }
      SetPixel(dc, x + ix, y + iy, RGB(r, g, b));
    }
  return TRUE;
}

BOOL DestroyIcon(HICON icon) {
  auto *record = kernel::Lookup<IconRecord>(icon, kernel::HandleKind::Icon);
  if (!record)
    return FALSE;
  delete record;
  kernel::FreeHandle(icon);
  return TRUE;
}
