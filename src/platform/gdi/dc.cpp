// Device contexts: window DCs that USER hands out for GetDC and BeginPaint,
// memory DCs that draw into a bitmap, where each draws right now, their text
// colours and modes, and what the device can do.
#include "gdi/internal.h"
#include "kernel/handles.h"

#include <algorithm>
#include <vector>

namespace gdi {

namespace {

// Keeps one DC record behind each handle and works out where a handle's pixels go. NewDC allocates
// record and handle together and FreeDC takes both down; calls given a handle look the record up
// through GetDC and stop early when there is none. ResolveTarget turns the record into a surface,
// origin and clip at the moment of drawing, and for window DCs it needs the resolver set
// beforehand. SaveDC and RestoreDC stack the clip rectangle, colours and modes.
constexpr COLORREF InvalidColor = 0xFFFFFFFF;
// The screen the program is told about; windows are not limited to it.
constexpr int ScreenWidth = 1024, ScreenHeight = 768;
constexpr int LogPixelsXIndex = 88, LogPixelsYIndex = 90; // LOGPIXELSX, LOGPIXELSY
constexpr int RasterCapsOfDisplay = 0x0001 /* RC_BITBLT */ | 0x0008 /* RC_BITMAP64 */ |
                                    0x0080 /* RC_DI_BITMAP */ | 0x0200 /* RC_DIBTODEV */;

// A memory DC starts out holding DefaultBitmap; a window DC holds no bitmap, since its surface
// comes from the resolver. Returns 0 when no handle could be allocated, and the record is then
// deleted here because nothing else refers to it.
HDC NewDC(HWND window, bool memory) {
  DC *d = new DC;
  d->window = window;
  d->memory = memory;
  d->bitmap = memory ? DefaultBitmap : 0;
  d->brush = StockBase + WHITE_BRUSH;
  d->pen = StockBase + BLACK_PEN;
  d->palette = StockBase + DEFAULT_PALETTE;
  HDC handle = kernel::AllocHandle(kernel::HandleKind::DC, d);
  if (!handle)
    delete d;
  return handle;
}

void FreeDC(HDC dc) {
  DC *d = GetDC(dc);
  if (!d)
    return;
  // NewDC puts DefaultBitmap into a DC without marking it as selected, so the owner is compared
  // first: only a bitmap that names this DC is released.
  if (Bitmap *b = GetBitmap(d->bitmap); b && b->selectedInto == dc)
    b->selectedInto = 0;
  // The handle goes before the record, so that no lookup can reach deleted memory.
  kernel::FreeHandle(dc);
  delete d;
}

// While this is null, ResolveTarget fails for window DCs.
WindowTargetResolver WindowTarget = nullptr;

} // namespace

void SetWindowTargetResolver(WindowTargetResolver resolver) {
  WindowTarget = resolver;
}

DC *GetDC(HDC dc) {
  return kernel::Lookup<DC>(dc, kernel::HandleKind::DC);
}

HDC CreateWindowDC(HWND window) {
  return NewDC(window, false);
}

void FreeWindowDC(HDC dc) {
  if (DC *d = GetDC(dc); d && !d->memory)
    FreeDC(dc);
}

// The resulting clip is in surface pixels and may be empty even when this returns true. On false
// the target may be reset or half filled, so its contents must not be used.
bool ResolveTarget(HDC dc, DrawTarget *target) {
  DC *d = GetDC(dc);
  if (!d || !target)
    return false;
  *target = DrawTarget{};
  if (d->memory) {
    // The bitmap is looked up by handle on each call; if it no longer exists, the answer is false
    // rather than a dangling surface.
    Bitmap *b = GetBitmap(d->bitmap);
    if (!b)
      return false;
    target->surface = &b->surface;
    target->clip.Set({0, 0, b->surface.width, b->surface.height});
  } else {
    if (!WindowTarget || !WindowTarget(d->window, target) || !target->surface)
      return false;
    // Whatever USER says, nothing is drawn outside the surface's pixels.
    target->clip.IntersectWith({0, 0, target->surface->width, target->surface->height});
  }
  // Both limits are relative to the DC's origin and are moved into surface coordinates first. With
  // origin (10, 20), a clipRect of {0, 0, 50, 40} limits drawing to {10, 20, 60, 60}.
  for (const Rect *limit :
       {d->hasPaintClip ? &d->paintClip : nullptr, d->hasClipRect ? &d->clipRect : nullptr})
    if (limit)
      target->clip.IntersectWith({limit->left + target->originX, limit->top + target->originY,
                                  limit->right + target->originX, limit->bottom + target->originY});
  return true;
}

void FreeAllDCs() {
  for (uint16_t h : kernel::HandlesOf(kernel::HandleKind::DC))
    FreeDC(h);
}

bool IsSelectedInAnyDC(HGDIOBJ object) {
  for (uint16_t h : kernel::HandlesOf(kernel::HandleKind::DC)) {
    const DC *d = GetDC(h);
    if (d->brush == object || d->pen == object || d->font == object || d->bitmap == object ||
        d->palette == object)
      return true;
  }
  return false;
}

} // namespace gdi

using namespace gdi;

// dc is only checked, nothing is copied from it: 0 is accepted, an unknown handle is not.
HDC CreateCompatibleDC(HDC dc) {
  if (dc && !gdi::GetDC(dc))
    return 0;
  return NewDC(0, true);
}

BOOL DeleteDC(HDC dc) {
  DC *d = gdi::GetDC(dc);
  if (!d || !d->memory)
    return FALSE; // window DCs go back through ReleaseDC or EndPaint
  FreeDC(dc);
  return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  DC *d = gdi::GetDC(dc);
  if (!d)
    return InvalidColor;
  COLORREF previous = d->textColor;
  d->textColor = color;
  return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  DC *d = gdi::GetDC(dc);
  if (!d)
    return InvalidColor;
  COLORREF previous = d->bkColor;
  d->bkColor = color;
  return previous;
}

int SetBkMode(HDC dc, int mode) {
  DC *d = gdi::GetDC(dc);
  if (!d || (mode != TRANSPARENT && mode != OPAQUE))
    return 0;
  int previous = d->bkMode;
  d->bkMode = mode;
  return previous;
}

int SetStretchBltMode(HDC dc, int mode) {
  DC *d = gdi::GetDC(dc);
  if (!d || mode < BLACKONWHITE || mode > HALFTONE)
    return 0;
  int previous = d->stretchMode;
  d->stretchMode = mode;
  return previous;
}

int GetStretchBltMode(HDC dc) {
  DC *d = gdi::GetDC(dc);
  return d ? d->stretchMode : 0;
}

int SaveDC(HDC dc) {
  DC *d = gdi::GetDC(dc);
  if (!d)
    return 0;
  // The level returned is the new stack depth, so the first save gives 1 and 0 is free to mean
  // failure.
  d->saved.push_back(
      {d->clipRect, d->hasClipRect, d->stretchMode, d->textColor, d->bkColor, d->bkMode});
  return (int)d->saved.size();
}

// saved: the number SaveDC returned, or -1 for the latest; the states
// saved after it go with it.
BOOL RestoreDC(HDC dc, int saved) {
  DC *d = gdi::GetDC(dc);
  if (!d || d->saved.empty())
    return FALSE;
  size_t count = d->saved.size();
  // Levels count from 1, the vector from 0: with three states saved, level 2 takes index 1 and
  // leaves one state. The cast wraps for 0 and negative levels, so the next test refuses those by
  // their signed value.
  size_t index = saved == -1 ? count - 1 : (size_t)saved - 1;
  if (saved == 0 || (saved < -1) || index >= count)
    return FALSE;
  const DC::Saved &state = d->saved[index];
  d->clipRect = state.clipRect;
  d->hasClipRect = state.hasClipRect;
  d->stretchMode = state.stretchMode;
  d->textColor = state.textColor;
  d->bkColor = state.bkColor;
  d->bkMode = state.bkMode;
  // state refers into this vector, so shrinking it has to wait until the fields are copied.
  d->saved.resize(index);
  return TRUE;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  DC *d = gdi::GetDC(dc);
  if (!d)
    return 0;
  // Reversed edges collapse instead of giving a negative size: left 30 and right 10 become 30 and
  // 30.
  Rect limit{left, top, std::max(left, right), std::max(top, bottom)};
  d->clipRect = d->hasClipRect ? display::Intersect(d->clipRect, limit) : limit;
  // Set for an empty result too, so that an empty clip shuts out all drawing instead of counting
  // as no limit.
  d->hasClipRect = true;
  return d->clipRect.Empty() ? NULLREGION : SIMPLEREGION;
}

int GetDeviceCaps(HDC dc, int index) {
  if (!gdi::GetDC(dc))
    return 0;
  // Only an 8-bit screen reports a palette; at other depths NUMCOLORS is -1, the palette sizes are
  // 0 and RC_PALETTE is absent.
  bool indexed = ScreenDepth() == 8;
  switch (index) {
  case HORZRES:
    return ScreenWidth;
  case VERTRES:
    return ScreenHeight;
  case BITSPIXEL:
    return ScreenDepth();
  case PLANES:
    return 1;
  case NUMCOLORS:
    return indexed ? StaticColorCount : -1;
  case RASTERCAPS:
    return RasterCapsOfDisplay | (indexed ? RC_PALETTE : 0);
  case SIZEPALETTE:
    return indexed ? 256 : 0;
  case NUMRESERVED:
    return indexed ? StaticColorCount : 0;
  case LogPixelsXIndex:
  case LogPixelsYIndex:
    return 96;
  default:
    return 0;
  }
}
