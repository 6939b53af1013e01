// A caption bar in the look of Windows 3.1 at VGA resolution: 18-pixel
// boxes, the active caption's navy with the title in white bold, a
// system-menu box with its bar on the left, the minimize and maximize
// buttons raised on the right, black lines between the parts, and a black
// frame round the whole window. Drawn through GDI at the display's depth,
// so the shot shows the colours the screen would.
#include "caption.h"

#include <cstring>

namespace script {

namespace {

constexpr int Box = 18; // the side of the system-menu box and of each button
constexpr int Line = 1; // the black lines between the caption's parts
constexpr int Frame = CaptionFrame;
static_assert(CaptionHeight == Box + Line);

// '#' black, 'w' white, 'g' dark grey; blanks keep what is under them.
const char *const SystemBarGlyph[] = {
    "############ ",
    "#wwwwwwwwww#g",
    "############g",
    " gggggggggggg",
};
const char *const MinimizeGlyph[] = {
    "#######",
    " ##### ",
    "  ###  ",
    "   #   ",
};
const char *const MaximizeGlyph[] = {
    "   #   ",
    "  ###  ",
    " ##### ",
    "#######",
};

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
  RECT r{(int16_t)left, (int16_t)top, (int16_t)right, (int16_t)bottom};
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A glyph of rows, centred in the box whose left top corner is x, y.
template <size_t Rows> void DrawGlyph(HDC dc, int x, int y, const char *const (&glyph)[Rows]) {
  int width = (int)strlen(glyph[0]);
  int left = x + (Box - width) / 2, top = y + (Box - (int)Rows) / 2;
  for (size_t row = 0; row < Rows; ++row)
    for (int column = 0; column < width; ++column) {
      char c = glyph[row][column];
      if (c == ' ')
        continue;
      COLORREF color = c == '#'   ? RGB(0, 0, 0)
                       : c == 'w' ? GetSysColor(COLOR_BTNHIGHLIGHT)
                                  : GetSysColor(COLOR_BTNSHADOW);
      Fill(dc, left + column, top + (int)row, left + column + 1, top + (int)row + 1, color);
    }
}

// A raised button face: white above and left, two rows of shadow below and
// right, as the period's caption buttons were.
template <size_t Rows> void DrawButton(HDC dc, int x, int y, const char *const (&glyph)[Rows]) {
  Fill(dc, x, y, x + Box, y + Box, GetSysColor(COLOR_BTNFACE));
  Fill(dc, x, y, x + Box - 1, y + 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  Fill(dc, x, y, x + 1, y + Box - 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  Fill(dc, x, y + Box - 2, x + Box, y + Box, GetSysColor(COLOR_BTNSHADOW));
  Fill(dc, x + Box - 2, y, x + Box, y + Box, GetSysColor(COLOR_BTNSHADOW));
  DrawGlyph(dc, x, y, glyph);
}

} // namespace

void DrawCaption(HDC dc, int width, const char *title) {
  const COLORREF black = RGB(0, 0, 0);
  Fill(dc, 0, 0, width, Frame + CaptionHeight, black);
  int top = Frame, right = width - Frame;
  int systemBox = Frame, titleLeft = systemBox + Box + Line;
  int maximize = right - Box, minimize = maximize - Line - Box;
  Fill(dc, systemBox, top, systemBox + Box, top + Box, GetSysColor(COLOR_BTNFACE));
  DrawGlyph(dc, systemBox, top, SystemBarGlyph);
  if (minimize - Line > titleLeft)
    Fill(dc, titleLeft, top, minimize - Line, top + Box, GetSysColor(COLOR_ACTIVECAPTION));
  DrawButton(dc, minimize, top, MinimizeGlyph);
  DrawButton(dc, maximize, top, MaximizeGlyph);
  RECT text{(int16_t)titleLeft, (int16_t)top, (int16_t)(minimize - Line), (int16_t)(top + Box)};
  HGDIOBJ font = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, title, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, font);
}

} // namespace script
