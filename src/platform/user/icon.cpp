// Icon objects, the decoding of stored icon images, and DrawIcon.
#include "user/icon.h"

#include "gdi/dib.h"
#include "gdi/gdi.h"
#include "kernel/handles.h"
#include "kernel/kernel.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <png.h>

namespace user {

namespace {

// Larger images than this are refused: no icon format holds more.
constexpr int MaxIconSide = 1024;
// Deflate expands its input at most this many times: a PNG's pixels cannot
// outgrow its bytes by more, which bounds what an image may claim.
constexpr uint64_t MaxDeflateRatio = 1032;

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

// Each row is appended as libpng delivers it, so a stream that claims a large
// picture and then ends costs no more memory than the rows it held. An
// interlaced picture needs all its rows from the first pass on, so it may
// not decode to more than its bytes could inflate to; only a large picture
// of very few colours comes near that, and no icon of that kind is stored
// interlaced.
bool ReadPngRows(png_structp png, png_infop info, size_t dataSize, IconImage *out) {
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  if (interlaced && (uint64_t)w * h * 4 > MaxDeflateRatio * dataSize)
    return false;
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != (size_t)w * 4)
    return false;
  out->width = (int)w;
  out->height = (int)h;
  if (interlaced)
    out->argb.assign((size_t)w * h, 0);
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < h; ++y) {
      if (!interlaced)
        out->argb.resize((size_t)(y + 1) * w);
      png_read_row(png, reinterpret_cast<png_bytep>(out->argb.data() + (size_t)y * w), nullptr);
    }
  return true;
}

// libpng reports errors by longjmp back here: the frames it skips are the
// library's own, and nothing in this one has a destructor.
bool DecodePngImage(png_structp png, png_infop info, PngSource *src, IconImage *out) {
  if (setjmp(png_jmpbuf(png)))
    return false;
  png_set_read_fn(png, src, ReadPngBytes);
  png_set_user_limits(png, MaxIconSide, MaxIconSide);
  // No chunk can hold more than the whole image's bytes.
  png_set_chunk_malloc_max(png, src->size);
  png_read_info(png, info);
  return ReadPngRows(png, info, src->size, out);
}

bool DecodePng(const uint8_t *data, size_t size, IconImage *out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  PngSource src{data, size, 0};
  bool ok = info && DecodePngImage(png, info, &src, out);
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (!ok)
    *out = IconImage{};
  return ok;
}

// The AND mask: 1-bit rows, bottom-up, each a multiple of 4 bytes; a set bit
// is a transparent pixel. Rows the data does not reach stay opaque.
void ApplyAndMask(const uint8_t *mask, size_t available, IconImage *image) {
  size_t stride = ((size_t)image->width + 31) / 32 * 4;
  for (int y = 0; y < image->height; ++y) {
    size_t rowStart = stride * (size_t)(image->height - 1 - y);
    for (int x = 0; x < image->width; ++x) {
      uint32_t &p = image->argb[(size_t)y * image->width + x];
      size_t at = rowStart + (size_t)x / 8;
      bool transparent = at < available && (mask[at] >> (7 - x % 8) & 1);
      p = (p & 0x00FFFFFF) | (transparent ? 0u : 0xFF000000u);
    }
  }
}

// The icon rules in one place: the stored height counts the colour bitmap
// and the 1-bit AND mask that follows it, so the header is read with half
// of it. A 32-bit image with alpha of its own is drawn by its alpha and its
// mask is ignored, as the system does since alpha icons exist; one whose
// alpha is all zero relies on the mask alone.
bool DecodeBitmapIcon(const uint8_t *data, size_t size, IconImage *out) {
  ByteCursor c{data, size};
  bool core = c.U32(0) == 12; // BITMAPCOREHEADER: 16-bit sides
  int32_t storedHeight = core ? (int32_t)(int16_t)c.U16(6) : (int32_t)c.U32(8);
  if (c.ranOut || storedHeight < 2)
    return false;
  std::vector<uint8_t> header(data, data + std::min<size_t>(size, gdi::MaxDibInfoSize));
  int32_t height = storedHeight / 2;
  if (core)
    header[6] = (uint8_t)height, header[7] = (uint8_t)(height >> 8);
  else
    memcpy(header.data() + 8, &height, 4);
  gdi::DibHeader h;
  if (!gdi::ParseDibHeader(header.data(), header.size(), &h) || h.Rle() || h.width > MaxIconSide ||
      h.height > MaxIconSide)
    return false;
  // Colour-table pointers must point into our own data, not the copy.
  h.colorTable = h.colorTable ? data + (h.colorTable - header.data()) : nullptr;
  size_t bitsOffset = h.packedBitsOffset;
  size_t colorBytes = h.stride * (size_t)h.height;
  // The colour bits must all be there before their picture is allocated.
  if (bitsOffset > size || colorBytes > size - bitsOffset)
    return false;
  const uint8_t *bits = data + bitsOffset;
  size_t bitsSize = size - bitsOffset;
  bool alpha = h.bitCount == 32;
  if (!(alpha ? gdi::DecodeDibWithAlpha(h, bits, bitsSize, &out->argb)
              : gdi::DecodeDib(h, bits, bitsSize, &out->argb)))
    return false;
  out->width = h.width;
  out->height = h.height;
  bool ownAlpha = alpha && std::any_of(out->argb.begin(), out->argb.end(),
                                       [](uint32_t p) { return (p >> 24) != 0; });
  if (!ownAlpha)
    ApplyAndMask(bits + colorBytes, bitsSize - colorBytes, out);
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
  ByteCursor c{data, size};
  uint32_t reserved = c.U16(0), type = c.U16(2), count = c.U16(4);
  size_t entrySize = groupResource ? 14 : 16;
  // The count is believed only as far as the data holds its entries.
  if (c.ranOut || reserved != 0 || type != 1 || count == 0 || !c.Has(6, entrySize * count))
    return false;
  for (uint32_t i = 0; i < count; ++i) {
    size_t e = 6 + entrySize * i;
    IconEntry entry;
    uint32_t width = c.U8(e), height = c.U8(e + 1), colors = c.U8(e + 2);
    entry.width = width ? (int)width : 256;
    entry.height = height ? (int)height : 256;
    entry.bitCount = (int)c.U16(e + 6);
    if (entry.bitCount == 0 && colors)
      entry.bitCount = colors <= 2 ? 1 : colors <= 16 ? 4 : 8;
    entry.size = c.U32(e + 8);
    if (groupResource)
      entry.resourceId = (int)c.U16(e + 12);
    else
      entry.offset = c.U32(e + 12);
    entries->push_back(entry);
  }
  return !c.ranOut;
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

namespace {

const IconImage *GetIconImage(HICON icon) {
  auto *record = kernel::Lookup<IconRecord>(icon, kernel::HandleKind::Icon);
  return record ? &record->image : nullptr;
}

} // namespace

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

// What a pixel of the icon becomes over the pixel under it.
COLORREF Blend(uint32_t icon, COLORREF under) {
  uint32_t alpha = icon >> 24;
  uint32_t r = icon >> 16 & 0xFF, g = icon >> 8 & 0xFF, b = icon & 0xFF;
  if (alpha < 255) {
    r = (r * alpha + GetRValue(under) * (255 - alpha)) / 255;
    g = (g * alpha + GetGValue(under) * (255 - alpha)) / 255;
    b = (b * alpha + GetBValue(under) * (255 - alpha)) / 255;
  }
  return RGB(r, g, b);
}

} // namespace

// Straight into the DC's surface, one visible rectangle at a time: a
// per-pixel SetPixel would resolve the DC and its clip 1024 times an icon.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  const IconImage *image = GetIconImage(icon);
  gdi::DrawTarget target;
  if (!image || image->width <= 0 || image->height <= 0 ||
      image->argb.size() != (size_t)image->width * image->height ||
      !gdi::ResolveTarget(dc, &target))
    return FALSE;
  display::Surface &surface = *target.surface;
  const gdi::PixelOps &ops = gdi::OpsFor(surface.depth);
  display::Rect cell{x + target.originX, y + target.originY, x + target.originX + SystemIconSize,
                     y + target.originY + SystemIconSize};
  cell = display::Intersect(cell, {0, 0, surface.width, surface.height});
  for (const display::Rect &clip : target.clip.rects) {
    display::Rect r = display::Intersect(clip, cell);
    for (int sy = r.top; sy < r.bottom; ++sy) {
      uint8_t *row = surface.Row(sy);
      for (int sx = r.left; sx < r.right; ++sx) {
        uint32_t p = SampleIcon(*image, sx - x - target.originX, sy - y - target.originY);
        if (p >> 24 == 0)
          continue;
        COLORREF under = p >> 24 < 255 ? gdi::ColorOfPixel(surface.depth, ops.get(row, sx)) : 0;
        ops.put(row, sx, gdi::PixelOf(dc, Blend(p, under)));
      }
    }
  }
  ++surface.writes;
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
