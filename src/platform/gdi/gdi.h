// GDI's internal interface: device contexts, the objects selected into them,
// regions of visible rectangles, and colour conversion at the display depth.
#pragma once

#include "display/display.h"
#include "win16.h"

#include <array>
#include <vector>

namespace gdi {

using display::Rect;

// A set of disjoint rectangles.
struct Region {
  std::vector<Rect> rects;
  void Set(const Rect &r);
  void IntersectWith(const Rect &r);
  void Subtract(const Rect &r);
  bool Empty() const { return rects.empty(); }
};

// Where a DC draws right now: a surface, the offset of the DC's origin in it,
// and the visible part in surface coordinates.
struct DrawTarget {
  display::Surface *surface = nullptr;
  int originX = 0, originY = 0;
  Region clip;
};

// USER answers this for window DCs, whose place follows the window.
bool WindowDrawTarget(HWND window, DrawTarget *target);

struct Palette {
  std::vector<PALETTEENTRY> entries;
  // At 8 bits: the hardware palette index of each entry once realized.
  std::vector<uint8_t> mapping;
  bool realized = false;
};

struct Bitmap {
  display::Surface surface; // at the display depth, like a device bitmap
};

struct Font {
  int height = 0, weight = FW_NORMAL;
  bool italic = false, underline = false;
  int pitchAndFamily = 0;
  std::string face;   // the face the program asked for
  std::string file;   // the font file fontconfig chose
  int faceIndex = 0;
  void *ftFace = nullptr; // FT_Face, owned
  int ascent = 0, descent = 0, averageWidth = 0, maxWidth = 0;
};

struct Brush {
  COLORREF color = 0;
  bool null = false;
  int sysColor = -1; // a system-colour brush follows the colour table
};

struct Pen {
  COLORREF color = 0;
  int width = 1;
  bool null = false;
};

struct DC {
  HWND window = 0;       // window DCs draw into their window's client area
  bool memory = false;   // memory DCs draw into the selected bitmap
  HBITMAP bitmap = 0;
  HFONT font = 0;
  HBRUSH brush = 0;
  HPEN pen = 0;
  HPALETTE palette = 0;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int penX = 0, penY = 0;
  Rect paintClip;        // BeginPaint DCs: limited to the update area
  bool hasPaintClip = false;
};

DC *GetDC(HDC dc);
bool ResolveTarget(HDC dc, DrawTarget *target);
HDC CreateWindowDC(HWND window);
void FreeWindowDC(HDC dc);

Palette *GetPalette(HPALETTE palette);
Font *GetFont(HFONT font);
Bitmap *GetBitmap(HBITMAP bitmap);

// A colour as a pixel of the display depth: at 8 bits the nearest entry of
// the DC's realized palette and the static colours.
uint32_t PixelOf(HDC dc, COLORREF color);
uint32_t PixelOfRgb(int depth, uint8_t r, uint8_t g, uint8_t b);

// Per-depth primitives: one small table each.
struct PixelOps {
  void (*fillSpan)(uint8_t *row, int x0, int x1, uint32_t pixel);
  void (*put)(uint8_t *row, int x, uint32_t pixel);
  uint32_t (*get)(const uint8_t *row, int x);
};
const PixelOps &OpsFor(int depth);

// Drawing helpers for the other sub-layers (controls, menus, dialogs).
void FillSurfaceRect(DrawTarget &target, const Rect &r, uint32_t pixel);
void FillRectColor(HDC dc, const RECT &r, COLORREF color);

// Texts for the controls: width of a text in a font; drawing with the
// DC's colours. Texts are bytes: UTF-8, with Windows-1252 for bad sequences.
int TextWidth(HFONT font, const char *text, int length);
int FontHeight(HFONT font);
HFONT SystemFont();

// The 20 static colours of an 8-bit display sit at 0-9 and 246-255.
void ResetSystemPalette();
void ResetGdi(); // frees every object; stock objects come back

} // namespace gdi
