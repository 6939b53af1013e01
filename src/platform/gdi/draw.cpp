// Filled rectangles, outlines, lines and single pixels. Every call works in
// DC coordinates, adds the DC's origin and keeps to its clip; fills go row by
// row through the depth's fillSpan.
#include "gdi/internal.h"

#include <algorithm>
#include <cstdlib>

namespace gdi {

namespace {

// Shapes are broken down into rectangles for FillSurfaceRect, which moves them by the DC's origin,
// cuts them to the surface and to each clip rectangle, and fills row by row. Single pixels take
// their own path through Visible and the depth's put and get. Colours are turned into pixel values
// for the DC before anything is written. Writing calls raise the surface's writes counter, and
// LineTo starts from the position that MoveTo or an earlier LineTo left in the DC.
constexpr COLORREF InvalidColor = 0xFFFFFFFF;

// Rectangles that do not meet give a reversed or empty result, so callers test Empty before using
// it.
Rect Clamp(const Rect &a, const Rect &b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

Rect SurfaceBounds(const display::Surface &s) {
  return {0, 0, s.width, s.height};
}

bool Contains(const Rect &r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Whether a surface point lies on the surface and inside the clip.
bool Visible(const DrawTarget &target, int x, int y) {
  // The surface is tested apart from the clip, since the row access that follows relies on the
  // point being on it.
  if (!Contains(SurfaceBounds(*target.surface), x, y))
    return false;
  for (const Rect &c : target.clip.rects)
    if (Contains(c, x, y))
      return true;
  return false;
}

struct PenStroke {
  DrawTarget target;
  uint32_t pixel = 0;
  int width = 1;
};

// A pen wider than one pixel covers a square centred on each point.
void Stamp(PenStroke &s, int x, int y) {
  // Width 3 at x = 10 covers 9 to 11, width 4 covers 8 to 11: an even pen reaches one pixel
  // further left and up.
  int half = s.width / 2;
  FillSurfaceRect(s.target, {x - half, y - half, x - half + s.width, y - half + s.width}, s.pixel);
}

// All points from (x0, y0) towards (x1, y1), the last one excluded.
void StrokeLine(PenStroke &s, int x0, int y0, int x1, int y1) {
  // Straight thin lines become one rectangle. From 2 to 6 it covers 2 to 5; from 6 to 2 it covers
  // 3 to 6, leaving out the end point both ways. A line of no length gives an empty rectangle and
  // draws nothing.
  if (y0 == y1 && s.width == 1) {
    int left = x0 < x1 ? x0 : x1 + 1, right = x0 < x1 ? x1 : x0 + 1;
    FillSurfaceRect(s.target, {left, y0, right, y0 + 1}, s.pixel);
    return;
  }
  if (x0 == x1 && s.width == 1) {
    int top = y0 < y1 ? y0 : y1 + 1, bottom = y0 < y1 ? y1 : y0 + 1;
    FillSurfaceRect(s.target, {x0, top, x0 + 1, bottom}, s.pixel);
    return;
  }
  // Bresenham's method with dy kept negative. From (0, 0) to (3, 1) the error starts at 2 and the
  // points are (0, 0), (1, 0) and (2, 1).
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  while (x0 != x1 || y0 != y1) {
    Stamp(s, x0, y0);
    // Both tests use the error from before the step, so one pass may move in x and y together.
    int twice = 2 * error;
    if (twice >= dy)
      error += dy, x0 += stepX;
    if (twice <= dx)
      error += dx, y0 += stepY;
  }
}

bool FillWithBrush(HDC dc, DrawTarget &target, const Rect &r, const Brush &brush) {
  // A null brush counts as success with nothing drawn.
  if (brush.null)
    return true;
  FillSurfaceRect(target, r, PixelOf(dc, BrushColor(brush)));
  return true;
}

} // namespace

void FillSurfaceRect(DrawTarget &target, const Rect &r, uint32_t pixel) {
  display::Surface *surface = target.surface;
  if (!surface || r.Empty())
    return;
  Rect onSurface{r.left + target.originX, r.top + target.originY, r.right + target.originX,
                 r.bottom + target.originY};
  onSurface = Clamp(onSurface, SurfaceBounds(*surface));
  const PixelOps &ops = OpsFor(surface->depth);
  bool wrote = false;
  // Clip rectangles are filled one after another; the counter rises once per call, and only if
  // some part was visible.
  for (const Rect &c : target.clip.rects) {
    Rect a = Clamp(onSurface, c);
    if (a.Empty())
      continue;
    for (int y = a.top; y < a.bottom; ++y)
      ops.fillSpan(surface->Row(y), a.left, a.right, pixel);
    wrote = true;
  }
  if (wrote)
    ++surface->writes;
}

void FillRectColor(HDC dc, const RECT &r, COLORREF color) {
  DrawTarget target;
  if (ResolveTarget(dc, &target))
    FillSurfaceRect(target, {r.left, r.top, r.right, r.bottom}, PixelOf(dc, color));
}

} // namespace gdi

using namespace gdi;

int FillRect(HDC dc, const RECT *rect, HBRUSH brush) {
  Brush *b = GetBrush(brush);
  DrawTarget target;
  if (!rect || !b || !ResolveTarget(dc, &target))
    return 0;
  return FillWithBrush(dc, target, {rect->left, rect->top, rect->right, rect->bottom}, *b);
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  DC *d = gdi::GetDC(dc);
  DrawTarget target;
  if (!d || !ResolveTarget(dc, &target))
    return FALSE;
  // Reversed corners are put in order first, because an empty or reversed rectangle would not be
  // filled.
  if (left > right)
    std::swap(left, right);
  if (top > bottom)
    std::swap(top, bottom);
  Brush *brush = GetBrush(d->brush);
  Pen *pen = GetPen(d->pen);
  if (!pen || pen->null) {
    // Without an outline the figure ends one pixel short on the right and at
    // the bottom, as the period's GDI drew it.
    if (brush)
      FillWithBrush(dc, target, {left, top, right - 1, bottom - 1}, *brush);
    return TRUE;
  }
  // The outline lies inside the rectangle, so the figure keeps its size.
  int w = std::min({pen->width, (right - left + 1) / 2, (bottom - top + 1) / 2});
  // The brush fills only inside the outline. With a pen of 4 in a 10 by 6 rectangle, w is cut to
  // 3, the top and bottom bars meet, and no inside is left.
  if (brush)
    FillWithBrush(dc, target, {left + w, top + w, right - w, bottom - w}, *brush);
  uint32_t pixel = PixelOf(dc, pen->color);
  FillSurfaceRect(target, {left, top, right, top + w}, pixel);
  FillSurfaceRect(target, {left, bottom - w, right, bottom}, pixel);
  // The sides run between the top and bottom bars, which already cover the corners.
  FillSurfaceRect(target, {left, top + w, left + w, bottom - w}, pixel);
  FillSurfaceRect(target, {right - w, top + w, right, bottom - w}, pixel);
  return TRUE;
}

BOOL MoveTo(HDC dc, int x, int y) {
  DC *d = gdi::GetDC(dc);
  if (!d)
    return FALSE;
  d->penX = x;
  d->penY = y;
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  DC *d = gdi::GetDC(dc);
  if (!d)
    return FALSE;
  int x0 = d->penX, y0 = d->penY;
  // The position moves before anything can stop the drawing, so the next line starts in the right
  // place even after a null pen or a DC without a target.
  d->penX = x;
  d->penY = y;
  Pen *pen = GetPen(d->pen);
  PenStroke stroke;
  if (!pen || pen->null || !ResolveTarget(dc, &stroke.target))
    return pen != nullptr;
  stroke.pixel = PixelOf(dc, pen->color);
  stroke.width = pen->width;
  StrokeLine(stroke, x0, y0, x, y);
  return TRUE;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  DrawTarget target;
  if (!ResolveTarget(dc, &target))
    return InvalidColor;
  int sx = x + target.originX, sy = y + target.originY;
  if (!Visible(target, sx, sy))
    return InvalidColor;
  uint32_t pixel = PixelOf(dc, color);
  OpsFor(target.surface->depth).put(target.surface->Row(sy), sx, pixel);
  ++target.surface->writes;
  // Returns the colour the surface can actually hold, which may differ from the one asked for.
  return ColorOfPixel(target.surface->depth, pixel);
}

COLORREF GetPixel(HDC dc, int x, int y) {
  DrawTarget target;
  if (!ResolveTarget(dc, &target))
    return InvalidColor;
  int sx = x + target.originX, sy = y + target.originY;
  // A point that is clipped away cannot be read either, even if the surface has a pixel there.
  if (!Visible(target, sx, sy))
    return InvalidColor;
  const display::Surface &s = *target.surface;
  return ColorOfPixel(s.depth, OpsFor(s.depth).get(s.Row(sy), sx));
}
