// GDI's internal interface: device contexts, the objects selected into them,
// regions of visible rectangles, and colour conversion at the display depth.
#pragma once

#include "display/display.h"
#include "win16.h"

#include <array>
#include <string_view>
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
// and the visible part in surface coordinates. The drawing helpers below
// take rectangles in DC coordinates and add the origin themselves.
struct DrawTarget {
  display::Surface *surface = nullptr;
  int originX = 0, originY = 0;
  Region clip;
};

// Window DCs draw where their window is, which only USER knows: it
// registers its answer here when it starts. Until then (and for a window
// it does not know) a window DC draws nowhere.
using WindowTargetResolver = bool (*)(HWND window, DrawTarget *target);
void SetWindowTargetResolver(WindowTargetResolver resolver);

// Nearest-colour answers of one palette at 8 bits, keyed by the exact colour:
// a direct-mapped table, so the memory stays bounded whatever is drawn.
struct ColorCache {
  static constexpr int Size = 4096;
  std::vector<uint32_t> keys; // 0x01RRGGBB when the slot holds an answer
  std::vector<uint8_t> pixels;
  void Clear() { keys.clear(), pixels.clear(); }
};

struct Palette {
  std::vector<PALETTEENTRY> entries;
  // At 8 bits: the hardware palette index of each entry. Once realized the
  // entry's own slot; before that (or after another palette took the
  // hardware palette over) the nearest static colour. Always as long as
  // entries, so it can be indexed without a check beyond the entry count.
  std::vector<uint8_t> mapping;
  bool realized = false;
  ColorCache nearest;
  bool halftone = false; // CreateHalftonePalette's cube
};

// The halftone palette's levels per channel, and the entry an ordered dither
// gives a colour at pixel (x, y): each channel moved by the same threshold
// of a 4 x 4 Bayer matrix before it is cut to its level.
constexpr int HalftoneLevels = 6;
inline int HalftoneEntry(uint32_t rgb, int x, int y) {
  static constexpr uint8_t Bayer[4][4] = {
      {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const uint32_t threshold = (2u * Bayer[y & 3][x & 3] + 1) * 255;
  auto level = [threshold](uint32_t v) {
    return (v * (HalftoneLevels - 1) * 32 + threshold) / (255 * 32);
  };
  return (int)(level(rgb >> 16 & 0xFF) * 36 + level(rgb >> 8 & 0xFF) * 6 + level(rgb & 0xFF));
}

struct Bitmap {
  display::Surface surface; // at the display depth, like a device bitmap
  HDC selectedInto = 0;     // a bitmap sits in at most one memory DC
};

struct GlyphCache; // the text unit's scaling and rendered glyphs of one font

struct Font {
  int height = 0, weight = FW_NORMAL;
  bool italic = false, underline = false;
  int pitchAndFamily = 0;
  std::string face; // the face the program asked for
  std::string file; // the font file fontconfig chose
  int faceIndex = 0;
  void *ftFace = nullptr; // FT_Face, owned
  int ascent = 0, descent = 0, averageWidth = 0, maxWidth = 0;
  int averageWidth64 = 0;       // averageWidth before rounding, in 1/64 pixel
  GlyphCache *glyphs = nullptr; // owned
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
  HWND window = 0;     // window DCs draw into their window's client area
  bool memory = false; // memory DCs draw into the selected bitmap
  HBITMAP bitmap = 0;
  HFONT font = 0; // 0: the system font, which the DC has until a font is selected
  HBRUSH brush = 0;
  HPEN pen = 0;
  HPALETTE palette = 0;
  bool paletteBackground = false; // selected with bForceBackground
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int penX = 0, penY = 0;
  Rect paintClip; // BeginPaint DCs: limited to the update area (DC coordinates)
  bool hasPaintClip = false;
  Rect clipRect; // IntersectClipRect's limit (DC coordinates)
  bool hasClipRect = false;
  int stretchMode = BLACKONWHITE;
  // What SaveDC kept, the latest last.
  struct Saved {
    Rect clipRect;
    bool hasClipRect;
    int stretchMode;
    COLORREF textColor, bkColor;
    int bkMode;
  };
  std::vector<Saved> saved;
};

DC *GetDC(HDC dc);
bool ResolveTarget(HDC dc, DrawTarget *target);
HDC CreateWindowDC(HWND window);
void FreeWindowDC(HDC dc);

// Stock objects have fixed handles below kernel::FirstDynamicHandle: StockBase
// plus the GetStockObject index, clear of the system-colour brush values
// 1-21. They are never deleted. A fresh memory DC holds DefaultBitmap, a
// 1x1 stock bitmap.
constexpr HGDIOBJ StockBase = 0x80;
constexpr int StockObjectCount = SYSTEM_FIXED_FONT + 1;
constexpr HBITMAP DefaultBitmap = StockBase + StockObjectCount;
constexpr bool IsSysColorBrush(HBRUSH brush) {
  return brush >= 1 && brush <= COLOR_BTNHIGHLIGHT + 1;
}

// Lookups refuse stale handles and handles of another kind (null). Stock
// handles resolve too; GetBrush also takes the system-colour brush values.
Palette *GetPalette(HPALETTE palette);
Font *GetFont(HFONT font);
Bitmap *GetBitmap(HBITMAP bitmap);
Brush *GetBrush(HBRUSH brush);
Pen *GetPen(HPEN pen);
COLORREF BrushColor(const Brush &brush); // a system-colour brush follows the table

// A colour as a pixel of the display depth: at 8 bits the nearest entry of
// the DC's realized palette and the static colours.
uint32_t PixelOf(HDC dc, COLORREF color);
// At 8 bits PixelOfRgb knows no DC and takes the nearest static colour.
uint32_t PixelOfRgb(int depth, uint8_t r, uint8_t g, uint8_t b);
COLORREF ColorOfPixel(int depth, uint32_t pixel); // what GetPixel reports

// Per-depth primitives: one small table each.
struct PixelOps {
  void (*fillSpan)(uint8_t *row, int x0, int x1, uint32_t pixel);
  void (*put)(uint8_t *row, int x, uint32_t pixel);
  uint32_t (*get)(const uint8_t *row, int x);
};
const PixelOps &OpsFor(int depth);

// Drawing helpers for the other sub-layers (controls, menus, dialogs). r is in
// DC coordinates: the target's origin is added, then the clip applies.
void FillSurfaceRect(DrawTarget &target, const Rect &r, uint32_t pixel);
void FillRectColor(HDC dc, const RECT &r, COLORREF color);

// Texts for the controls: width of a text in a font; drawing with the
// DC's colours. Texts are bytes, read by the rule of text/characters.h.
int TextWidth(HFONT font, const char *text, int length);
// The mnemonic of a menu item's or a control's text: the byte its first
// '&' marks ("&x" marks x, "&&" stands for one '&', as DrawText shows
// them), in lower case; 0 when it has none.
char MnemonicOf(std::string_view text);
int FontHeight(HFONT font);
// The font's average character width in 1/64 pixel, unrounded.
int AverageCharWidth64(HFONT font);
HFONT SystemFont();
// Font objects belong to the text unit: made by CreateFont, freed here by DeleteObject.
void DestroyFontObject(Font *font);
// Stock fonts are made on first use by the text unit.
HFONT StockFont(int object);
// Lets the font library go once no font is left (ResetGdi, after the objects).
void ResetFonts();
// Forgets the font mapper's answers, those of this run and those read
// from fonts.cache (ResetGdi: the next run may have another Windows
// directory).
void ForgetFontChoices();
void ResetFontCache();

// The 20 static colours of an 8-bit display sit at 0-9 and 246-255.
constexpr int StaticColorCount = 20;
extern const PALETTEENTRY StaticColors[StaticColorCount]; // in hardware slot order
constexpr uint8_t StaticSlot(int i) {
  return i < 10 ? i : 236 + i;
}
void ResetSystemPalette();
// Lets go of the RLE bitmap that SetDIBitsToDevice keeps expanded.
void ResetDibCache();
void StartGdi(int depth); // the display depth: 8, 16 or 24
void ResetGdi();          // frees every object; stock objects come back
int ScreenDepth();

} // namespace gdi
