// Drawing objects and their handles: stock objects at fixed values, brushes
// and pens made by the program, selection into DCs and deletion. An object
// that a DC still holds is not deleted, so no DC ever draws with a freed one.
#include "gdi/internal.h"
#include "kernel/handles.h"

#include <vector>

namespace gdi {

namespace {

using kernel::HandleKind;

constexpr int PenStyleNull = 5; // PS_NULL

Brush StockBrushes[NULL_BRUSH + 1] = {
    {RGB(255, 255, 255)}, {RGB(192, 192, 192)}, {RGB(128, 128, 128)},
    {RGB(64, 64, 64)},    {RGB(0, 0, 0)},       {0, true},
};
Pen StockPens[NULL_PEN - WHITE_PEN + 1] = {{RGB(255, 255, 255)}, {RGB(0, 0, 0)}, {0, 1, true}};
Brush SysColorBrushes[COLOR_BTNHIGHLIGHT + 1];
Bitmap DefaultBitmapObject;
// What StockFont answered per index: those fonts belong to the text unit for
// the whole run, so DeleteObject leaves them alone like their stock handles.
HFONT StockFontHandles[StockObjectCount];

int StockIndex(HGDIOBJ object) {
  return object - StockBase;
}
bool IsStockBrush(HGDIOBJ object) {
  return object >= StockBase && StockIndex(object) <= NULL_BRUSH;
}
bool IsStockPen(HGDIOBJ object) {
  return object >= StockBase + WHITE_PEN && object <= StockBase + NULL_PEN;
}

bool IsStockObject(HGDIOBJ object) {
  if (object == DefaultBitmap)
    return true;
  int index = StockIndex(object);
  return object >= StockBase && index < StockObjectCount && index != 9;
}

bool IsStockFont(HGDIOBJ object) {
  int index = StockIndex(object);
  return object >= StockBase && index >= OEM_FIXED_FONT && index <= SYSTEM_FIXED_FONT &&
         index != DEFAULT_PALETTE;
}

HFONT ResolveStockFont(HGDIOBJ object) {
  int index = StockIndex(object);
  HFONT font = StockFont(index);
  StockFontHandles[index] = font;
  return font;
}

bool IsStockFontObject(HFONT font) {
  for (HFONT f : StockFontHandles)
    if (f && f == font)
      return true;
  return false;
}

// The kind an object handle stands for, stock values included.
HandleKind KindOfObject(HGDIOBJ object) {
  if (object == DefaultBitmap)
    return HandleKind::Bitmap;
  if (IsStockBrush(object))
    return HandleKind::Brush;
  if (IsStockPen(object))
    return HandleKind::Pen;
  if (IsStockFont(object))
    return HandleKind::Font;
  if (object == StockBase + DEFAULT_PALETTE)
    return HandleKind::Palette;
  if (object < kernel::FirstDynamicHandle)
    return HandleKind::Free;
  return kernel::KindOfHandle(object);
}

HBITMAP SelectBitmap(HDC dc, DC &d, HBITMAP bitmap) {
  Bitmap *b = GetBitmap(bitmap);
  if (!d.memory || !b)
    return 0;
  if (bitmap != DefaultBitmap && b->selectedInto && b->selectedInto != dc)
    return 0; // a bitmap can be the drawing surface of one DC only
  HBITMAP previous = d.bitmap;
  if (Bitmap *old = GetBitmap(previous); old && old->selectedInto == dc)
    old->selectedInto = 0;
  if (bitmap != DefaultBitmap)
    b->selectedInto = dc;
  d.bitmap = bitmap;
  return previous;
}

HFONT SelectFont(DC &d, HFONT font) {
  HFONT chosen = IsStockFont(font) ? ResolveStockFont(font) : font;
  if (!chosen || !GetFont(chosen))
    return 0;
  HFONT previous = d.font ? d.font : (HFONT)(StockBase + SYSTEM_FONT);
  d.font = chosen;
  return previous;
}

template <typename T> void FreeObject(HGDIOBJ object, HandleKind kind) {
  T *o = kernel::Lookup<T>(object, kind);
  kernel::FreeHandle(object);
  delete o;
}

void FreeFont(HFONT font) {
  Font *f = kernel::Lookup<Font>(font, HandleKind::Font);
  kernel::FreeHandle(font);
  if (f)
    DestroyFontObject(f);
}

} // namespace

void StartStockObjects(int depth) {
  for (int i = 0; i <= COLOR_BTNHIGHLIGHT; ++i)
    SysColorBrushes[i] = Brush{0, false, i};
  DefaultBitmapObject = Bitmap{};
  DefaultBitmapObject.surface.Allocate(1, 1, depth);
  for (HFONT &f : StockFontHandles)
    f = 0;
}

void FreeAllObjects() {
  for (HandleKind kind : {HandleKind::Brush, HandleKind::Pen, HandleKind::Bitmap}) {
    for (uint16_t h : kernel::HandlesOf(kind)) {
      if (kind == HandleKind::Brush)
        FreeObject<Brush>(h, kind);
      else if (kind == HandleKind::Pen)
        FreeObject<Pen>(h, kind);
      else
        FreeObject<Bitmap>(h, kind);
    }
  }
  for (uint16_t h : kernel::HandlesOf(HandleKind::Palette)) {
    ForgetPalette(h);
    FreeObject<Palette>(h, HandleKind::Palette);
  }
  for (uint16_t h : kernel::HandlesOf(HandleKind::Font))
    FreeFont(h);
}

Brush *GetBrush(HBRUSH brush) {
  if (IsSysColorBrush(brush))
    return &SysColorBrushes[brush - 1];
  if (IsStockBrush(brush))
    return &StockBrushes[StockIndex(brush)];
  return kernel::Lookup<Brush>(brush, HandleKind::Brush);
}

Pen *GetPen(HPEN pen) {
  if (IsStockPen(pen))
    return &StockPens[StockIndex(pen) - WHITE_PEN];
  return kernel::Lookup<Pen>(pen, HandleKind::Pen);
}

Bitmap *GetBitmap(HBITMAP bitmap) {
  if (bitmap == DefaultBitmap)
    return &DefaultBitmapObject;
  return kernel::Lookup<Bitmap>(bitmap, HandleKind::Bitmap);
}

Palette *GetPalette(HPALETTE palette) {
  if (palette == StockBase + DEFAULT_PALETTE)
    return &DefaultPalette();
  return kernel::Lookup<Palette>(palette, HandleKind::Palette);
}

Font *GetFont(HFONT font) {
  if (IsStockFont(font))
    font = ResolveStockFont(font);
  if (font < kernel::FirstDynamicHandle)
    return nullptr; // the text unit answered with no object, or with a stock value
  return kernel::Lookup<Font>(font, HandleKind::Font);
}

COLORREF BrushColor(const Brush &brush) {
  return brush.sysColor >= 0 ? GetSysColor(brush.sysColor) : brush.color;
}

} // namespace gdi

using namespace gdi;

HGDIOBJ GetStockObject(int object) {
  // The default bitmap follows the stock objects but is not one of them here.
  if (object < 0 || object >= StockObjectCount || !IsStockObject((HGDIOBJ)(StockBase + object)))
    return 0;
  return (HGDIOBJ)(StockBase + object);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  Brush *b = new Brush{color};
  HBRUSH handle = kernel::AllocHandle(kernel::HandleKind::Brush, b);
  if (!handle)
    delete b;
  return handle;
}

HPEN CreatePen(int style, int width, COLORREF color) {
  // Dashed styles draw solid: nothing here draws dashes.
  Pen *p = new Pen{color, width < 1 ? 1 : width, style == PenStyleNull};
  HPEN handle = kernel::AllocHandle(kernel::HandleKind::Pen, p);
  if (!handle)
    delete p;
  return handle;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  DC *d = gdi::GetDC(dc);
  if (!d)
    return 0;
  switch (KindOfObject(object)) {
  case kernel::HandleKind::Brush: {
    if (!GetBrush(object))
      return 0;
    HBRUSH previous = d->brush;
    d->brush = object;
    return previous;
  }
  case kernel::HandleKind::Pen: {
    if (!GetPen(object))
      return 0;
    HPEN previous = d->pen;
    d->pen = object;
    return previous;
  }
  case kernel::HandleKind::Font:
    return SelectFont(*d, object);
  case kernel::HandleKind::Bitmap:
    return SelectBitmap(dc, *d, object);
  default:
    return 0; // palettes go through SelectPalette; other handles are no GDI objects
  }
}

BOOL DeleteObject(HGDIOBJ object) {
  if (IsStockObject(object) || IsSysColorBrush(object))
    return TRUE; // stock objects stay for the whole run
  kernel::HandleKind kind = KindOfObject(object);
  // The text unit's own fonts, handed out by SelectObject or to controls.
  if (kind == kernel::HandleKind::Font && (IsStockFontObject(object) || object == SystemFont()))
    return TRUE;
  bool drawingObject = kind == kernel::HandleKind::Brush || kind == kernel::HandleKind::Pen ||
                       kind == kernel::HandleKind::Font || kind == kernel::HandleKind::Bitmap ||
                       kind == kernel::HandleKind::Palette;
  if (!drawingObject || IsSelectedInAnyDC(object))
    return FALSE;
  switch (kind) {
  case kernel::HandleKind::Brush:
    FreeObject<Brush>(object, kind);
    break;
  case kernel::HandleKind::Pen:
    FreeObject<Pen>(object, kind);
    break;
  case kernel::HandleKind::Bitmap:
    FreeObject<Bitmap>(object, kind);
    break;
  case kernel::HandleKind::Palette:
    ForgetPalette(object);
    FreeObject<Palette>(object, kind);
    break;
  default:
    FreeFont(object);
    break;
  }
  return TRUE;
}
