// Device bitmaps: loaded from the program's BITMAP resources, made compatible
// with the display, and copied between DCs by BitBlt. Every bitmap holds
// pixels of the display depth, so a copy is a memcpy per row.
#include "gdi/dib.h"
#include "gdi/internal.h"
#include "kernel/handles.h"
#include "kernel/kernel.h"

#include <algorithm>
#include <cstring>

namespace gdi {

namespace {

constexpr int MaxBitmapSide = 32767;
constexpr int64_t MaxBitmapPixels = 64 * 1024 * 1024;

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
  DibHeader h;
  const uint8_t *bits = nullptr;
  size_t bitsSize = 0;
  if (!ParseBmpFile(data, size, &h, &bits, &bitsSize) || h.paletteIndices)
    return false;
  out->width = h.width;
  out->height = h.height;
  // A resource whose bits stop short is refused rather than shown in part.
  return DecodeDib(h, bits, bitsSize, &out->pixels);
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
