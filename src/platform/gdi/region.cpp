// Regions as lists of disjoint rectangles: what a DC may touch. They stay
// short (a window's client area less a few children), so plain lists serve.
#include "gdi/gdi.h"

#include <algorithm>

namespace gdi {

namespace {

bool Overlap(const Rect &a, const Rect &b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

Rect Clamp(const Rect &a, const Rect &b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// The parts of a outside cut: bands above and below it, then the pieces left
// and right of it in the rows they share. The pieces never overlap.
void AppendDifference(const Rect &a, const Rect &cut, std::vector<Rect> &out) {
  if (cut.top > a.top)
    out.push_back({a.left, a.top, a.right, cut.top});
  if (cut.bottom < a.bottom)
    out.push_back({a.left, cut.bottom, a.right, a.bottom});
  int top = std::max(a.top, cut.top), bottom = std::min(a.bottom, cut.bottom);
  if (cut.left > a.left)
    out.push_back({a.left, top, cut.left, bottom});
  if (cut.right < a.right)
    out.push_back({cut.right, top, a.right, bottom});
}

} // namespace

void Region::Set(const Rect &r) {
  rects.clear();
  if (!r.Empty())
    rects.push_back(r);
}

void Region::IntersectWith(const Rect &r) {
  std::vector<Rect> kept;
  for (const Rect &a : rects) {
    Rect c = Clamp(a, r);
    if (!c.Empty())
      kept.push_back(c);
  }
  rects.swap(kept);
}

void Region::Subtract(const Rect &r) {
  if (r.Empty())
    return;
  std::vector<Rect> kept;
  for (const Rect &a : rects) {
    if (Overlap(a, r))
      AppendDifference(a, r, kept);
    else
      kept.push_back(a);
  }
  rects.swap(kept);
}

} // namespace gdi
