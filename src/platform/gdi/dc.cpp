// Device contexts: window DCs that USER hands out for GetDC and BeginPaint,
// memory DCs that draw into a bitmap, where each draws right now, their text
// colours and modes, and what the device can do.
#include "gdi/internal.h"
#include "kernel/handles.h"

#include <vector>

namespace gdi {

namespace {

constexpr COLORREF InvalidColor = 0xFFFFFFFF;
// The screen the program is told about; windows are not limited to it.
constexpr int ScreenWidth = 1024, ScreenHeight = 768;
constexpr int LogPixelsXIndex = 88, LogPixelsYIndex = 90; // LOGPIXELSX, LOGPIXELSY
constexpr int RasterCapsOfDisplay = 0x0001 /* RC_BITBLT */ | 0x0008 /* RC_BITMAP64 */ |
                                    0x0080 /* RC_DI_BITMAP */ | 0x0200 /* RC_DIBTODEV */;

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
  if (Bitmap *b = GetBitmap(d->bitmap); b && b->selectedInto == dc)
    b->selectedInto = 0;
  kernel::FreeHandle(dc);
  delete d;
}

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

bool ResolveTarget(HDC dc, DrawTarget *target) {
  DC *d = GetDC(dc);
  if (!d || !target)
    return false;
  *target = DrawTarget{};
  if (d->memory) {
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
  if (d->hasPaintClip) {
    const Rect &p = d->paintClip;
    target->clip.IntersectWith({p.left + target->originX, p.top + target->originY,
                                p.right + target->originX, p.bottom + target->originY});
  }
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

int GetDeviceCaps(HDC dc, int index) {
  if (!gdi::GetDC(dc))
    return 0;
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
