// Device bitmaps: loaded from the program's BITMAP resources, made compatible
// with the display, and copied between DCs by BitBlt. Every bitmap holds
// pixels of the display depth, so a copy is a memcpy per row.
#include "gdi/internal.h"
#include "kernel/handles.h"
#include "kernel/kernel.h"

#include <algorithm>
#include <cstring>

namespace gdi {

namespace {

constexpr int MaxBitmapSide = 32767;
constexpr int64_t MaxBitmapPixels = 64 * 1024 * 1024;

// Reads little-endian fields of a BMP file; past the end it reads zeros and
// remembers that it ran out, which the caller checks.
struct Cursor {
  const uint8_t *data;
  size_t size, pos = 0;
  bool ranOut = false;

  Cursor(const uint8_t *d, size_t s) : data(d), size(s) {}
  uint8_t U8() {
    if (pos >= size) {
      ranOut = true;
      return 0;
    }
    return data[pos++];
  }
  uint16_t U16() { return (uint16_t)(U8() | U8() << 8); }
  uint32_t U32() { return (uint32_t)U16() | (uint32_t)U16() << 16; }
  void Seek(size_t p) {
    pos = std::min(p, size);
    ranOut = ranOut || p > size;
  }
};

struct BmpHeader {
  int width = 0, height = 0;
  bool topDown = false;
  int bitCount = 0;
  uint32_t compression = BI_RGB;
  size_t colorCount = 0;
  size_t colorEntrySize = 4;
  size_t colorTable = 0; // where the colour table starts
};

bool ReadInfoHeader(Cursor &c, BmpHeader *h) {
  size_t start = c.pos;
  uint32_t headerSize = c.U32();
  if (headerSize == 12) {
    h->width = c.U16();
    h->height = c.U16();
    c.U16(); // planes
    h->bitCount = c.U16();
    h->colorEntrySize = 3;
  } else if (headerSize >= 40) {
    h->width = (int32_t)c.U32();
    int32_t height = (int32_t)c.U32();
    h->topDown = height < 0;
    h->height = height < 0 ? (height == INT32_MIN ? 0 : -height) : height;
    c.U16(); // planes
    h->bitCount = c.U16();
    h->compression = c.U32();
    c.U32(); // image size
    c.U32(); // resolutions
    c.U32();
    h->colorCount = c.U32();
  } else {
    return false;
  }
  if (h->bitCount <= 8 && (h->colorCount == 0 || h->colorCount > (1u << h->bitCount)))
    h->colorCount = (size_t)1 << h->bitCount;
  if (h->bitCount > 8)
    h->colorCount = 0;
  h->colorTable = start + headerSize;
  return !c.ranOut;
}

bool IsSupported(const BmpHeader &h) {
  bool bits = h.bitCount == 1 || h.bitCount == 4 || h.bitCount == 8 || h.bitCount == 24;
  return bits && h.compression == BI_RGB && h.width > 0 && h.height > 0 &&
         h.width <= MaxBitmapSide && h.height <= MaxBitmapSide;
}

std::vector<uint32_t> ReadColorTable(Cursor &c, const BmpHeader &h) {
  std::vector<uint32_t> colors(256, 0); // indices beyond the table read as black
  c.Seek(h.colorTable);
  for (size_t i = 0; i < h.colorCount; ++i) {
    uint32_t b = c.U8(), g = c.U8(), r = c.U8();
    if (h.colorEntrySize == 4)
      c.U8();
    colors[i] = r << 16 | g << 8 | b;
  }
  return colors;
}

uint32_t PixelAt(const uint8_t *row, int x, int bitCount, const std::vector<uint32_t> &colors) {
  switch (bitCount) {
  case 1:
    return colors[row[x / 8] >> (7 - x % 8) & 1];
  case 4:
    return colors[row[x / 2] >> (x % 2 ? 0 : 4) & 15];
  case 8:
    return colors[row[x]];
  default:
    return (uint32_t)row[3 * x + 2] << 16 | (uint32_t)row[3 * x + 1] << 8 | row[3 * x];
  }
}

HBITMAP NewBitmap(int width, int height) {
  Bitmap *b = new Bitmap;
  b->surface.Allocate(width, height, ScreenDepth());
  HBITMAP handle = kernel::AllocHandle(kernel::HandleKind::Bitmap, b);
  if (!handle)
    delete b;
  return handle;
}

bool FitsBitmap(int width, int height) {
  return width > 0 && height > 0 && width <= MaxBitmapSide && height <= MaxBitmapSide &&
         (int64_t)width * height <= MaxBitmapPixels;
}

// The part of the destination that the clipped source covers, with the
// offset from destination to source points.
struct BlitPlan {
  Rect dest; // on the destination surface, before its clip
  int toSourceX = 0, toSourceY = 0;
};

BlitPlan PlanBlit(const DrawTarget &dst, int x, int y, int width, int height, const DrawTarget &src,
                  int srcX, int srcY) {
  Rect wanted{srcX + src.originX, srcY + src.originY, 0, 0};
  wanted.right = wanted.left + width;
  wanted.bottom = wanted.top + height;
  Rect from{std::max(wanted.left, 0), std::max(wanted.top, 0),
            std::min(wanted.right, src.surface->width),
            std::min(wanted.bottom, src.surface->height)};
  BlitPlan plan;
  int destLeft = x + dst.originX + (from.left - wanted.left);
  int destTop = y + dst.originY + (from.top - wanted.top);
  plan.dest = {destLeft, destTop, destLeft + from.Width(), destTop + from.Height()};
  plan.toSourceX = from.left - destLeft;
  plan.toSourceY = from.top - destTop;
  if (from.Empty())
    plan.dest = {};
  return plan;
}

} // namespace

bool DecodeBmpFile(const uint8_t *data, size_t size, DecodedBitmap *out) {
  Cursor c(data, size);
  if (c.U8() != 'B' || c.U8() != 'M')
    return false;
  c.U32(); // file size: the resource's own size is what counts
  c.U32(); // reserved
  uint32_t pixelOffset = c.U32();
  BmpHeader h;
  if (!ReadInfoHeader(c, &h) || !IsSupported(h))
    return false;
  std::vector<uint32_t> colors = ReadColorTable(c, h);
  if (c.ranOut)
    return false;
  size_t pixels = pixelOffset ? pixelOffset : c.pos;
  size_t rowBytes = ((size_t)h.width * h.bitCount + 31) / 32 * 4;
  // Every row must be there before anything is allocated for them.
  if (pixels > size || (size - pixels) / rowBytes < (size_t)h.height)
    return false;
  out->width = h.width;
  out->height = h.height;
  out->pixels.assign((size_t)h.width * h.height, 0);
  for (int y = 0; y < h.height; ++y) {
    const uint8_t *row = data + pixels + rowBytes * (size_t)y;
    int line = h.topDown ? y : h.height - 1 - y;
    uint32_t *to = &out->pixels[(size_t)line * h.width];
    for (int x = 0; x < h.width; ++x)
      to[x] = PixelAt(row, x, h.bitCount, colors);
  }
  return true;
}

} // namespace gdi

using namespace gdi;

HBITMAP LoadBitmap(HINSTANCE, LPCSTR name) {
  const kernel::Resource *resource = kernel::FindResource("BITMAP", name);
  DecodedBitmap decoded;
  if (!resource || !DecodeBmpFile(resource->data, resource->size, &decoded))
    return 0;
  HBITMAP handle = NewBitmap(decoded.width, decoded.height);
  Bitmap *b = GetBitmap(handle);
  if (!b)
    return 0;
  display::Surface &s = b->surface;
  const PixelOps &ops = OpsFor(s.depth);
  for (int y = 0; y < s.height; ++y) {
    const uint32_t *from = &decoded.pixels[(size_t)y * s.width];
    for (int x = 0; x < s.width; ++x)
      ops.put(s.Row(y), x,
              PixelOfRgb(s.depth, from[x] >> 16 & 0xFF, from[x] >> 8 & 0xFF, from[x] & 0xFF));
  }
  return handle;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  if ((dc && !gdi::GetDC(dc)) || !FitsBitmap(width, height))
    return 0;
  return NewBitmap(width, height);
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  DrawTarget dst, from;
  if (rop != SRCCOPY || !ResolveTarget(dest, &dst) || !ResolveTarget(src, &from))
    return FALSE;
  if (dst.surface->depth != from.surface->depth)
    return FALSE;
  if (width <= 0 || height <= 0)
    return TRUE;
  BlitPlan plan = PlanBlit(dst, x, y, width, height, from, srcX, srcY);
  if (plan.dest.Empty())
    return TRUE;
  int bpp = display::BytesPerPixel(dst.surface->depth);
  // Within one surface the source may lie under the destination: read it
  // from a copy so no row is overwritten before it is read.
  display::Surface copy;
  const display::Surface *source = from.surface;
  int copyX = 0, copyY = 0;
  if (from.surface == dst.surface) {
    Rect area{plan.dest.left + plan.toSourceX, plan.dest.top + plan.toSourceY,
              plan.dest.right + plan.toSourceX, plan.dest.bottom + plan.toSourceY};
    copy.Allocate(area.Width(), area.Height(), from.surface->depth);
    for (int row = 0; row < area.Height(); ++row)
      memcpy(copy.Row(row), from.surface->Row(area.top + row) + (size_t)area.left * bpp,
             (size_t)area.Width() * bpp);
    source = &copy;
    copyX = area.left;
    copyY = area.top;
  }
  display::Surface &target = *dst.surface;
  Rect destBounds{std::max(plan.dest.left, 0), std::max(plan.dest.top, 0),
                  std::min(plan.dest.right, target.width),
                  std::min(plan.dest.bottom, target.height)};
  bool wrote = false;
  for (const Rect &c : dst.clip.rects) {
    Rect a{std::max(destBounds.left, c.left), std::max(destBounds.top, c.top),
           std::min(destBounds.right, c.right), std::min(destBounds.bottom, c.bottom)};
    if (a.Empty())
      continue;
    for (int row = a.top; row < a.bottom; ++row) {
      int sx = a.left + plan.toSourceX - copyX, sy = row + plan.toSourceY - copyY;
      memcpy(target.Row(row) + (size_t)a.left * bpp, source->Row(sy) + (size_t)sx * bpp,
             (size_t)a.Width() * bpp);
    }
    wrote = true;
  }
  if (wrote)
    ++target.writes;
  return TRUE;
}
