// Text output: TextOut at the top-left of the character cell, DrawText with
// alignment, lines, breaks between words and '&' mnemonics, and the extent of a
// text. Ink stays in the rows of the cell and in the DC's visible part.
#include "gdi/text.h"

#include "text/characters.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

namespace gdi {

namespace {

constexpr UINT DrawTextBottom = 0x0008; // DT_BOTTOM, for single lines
constexpr int MaxExtent = 0x7FFF;       // extents travel in 16 bits

struct Piece {
  uint32_t code;
  bool underline;
};

// Kept between calls: the list draws dozens of names per repaint.
std::vector<Piece> Pieces;

// The character at *pos, which moves past it.
uint32_t TakeCharacter(const char *text, int length, int *pos) {
  characters::Character c = characters::At({text, (size_t)length}, (size_t)*pos);
  *pos += (int)c.length;
  return c.code;
}

// The '&' prefixes of DrawText, menus and dialog controls: "&x" marks x,
// the mnemonic, which is drawn underlined; "&&" stands for one '&'; a lone
// '&' at the end marks nothing. Reads the shown character at *pos and
// whether it is marked, and moves *pos past it; false at the end of the
// text.
bool NextPrefixedCharacter(const char *text, int length, int *pos, uint32_t *code, bool *marked) {
  *marked = false;
  if (*pos < length && text[*pos] == '&') {
    ++*pos;
    *marked = *pos < length && text[*pos] != '&';
  }
  if (*pos >= length)
    return false;
  *code = TakeCharacter(text, length, pos);
  return true;
}

// One line's characters; with prefixes a marked one is underlined.
void DecodeLine(const char *text, int length, bool prefixes, std::vector<Piece> &out) {
  out.clear();
  uint32_t code = 0;
  bool marked = false;
  for (int pos = 0; pos < length;) {
    if (!prefixes)
      out.push_back({TakeCharacter(text, length, &pos), false});
    else if (NextPrefixedCharacter(text, length, &pos, &code, &marked))
      out.push_back({code, marked});
  }
}

int WidthOf(Font &font, const std::vector<Piece> &pieces) {
  int width = 0;
  for (const Piece &p : pieces)
    width = std::min(width + GlyphFor(font, p.code).advance, MaxExtent);
  return width;
}

int LinesHeight(int lines, int lineHeight) {
  return (int)std::min<long long>((long long)lines * lineHeight, MaxExtent);
}

int CellHeight(const Font &font) {
  return font.ascent + font.descent;
}

Rect Offset(const Rect &r, int dx, int dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

void FillInk(display::Surface &surface, const PixelOps &ops, const Rect &area, int y, int x0,
             int x1, uint32_t ink, bool *wrote) {
  if (y < area.top || y >= area.bottom)
    return;
  x0 = std::max(x0, area.left);
  x1 = std::min(x1, area.right);
  if (x0 >= x1)
    return;
  ops.fillSpan(surface.Row(y), x0, x1, ink);
  *wrote = true;
}

// The pieces with the pen starting at (x, y), the cell's top-left in DC
// coordinates.
void DrawPieces(DrawTarget &target, Font &font, const std::vector<Piece> &pieces, int x, int y,
                uint32_t ink) {
  display::Surface *surface = target.surface;
  if (!surface)
    return;
  const PixelOps &ops = OpsFor(surface->depth);
  int left = x + target.originX, top = y + target.originY;
  int baseline = top + font.ascent;
  int cell = CellHeight(font);
  int underlineTop = top + std::min(font.ascent + 1, cell - 1);
  int underlineRows = 1 + cell / 24;
  Rect cellRows = display::Intersect({INT_MIN / 2, top, INT_MAX / 2, top + cell},
                                     {0, 0, surface->width, surface->height});
  bool wrote = false;
  for (const Rect &c : target.clip.rects) {
    Rect area = display::Intersect(c, cellRows);
    if (area.Empty())
      continue;
    int pen = left;
    for (const Piece &p : pieces) {
      if (pen - cell >= area.right) // no ink lies a whole cell left of its pen
        break;
      const Glyph &glyph = GlyphFor(font, p.code);
      for (const InkSpan &s : glyph.ink)
        FillInk(*surface, ops, area, baseline + s.y, pen + s.x0, pen + s.x1, ink, &wrote);
      if (p.underline || font.underline)
        for (int row = 0; row < underlineRows; ++row)
          FillInk(*surface, ops, area, underlineTop + row, pen, pen + glyph.advance, ink, &wrote);
      pen += glyph.advance;
    }
  }
  if (wrote)
    ++surface->writes;
}

// A line of text in the DC's colours; an opaque background fills the
// text's cell box first.
void DrawLine(HDC dc, const DC &d, DrawTarget &target, Font &font, const std::vector<Piece> &pieces,
              int x, int y) {
  if (d.bkMode == OPAQUE)
    FillSurfaceRect(target, {x, y, x + WidthOf(font, pieces), y + CellHeight(font)},
                    PixelOf(dc, d.bkColor));
  DrawPieces(target, font, pieces, x, y, PixelOf(dc, d.textColor));
}

// The line of text that starts at *start: its length; *start moves past the
// line break (CR LF, LF or CR).
int NextLine(const char *text, int length, int *start) {
  int at = *start, end = at;
  while (end < length && text[end] != '\n' && text[end] != '\r')
    ++end;
  int next = end;
  if (next < length && text[next] == '\r')
    ++next;
  if (next < length && text[next] == '\n' && (next == end || text[end] == '\r'))
    ++next;
  *start = next;
  return end - at;
}

int WidthOfBytes(Font &font, const char *text, int length, bool prefixes) {
  DecodeLine(text, length, prefixes, Pieces);
  return WidthOf(font, Pieces);
}

// The bytes of the first line that fits width when a line may break only
// at spaces: the words up to the last that fits (at least one word, which
// is clipped if it is wider than the line). *next skips the spaces at the
// break.
int WrappedLength(Font &font, const char *text, int length, int width, bool prefixes, int *next) {
  int fits = 0, at = 0;
  while (at < length) {
    int end = at;
    while (end < length && text[end] == ' ')
      ++end;
    while (end < length && text[end] != ' ')
      ++end;
    if (fits > 0 && WidthOfBytes(font, text, end, prefixes) > width)
      break;
    fits = at = end;
  }
  *next = fits;
  while (*next < length && text[*next] == ' ')
    ++*next;
  return fits;
}

// Lines that DrawText shows: a break ends a line, so a text that ends with a
// break has no empty line after it; an empty text is one empty line. With
// a wrap width, a line longer than that breaks between words.
template <typename Visit>
int ForEachLine(const char *text, int length, bool single, Font &font, int wrapWidth, bool prefixes,
                Visit visit) {
  if (single) {
    visit(text, length, 0);
    return 1;
  }
  int lines = 0;
  for (int start = 0; lines == 0 || start < length;) {
    int begin = start;
    int count = NextLine(text, length, &start);
    if (wrapWidth <= 0 || count == 0) {
      visit(text + begin, count, lines++);
      continue;
    }
    for (int offset = 0; offset < count;) {
      int next = 0;
      int part =
          WrappedLength(font, text + begin + offset, count - offset, wrapWidth, prefixes, &next);
      visit(text + begin + offset, part, lines++);
      offset += std::max(next, 1);
    }
  }
  return lines;
}

} // namespace

char MnemonicOf(std::string_view text) {
  uint32_t code = 0;
  bool marked = false;
  for (int pos = 0; pos < (int)text.size();) {
    int at = pos;
    if (!NextPrefixedCharacter(text.data(), (int)text.size(), &pos, &code, &marked))
      break;
    if (marked)
      return (char)tolower((unsigned char)text[at + 1]);
  }
  return 0;
}

} // namespace gdi

using namespace gdi;

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length) {
  DC *d = gdi::GetDC(dc);
  Font *font = FontOfDC(dc);
  DrawTarget target;
  if (!d || !font || !ResolveTarget(dc, &target))
    return FALSE;
  if (!text || length <= 0)
    return TRUE;
  ForgetOtherGlyphsIfFull(*font);
  DecodeLine(text, length, false, Pieces);
  DrawLine(dc, *d, target, *font, Pieces, x, y);
  return TRUE;
}

int DrawText(HDC dc, LPCSTR text, int length, RECT *rect, UINT format) {
  DC *d = gdi::GetDC(dc);
  Font *font = FontOfDC(dc);
  if (!d || !font || !text || !rect)
    return 0;
  if (length < 0)
    length = (int)strlen(text);
  ForgetOtherGlyphsIfFull(*font);
  bool prefixes = !(format & DT_NOPREFIX), single = (format & DT_SINGLELINE) != 0;
  int lineHeight = CellHeight(*font);
  int wrapWidth = (format & DT_WORDBREAK) ? std::max(1, rect->right - rect->left) : 0;
  if (format & DT_CALCRECT) {
    int widest = 0;
    int lines = ForEachLine(text, length, single, *font, wrapWidth, prefixes,
                            [&](const char *line, int count, int) {
                              DecodeLine(line, count, prefixes, Pieces);
                              widest = std::max(widest, WidthOf(*font, Pieces));
                            });
    int height = LinesHeight(lines, lineHeight);
    rect->right = (int16_t)std::min(rect->left + widest, MaxExtent);
    rect->bottom = (int16_t)std::min(rect->top + height, MaxExtent);
    return height;
  }
  DrawTarget target;
  if (!ResolveTarget(dc, &target))
    return 0;
  Rect box{rect->left, rect->top, rect->right, rect->bottom};
  target.clip.IntersectWith(Offset(box, target.originX, target.originY));
  int top = box.top;
  if (single && (format & DT_VCENTER))
    top = box.top + (box.Height() - lineHeight) / 2;
  else if (single && (format & DrawTextBottom))
    top = box.bottom - lineHeight;
  int lines = ForEachLine(text, length, single, *font, wrapWidth, prefixes,
                          [&](const char *line, int count, int index) {
                            if ((long long)index * lineHeight >= box.Height())
                              return; // below the rectangle, which clips
                            DecodeLine(line, count, prefixes, Pieces);
                            int width = WidthOf(*font, Pieces);
                            int x = box.left;
                            if (format & DT_CENTER)
                              x = box.left + (box.Width() - width) / 2;
                            else if (format & DT_RIGHT)
                              x = box.right - width;
                            DrawLine(dc, *d, target, *font, Pieces, x, top + index * lineHeight);
                          });
  return LinesHeight(lines, lineHeight);
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int length) {
  Font *font = FontOfDC(dc);
  if (!font)
    return 0;
  int width = 0;
  if (text && length > 0) {
    ForgetOtherGlyphsIfFull(*font);
    DecodeLine(text, length, false, Pieces);
    width = WidthOf(*font, Pieces);
  }
  return MAKELONG(width, CellHeight(*font));
}
