// SetDIBitsToDevice: a DIB drawn straight onto a DC. Only the pixels that
// survive the DC's clip are read and converted: the visible rectangles are
// worked out first and each is mapped back to its source pixels, so moving a
// large picture in a small window costs the window, not the picture. Each
// call turns the colour table into screen pixels once (a lookup per pixel in
// the row loops); direct colours at 8 bits go through an inverse colour table
// kept per palette state.
//
// An RLE stream cannot be entered in the middle. One that lies in a global
// block is expanded whole, one byte a pixel, by the first call that draws
// it, and kept while the block is not written through the platform (see
// kernel::GlobalBlockVersion): a drag repaints it as fast as stored rows.
// Any other stream is decoded again by each call, from its start to the
// highest visible line, keeping the visible lines only.
//
// When the header or the bits lie in a global block, nothing past the end of
// that block is read: a header that claims more rows than the block holds
// draws the rows that are there. Pointers in no global block belong to the
// platform's own callers and are taken at their word.
#include "gdi/dib.h"
#include "gdi/internal.h"
#include "kernel/kernel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace gdi {

namespace {

constexpr int InverseCells = 32 * 32 * 32;

// Nearest hardware slots of 32 x 32 x 32 colour cells for one palette state:
// the candidates the nearest-colour search would consider, in its order.
struct InverseTable {
  std::vector<uint32_t> candidates; // slot << 24 | 0xRRGGBB
  std::vector<uint8_t> slots;
};
std::array<InverseTable, 4> InverseTables;
size_t NextInverseTable = 0;

std::vector<uint32_t> SearchCandidates(const Palette &palette) {
  std::vector<uint32_t> out;
  ForEachMatchSlot(palette, [&](int slot) {
    const display::Rgb &c = display::HardwarePalette[slot];
    out.push_back((uint32_t)slot << 24 | display::Pack888(c.r, c.g, c.b));
    return true;
  });
  return out;
}

// For each run of 32 cells along the blue axis, each candidate in turn
// claims the cells it is nearer to than every one before it, so the earlier
// of two as near wins, as in the search. The run stays in registers and the
// loop over it vectorizes.
void BuildInverse(InverseTable &t) {
  struct Candidate {
    int r, g, slot;
    int blue[32]; // squared distance to each blue of the run
  };
  auto widen = [](int v) { return (int)display::Widen5((uint32_t)v); };
  std::vector<Candidate> candidates;
  for (uint32_t c : t.candidates) {
    Candidate k{(int)(c >> 16 & 0xFF), (int)(c >> 8 & 0xFF), (int)(c >> 24), {}};
    int b = (int)(c & 0xFF);
    for (int v = 0; v < 32; ++v)
      k.blue[v] = (widen(v) - b) * (widen(v) - b);
    candidates.push_back(k);
  }
  t.slots.resize(InverseCells);
  for (int rg = 0; rg < 1024; ++rg) {
    int r = widen(rg >> 5), g = widen(rg & 31);
    int distance[32], winner[32] = {};
    std::fill(distance, distance + 32, 1 << 30);
    for (const Candidate &k : candidates) {
      int base = (k.r - r) * (k.r - r) + (k.g - g) * (k.g - g);
      for (int v = 0; v < 32; ++v) {
        int d = base + k.blue[v];
        int nearer = -(int)(d < distance[v]); // all ones where k is nearer
        winner[v] = (winner[v] & ~nearer) | (k.slot & nearer);
        distance[v] = std::min(d, distance[v]);
      }
    }
    std::copy(winner, winner + 32, &t.slots[(size_t)rg << 5]);
  }
}

} // namespace

const uint8_t *InverseFor(const Palette &palette) {
  std::vector<uint32_t> candidates = SearchCandidates(palette);
  for (const InverseTable &t : InverseTables)
    if (!t.slots.empty() && t.candidates == candidates)
      return t.slots.data();
  InverseTable &t = InverseTables[NextInverseTable];
  NextInverseTable = (NextInverseTable + 1) % InverseTables.size();
  t.candidates = std::move(candidates);
  BuildInverse(t);
  return t.slots.data();
}

Palette &PaletteOf(HDC dc) {
  DC *d = GetDC(dc);
  Palette *p = d ? GetPalette(d->palette) : nullptr;
  return p ? *p : DefaultPalette();
}

const uint8_t *HalftoneSlots(HDC dc, int depth) {
  DC *d = GetDC(dc);
  Palette &palette = PaletteOf(dc);
  if (depth != 8 || !d || d->stretchMode != HALFTONE || !palette.halftone || !palette.realized ||
      palette.mapping.size() < (size_t)HalftoneLevels * HalftoneLevels * HalftoneLevels)
    return nullptr;
  return palette.mapping.data();
}

namespace {

// Which pixels of the DIB land where. Scan lines count from the first
// stored row: the bottom one, or the top one of a top-down DIB.
struct Plan {
  Rect dest;                // surface coordinates, before the clip
  int64_t lineOfTop = 0;    // the scan line drawn on dest.top
  int lineStep = 0;         // -1: scan lines go up the screen
  int64_t columnOfLeft = 0; // the source column drawn at dest.left
  int lines = 0;            // scan lines of the source rectangle that can be drawn
};

// Available scan lines, from startScan on, that the bits hold.
int64_t StoredLines(const DibHeader &h, UINT scanLines, size_t bitsSize) {
  if (h.Rle())
    return scanLines; // the stream covers the whole picture; a short one leaves 0s
  if (bitsSize < h.rowBytes)
    return 0;
  return std::min<int64_t>(scanLines, (int64_t)((bitsSize - h.rowBytes) / h.stride + 1));
}

bool MakePlan(const DrawTarget &target, int x, int y, int width, int height, int srcX, int srcY,
              UINT startScan, UINT scanLines, const DibHeader &h, size_t bitsSize, Plan *plan) {
  int64_t columnLow = std::max<int64_t>(srcX, 0);
  int64_t columnHigh = std::min<int64_t>((int64_t)srcX + width, h.width);
  int64_t bandHigh = std::min<int64_t>(startScan + StoredLines(h, scanLines, bitsSize), h.height);
  int64_t lineLow = std::max<int64_t>(srcY, startScan);
  int64_t lineHigh = std::min<int64_t>((int64_t)srcY + height, bandHigh);
  if (columnLow >= columnHigh || lineLow >= lineHigh)
    return false;
  // Bottom-up: the source rectangle's lowest scan line is drawn on its last row.
  bool up = !h.topDown;
  int64_t top =
      (int64_t)y + target.originY + (up ? (int64_t)srcY + height - lineHigh : lineLow - srcY);
  int64_t left = (int64_t)x + target.originX + (columnLow - srcX);
  int64_t right = left + (columnHigh - columnLow), bottom = top + (lineHigh - lineLow);
  // Within the surface the coordinates fit an int whatever the arguments were.
  const display::Surface &s = *target.surface;
  plan->dest = {
      (int)std::clamp<int64_t>(left, 0, s.width), (int)std::clamp<int64_t>(top, 0, s.height),
      (int)std::clamp<int64_t>(right, 0, s.width), (int)std::clamp<int64_t>(bottom, 0, s.height)};
  plan->lineStep = up ? -1 : 1;
  int64_t firstDrawn = up ? lineHigh - 1 : lineLow;
  plan->lineOfTop = firstDrawn + plan->lineStep * (plan->dest.top - top);
  plan->columnOfLeft = columnLow + (plan->dest.left - left);
  plan->lines = (int)(lineHigh - lineLow);
  return true;
}

} // namespace

std::vector<Rect> VisibleAreas(const DrawTarget &target, const Rect &dest) {
  std::vector<Rect> out;
  for (const Rect &c : target.clip.rects) {
    Rect a = display::Intersect(dest, c);
    if (!a.Empty())
      out.push_back(a);
  }
  return out;
}

namespace {

// How a source row becomes screen pixels.
struct Converter {
  int depth = 24;
  bool indexed = false;
  std::array<uint32_t, 256> lut{};  // colour-table index -> screen pixel
  DibChannels channels;             // direct colours
  const uint8_t *inverse = nullptr; // direct colours at 8 bits
  // Direct colours at 8 bits dithered onto a realized halftone palette:
  // the slot of each of its entries.
  const uint8_t *halftone = nullptr;
};

uint32_t ScreenPixel(int depth, Palette &palette, uint32_t rgb) {
  uint8_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  return depth == 8 ? NearestSlot(palette, r, g, b) : PixelOfRgb(depth, r, g, b);
}

// Entries beyond the colour table draw black, as the first palette entry
// would be a guess.
void FillLookup(HDC dc, const DibHeader &h, int depth, int maxIndex, Converter *c) {
  Palette &palette = PaletteOf(dc);
  for (int i = 0; i <= maxIndex; ++i) {
    if (!h.paletteIndices) {
      c->lut[i] = ScreenPixel(depth, palette, DibColor(h, i));
      continue;
    }
    if (i >= h.colorCount || palette.entries.empty()) {
      c->lut[i] = ScreenPixel(depth, palette, 0);
      continue;
    }
    const uint8_t *e = h.colorTable + (size_t)i * 2;
    c->lut[i] = PaletteEntryPixel(palette, (size_t)(e[0] | e[1] << 8), depth);
  }
}

Converter MakeConverter(HDC dc, const DibHeader &h, int depth) {
  Converter c;
  c.depth = depth;
  c.indexed = h.Indexed();
  if (c.indexed) {
    FillLookup(dc, h, depth, (1 << h.bitCount) - 1, &c);
    return c;
  }
  PrepareChannels(h, &c.channels);
  if (depth == 8)
    c.inverse = InverseFor(PaletteOf(dc));
  c.halftone = HalftoneSlots(dc, depth);
  return c;
}

// Each colour of a span dithered onto the halftone palette at its place on
// the surface, so that bands and repaints make one pattern.
void WriteHalftone(const Converter &c, uint8_t *to, const uint32_t *rgb, int n, int x, int y) {
  for (int i = 0; i < n; ++i)
    to[i] = c.halftone[HalftoneEntry(rgb[i], x + i, y)];
}

// Four pixels per step with one store: the loop is bound by the stores.
template <typename Word>
void MapIndices(uint8_t *__restrict to, const uint8_t *__restrict indices, int n,
                const uint32_t *__restrict lut) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    Word w[4] = {(Word)lut[indices[i]], (Word)lut[indices[i + 1]], (Word)lut[indices[i + 2]],
                 (Word)lut[indices[i + 3]]};
    memcpy(to + (size_t)i * sizeof(Word), w, sizeof w);
  }
  for (; i < n; ++i) {
    Word w = (Word)lut[indices[i]];
    memcpy(to + (size_t)i * sizeof(Word), &w, sizeof(Word));
  }
}

void WriteIndices(const Converter &c, uint8_t *to, const uint8_t *indices, int n) {
  if (c.depth == 8)
    MapIndices<uint8_t>(to, indices, n, c.lut.data());
  else if (c.depth == 16)
    MapIndices<uint16_t>(to, indices, n, c.lut.data());
  else
    MapIndices<uint32_t>(to, indices, n, c.lut.data());
}

// A colour as a pixel of the depth: itself at 24 bits, 5-5-5 by dropping the
// low bits at 16, the inverse table's slot at 8.
template <int Depth> inline uint32_t PixelOfColor(uint32_t rgb, const uint8_t *inverse) {
  if constexpr (Depth == 24)
    return rgb;
  else if constexpr (Depth == 16)
    return display::Pack555(rgb);
  else
    return inverse[display::Pack555(rgb)];
}

template <int Depth, typename Word>
void MapColors(uint8_t *__restrict to, const uint32_t *__restrict rgb, int n,
               const uint8_t *inverse) {
  for (int i = 0; i < n; ++i) {
    Word w = (Word)PixelOfColor<Depth>(rgb[i], inverse);
    memcpy(to + (size_t)i * sizeof(Word), &w, sizeof(Word));
  }
}

// 24-bit rows, the usual direct-colour picture, go to the screen in one
// pass. On a little-endian host four pixels come from three 32-bit loads.
template <int Depth, typename Word>
void MapBgr(uint8_t *__restrict to, const uint8_t *__restrict bgr, int n, const uint8_t *inverse) {
  int i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 4 <= n; i += 4, bgr += 12) {
      uint32_t a, b, c;
      memcpy(&a, bgr, 4), memcpy(&b, bgr + 4, 4), memcpy(&c, bgr + 8, 4);
      Word w[4] = {(Word)PixelOfColor<Depth>(a & 0xFFFFFF, inverse),
                   (Word)PixelOfColor<Depth>(a >> 24 | (b & 0xFFFF) << 8, inverse),
                   (Word)PixelOfColor<Depth>(b >> 16 | (c & 0xFF) << 16, inverse),
                   (Word)PixelOfColor<Depth>(c >> 8, inverse)};
      memcpy(to + (size_t)i * sizeof(Word), w, sizeof w);
    }
  }
  for (; i < n; ++i, bgr += 3) {
    uint32_t rgb = display::Pack888(bgr[2], bgr[1], bgr[0]);
    Word w = (Word)PixelOfColor<Depth>(rgb, inverse);
    memcpy(to + (size_t)i * sizeof(Word), &w, sizeof(Word));
  }
}

void WriteColors(const Converter &c, uint8_t *to, const uint32_t *rgb, int n) {
  if (c.depth == 8)
    MapColors<8, uint8_t>(to, rgb, n, c.inverse);
  else if (c.depth == 16)
    MapColors<16, uint16_t>(to, rgb, n, c.inverse);
  else
    memcpy(to, rgb, (size_t)n * 4); // 0x00RRGGBB is the pixel itself
}

void WriteBgr(const Converter &c, uint8_t *to, const uint8_t *bgr, int n) {
  if (c.depth == 8)
    MapBgr<8, uint8_t>(to, bgr, n, c.inverse);
  else if (c.depth == 16)
    MapBgr<16, uint16_t>(to, bgr, n, c.inverse);
  else
    MapBgr<24, uint32_t>(to, bgr, n, c.inverse);
}

// The source rows: stored rows in the bits, or the RLE stream decoded, one
// byte per pixel, for the scan lines from decodedFirst on.
struct Source {
  const DibHeader *h = nullptr;
  const uint8_t *bits = nullptr;
  UINT startScan = 0;
  const uint8_t *decoded = nullptr;
  std::vector<uint8_t> visibleLines;
  int decodedFirst = 0;

  const uint8_t *Row(int64_t line) const {
    if (h->Rle())
      return decoded + (size_t)(line - decodedFirst) * h->width;
    return bits + (size_t)(line - startScan) * h->stride;
  }
};

// The RLE bitmap expanded last, and what it was expanded from.
struct ExpandedRle {
  const uint8_t *bits = nullptr;
  size_t bitsSize = 0;
  uint64_t version = 0;
  int width = 0, height = 0;
  DWORD compression = 0;
  uint8_t *lines = nullptr; // calloc'd: lines the stream never reaches take no memory
};
ExpandedRle Expanded;
// Beyond this many pixels (the largest a header of the block may claim is
// a gigabyte) the visible lines are decoded by each call instead.
constexpr size_t MaxExpandedPixels = size_t(64) << 20;

void ForgetExpandedRle() {
  free(Expanded.lines);
  Expanded = {};
}

// The whole picture's lines, expanded now or by an earlier call; null
// when the stream is not kept (in no block, or too large).
const uint8_t *ExpandedLines(const DibHeader &h, const uint8_t *bits, size_t bitsSize) {
  uint64_t version = kernel::GlobalBlockVersion(bits);
  size_t pixels = (size_t)h.width * (size_t)h.height;
  if (version == 0 || pixels > MaxExpandedPixels)
    return nullptr;
  if (Expanded.lines && Expanded.bits == bits && Expanded.bitsSize == bitsSize &&
      Expanded.version == version && Expanded.width == h.width && Expanded.height == h.height &&
      Expanded.compression == h.compression)
    return Expanded.lines;
  ForgetExpandedRle();
  auto *lines = static_cast<uint8_t *>(calloc(pixels, 1));
  if (!lines)
    return nullptr;
  DecodeRle(h, bits, bitsSize, 0, h.height, lines, true);
  Expanded = {bits, bitsSize, version, h.width, h.height, h.compression, lines};
  return lines;
}

void DecodeVisibleLines(const Plan &plan, const std::vector<Rect> &areas, size_t bitsSize,
                        Source *source) {
  if ((source->decoded = ExpandedLines(*source->h, source->bits, bitsSize))) {
    source->decodedFirst = 0;
    return;
  }
  int top = areas[0].top, bottom = areas[0].bottom;
  for (const Rect &a : areas)
    top = std::min(top, a.top), bottom = std::max(bottom, a.bottom);
  // RLE pictures are bottom-up: the lowest row on screen is the first line.
  int first = (int)(plan.lineOfTop - (bottom - 1 - plan.dest.top));
  int end = (int)(plan.lineOfTop - (top - plan.dest.top)) + 1;
  const DibHeader &h = *source->h;
  source->visibleLines.resize((size_t)(end - first) * h.width);
  source->decoded = source->visibleLines.data();
  source->decodedFirst = first;
  DecodeRle(h, source->bits, bitsSize, first, end, source->visibleLines.data());
}

void DrawArea(const Converter &c, const Plan &plan, const Source &source, const Rect &a,
              display::Surface &surface) {
  const DibHeader &h = *source.h;
  int n = a.Width();
  int column = (int)(plan.columnOfLeft + (a.left - plan.dest.left));
  size_t bpp = (size_t)display::BytesPerPixel(surface.depth);
  std::vector<uint8_t> indices(c.indexed && h.bitCount < 8 && !h.Rle() ? n : 0);
  std::vector<uint32_t> colors(c.indexed || (h.bitCount == 24 && !c.halftone) ? 0 : n);
  for (int row = a.top; row < a.bottom; ++row) {
    int64_t line = plan.lineOfTop + plan.lineStep * (int64_t)(row - plan.dest.top);
    const uint8_t *from = source.Row(line);
    uint8_t *to = surface.Row(row) + (size_t)a.left * bpp;
    if (c.halftone && !c.indexed) {
      ReadColorSpan(h, c.channels, from, column, n, colors.data());
      WriteHalftone(c, to, colors.data(), n, a.left, row);
    } else if (h.bitCount == 24) {
      WriteBgr(c, to, from + (size_t)column * 3, n);
    } else if (!c.indexed) {
      ReadColorSpan(h, c.channels, from, column, n, colors.data());
      WriteColors(c, to, colors.data(), n);
    } else if (h.Rle() || h.bitCount == 8) {
      WriteIndices(c, to, from + column, n);
    } else {
      ReadIndexSpan(h, from, column, n, indices.data());
      WriteIndices(c, to, indices.data(), n);
    }
  }
}

// What may be read of p: up to the end of its global block; false when p
// lies in none.
bool BlockBytes(const void *p, size_t *size) {
  const uint8_t *start = nullptr;
  size_t blockSize = 0;
  if (!p || !kernel::FindGlobalBlock(p, &start, &blockSize))
    return false;
  *size = blockSize - (size_t)(static_cast<const uint8_t *>(p) - start);
  return true;
}

// Bits a trusted caller hands over: the rows it says; for RLE the size the
// header gives, else as much as runs of single pixels with an end of line
// per row would take (a stream needing more does nothing useful).
size_t TrustedBitsSize(const DibHeader &h, UINT scanLines) {
  if (!h.Rle())
    return (size_t)scanLines * h.stride;
  if (h.imageSize)
    return h.imageSize;
  return 2 * (size_t)h.width * h.height + 2 * (size_t)h.height + 2;
}

} // namespace

int DrawDib(HDC dc, int x, int y, int width, int height, int srcX, int srcY, UINT startScan,
            UINT scanLines, const DibHeader &h, const uint8_t *bits, size_t bitsSize) {
  DrawTarget target;
  if (width <= 0 || height <= 0 || !bits || h.width < 1 || h.height < 1 ||
      !ResolveTarget(dc, &target))
    return 0;
  Plan plan;
  if (!MakePlan(target, x, y, width, height, srcX, srcY, startScan, scanLines, h, bitsSize, &plan))
    return 0;
  std::vector<Rect> areas = VisibleAreas(target, plan.dest);
  if (areas.empty())
    return plan.lines;
  Source source;
  source.h = &h;
  source.bits = bits;
  source.startScan = startScan;
  if (h.Rle())
    DecodeVisibleLines(plan, areas, bitsSize, &source);
  display::Surface &surface = *target.surface;
  Converter c = MakeConverter(dc, h, surface.depth);
  for (const Rect &a : areas)
    DrawArea(c, plan, source, a, surface);
  ++surface.writes;
  return plan.lines;
}

void ResetDibCache() {
  ForgetExpandedRle();
}

} // namespace gdi

using namespace gdi;

namespace gdi {

bool ReadCallersDib(const BITMAPINFO *info, const void *bits, UINT colorUse, UINT scanLines,
                    DibHeader *h, size_t *bitsSize) {
  auto *header = reinterpret_cast<const uint8_t *>(info);
  size_t infoSize = MaxDibInfoSize;
  bool infoInBlock = BlockBytes(header, &infoSize);
  if (!ParseDibHeader(header, infoSize, h, colorUse))
    return false;
  // Bits that lie in no block although their header does are past its end.
  *bitsSize = 0;
  if (!BlockBytes(bits, bitsSize) && !infoInBlock)
    *bitsSize = TrustedBitsSize(*h, scanLines);
  return true;
}

} // namespace gdi

int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int srcX, int srcY,
                      UINT startScan, UINT scanLines, const void *bits, const BITMAPINFO *info,
                      UINT colorUse) {
  DibHeader h;
  size_t bitsSize = 0;
  if (!ReadCallersDib(info, bits, colorUse, scanLines, &h, &bitsSize))
    return 0;
  return DrawDib(dc, x, y, width, height, srcX, srcY, startScan, scanLines, h,
                 static_cast<const uint8_t *>(bits), bitsSize);
}
