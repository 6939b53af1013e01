// StretchDIBits: a rectangle of a DIB drawn into a rectangle of another
// size. HALFTONE gives each destination pixel the average of the source
// area it covers, each source pixel weighted by how much of it lies inside,
// so a picture reduced to a pane keeps its detail as tones instead of
// dropping rows and columns (beyond 16 source pixels a side, the average
// of 16 x 16 evenly spread ones); the other modes take the source pixel
// under the destination pixel's centre. As in SetDIBitsToDevice only the
// destination pixels that the clip leaves are computed, from the source
// rows and columns they cover, and no read goes past the global block the
// bits lie in. A rectangle of the same size in both is SetDIBitsToDevice's.
#include "gdi/dib.h"
#include "gdi/internal.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gdi {

namespace {

// One axis of the mapping. Destination pixel d of n covers the source span
// [d * s, (d + 1) * s) in units of 1/n of a source pixel, source pixel i
// being [i * n, (i + 1) * n). Its taps are the source pixels it averages
// and their weights: each pixel it touches, weighted by how much of it lies
// inside (the weights add up to s). A destination pixel that covers more
// than MostCovered source pixels takes that many evenly spread ones of
// weight 1 instead, so its cost stays bounded however large the picture.
constexpr int MostCovered = 16;

// The taps of count destination pixels from first on, one after another:
// those of pixel k are [start[k], start[k + 1]). Every pixel's weights add
// up to the same total.
struct Taps {
  std::vector<int32_t> source;
  std::vector<uint32_t> weight;
  std::vector<uint32_t> start;
  uint32_t total = 0;
  bool sampled = false; // spread samples: the pixels between them are not read
};

void MakeTaps(int64_t first, int count, int64_t s, int64_t n, Taps *out) {
  out->source.clear(), out->weight.clear(), out->start.clear();
  bool sampled = s > MostCovered * n;
  out->sampled = sampled;
  out->total = sampled ? MostCovered : (uint32_t)s;
  for (int64_t d = first; d < first + count; ++d) {
    out->start.push_back((uint32_t)out->source.size());
    if (sampled) {
      for (int k = 0; k < MostCovered; ++k) {
        out->source.push_back(
            (int32_t)((2 * (d * MostCovered + k) + 1) * s / (2 * n * MostCovered)));
        out->weight.push_back(1);
      }
      continue;
    }
    int64_t start = d * s, end = start + s;
    for (int64_t i = start / n; i * n < end; ++i) {
      out->source.push_back((int32_t)i);
      out->weight.push_back((uint32_t)(std::min(end, (i + 1) * n) - std::max(start, i * n)));
    }
  }
  out->start.push_back((uint32_t)out->source.size());
}

// The source pixel under the centre of destination pixel d.
int NearestOf(int64_t d, int64_t s, int64_t n) {
  return (int)((2 * d + 1) * s / (2 * n));
}

// The source rectangle's rows as colours (0x00RRGGBB). Row t counts from
// the rectangle's top; rows the bits do not hold are black.
struct SourceRows {
  const DibHeader *h = nullptr;
  const uint8_t *bits = nullptr;
  int64_t storedLines = 0;
  int srcX = 0;
  int64_t topLine = 0; // the scan line of row 0
  int lineStep = 0;    // -1 for a bottom-up DIB
  std::array<uint32_t, 256> colors{};
  DibChannels channels;
  std::vector<uint8_t> rle; // RLE: the decoded scan lines from rleFirst on
  int64_t rleFirst = 0;
  std::vector<uint8_t> indices;

  // n colours of row t from column c of the rectangle on.
  void Read(int t, int c, int n, uint32_t *out) {
    int64_t line = topLine + (int64_t)lineStep * t;
    int x = srcX + c;
    if (line < 0 || line >= storedLines) {
      std::fill(out, out + n, 0u);
      return;
    }
    const DibHeader &d = *h;
    if (d.Rle()) {
      const uint8_t *row = rle.data() + (size_t)(line - rleFirst) * d.width + x;
      for (int i = 0; i < n; ++i)
        out[i] = colors[row[i]];
      return;
    }
    const uint8_t *row = bits + (size_t)line * d.stride;
    if (d.bitCount == 8) {
      for (int i = 0; i < n; ++i)
        out[i] = colors[row[x + i]];
    } else if (d.Indexed()) {
      indices.resize((size_t)n);
      ReadIndexSpan(d, row, x, n, indices.data());
      for (int i = 0; i < n; ++i)
        out[i] = colors[indices[i]];
    } else if (d.bitCount == 24) {
      const uint8_t *bgr = row + (size_t)x * 3;
      for (int i = 0; i < n; ++i, bgr += 3)
        out[i] = display::Pack888(bgr[2], bgr[1], bgr[0]);
    } else {
      ReadColorSpan(d, channels, row, x, n, out);
    }
  }
};

// Indexed DIBs: the colour of each index, from the colour table or (for
// DIB_PAL_COLORS) from the DC's palette.
void FillColors(HDC dc, const DibHeader &h, SourceRows *source) {
  Palette &palette = PaletteOf(dc);
  for (int i = 0; i < 256; ++i) {
    if (!h.paletteIndices) {
      source->colors[i] = DibColor(h, i);
    } else if (i < h.colorCount && !palette.entries.empty()) {
      const uint8_t *e = h.colorTable + (size_t)i * 2;
      size_t index = std::min<size_t>((size_t)(e[0] | e[1] << 8), palette.entries.size() - 1);
      const PALETTEENTRY &p = palette.entries[index];
      source->colors[i] = display::Pack888(p.peRed, p.peGreen, p.peBlue);
    } else {
      source->colors[i] = 0;
    }
  }
}

// How a colour becomes a pixel of the surface.
struct Output {
  int depth = 24;
  const uint8_t *inverse = nullptr;  // at 8 bits
  const uint8_t *halftone = nullptr; // at 8 bits, dithered onto the halftone palette

  void Put(uint8_t *row, int x, int y, uint32_t rgb) const {
    if (depth == 24) {
      memcpy(row + (size_t)x * 4, &rgb, 4);
    } else if (depth == 16) {
      uint16_t w = (uint16_t)display::Pack555(rgb);
      memcpy(row + (size_t)x * 2, &w, 2);
    } else if (halftone) {
      row[x] = halftone[HalftoneEntry(rgb, x, y)];
    } else {
      row[x] = inverse[display::Pack555(rgb)];
    }
  }
};

// Where the source rectangle of sw x sh pixels lands: the destination
// rectangle in surface coordinates, before the clip.
struct Mapping {
  int64_t left = 0, top = 0, width = 0, height = 0;
  int sw = 0, sh = 0;
};

// The horizontal sums of one source row for each destination column of an
// area: red, green and blue of its taps, each by its weight. Kept for the
// last two rows, which the next destination row may take again.
struct RowSums {
  int row = -1;
  std::vector<uint32_t> sums;
};

void SumRow(SourceRows &source, int t, const Taps &columns, std::vector<uint32_t> &colors,
            std::vector<uint32_t> &sums) {
  const int low = columns.source.front();
  if (columns.sampled) {
    for (int32_t x : columns.source)
      source.Read(t, x, 1, &colors[(size_t)(x - low)]);
  } else {
    source.Read(t, low, (int)colors.size(), colors.data());
  }
  size_t count = columns.start.size() - 1;
  sums.resize(count * 3);
  for (size_t k = 0; k < count; ++k) {
    uint32_t r = 0, g = 0, b = 0;
    for (uint32_t j = columns.start[k]; j < columns.start[k + 1]; ++j) {
      uint32_t rgb = colors[(size_t)(columns.source[j] - low)], w = columns.weight[j];
      r += (rgb >> 16 & 0xFF) * w;
      g += (rgb >> 8 & 0xFF) * w;
      b += (rgb & 0xFF) * w;
    }
    sums[k * 3] = r, sums[k * 3 + 1] = g, sums[k * 3 + 2] = b;
  }
}

void DrawAveraged(SourceRows &source, const Mapping &m, const Rect &a, const Output &out,
                  display::Surface &surface) {
  Taps columns, rows;
  MakeTaps(a.left - m.left, a.Width(), m.sw, m.width, &columns);
  MakeTaps(a.top - m.top, a.Height(), m.sh, m.height, &rows);
  std::vector<uint32_t> colors((size_t)(columns.source.back() - columns.source.front() + 1));
  RowSums kept[2];
  const size_t width = (size_t)a.Width();
  std::vector<uint64_t> totals(width * 3);
  // One division for the call: a double holds every total exactly.
  const double perArea = 1.0 / ((double)columns.total * rows.total);
  const uint64_t half = (uint64_t)columns.total * rows.total / 2;
  for (int y = a.top; y < a.bottom; ++y) {
    std::fill(totals.begin(), totals.end(), 0);
    size_t k = (size_t)(y - a.top);
    for (uint32_t j = rows.start[k]; j < rows.start[k + 1]; ++j) {
      int t = rows.source[j];
      RowSums *sums = kept[0].row == t ? &kept[0] : kept[1].row == t ? &kept[1] : nullptr;
      if (!sums) {
        // The older of the two makes room.
        sums = kept[0].row < kept[1].row ? &kept[0] : &kept[1];
        SumRow(source, t, columns, colors, sums->sums);
        sums->row = t;
      }
      const uint64_t w = rows.weight[j];
      for (size_t i = 0; i < totals.size(); ++i)
        totals[i] += sums->sums[i] * w;
    }
    uint8_t *row = surface.Row(y);
    for (size_t x = 0; x < width; ++x) {
      // The small term keeps a total that is a whole multiple of the area from
      // falling a step short through the rounded reciprocal.
      auto mean = [&](size_t i) { return (uint32_t)((double)(totals[i] + half) * perArea + 1e-9); };
      out.Put(row, a.left + (int)x, y,
              display::Pack888(mean(x * 3), mean(x * 3 + 1), mean(x * 3 + 2)));
    }
  }
}

void DrawNearest(SourceRows &source, const Mapping &m, const Rect &a, const Output &out,
                 display::Surface &surface) {
  std::vector<int> columns;
  for (int x = a.left; x < a.right; ++x)
    columns.push_back(NearestOf(x - m.left, m.sw, m.width));
  int low = columns.front();
  std::vector<uint32_t> colors((size_t)(columns.back() - low + 1));
  for (int y = a.top; y < a.bottom; ++y) {
    source.Read(NearestOf(y - m.top, m.sh, m.height), low, (int)colors.size(), colors.data());
    uint8_t *row = surface.Row(y);
    for (size_t k = 0; k < columns.size(); ++k)
      out.Put(row, a.left + (int)k, y, colors[(size_t)(columns[k] - low)]);
  }
}

// RLE streams cannot be entered in the middle: the rectangle's scan lines
// are decoded once for the call.
void DecodeRectangleLines(const DibHeader &h, const uint8_t *bits, size_t bitsSize, int srcY,
                          int sh, SourceRows *source) {
  source->rleFirst = srcY;
  source->rle.resize((size_t)sh * h.width);
  DecodeRle(h, bits, bitsSize, srcY, srcY + sh, source->rle.data());
}

int StretchDib(HDC dc, const Rect &dest, const Rect &src, const DibHeader &h, const uint8_t *bits,
               size_t bitsSize, int mode) {
  DrawTarget target;
  if (!bits || !ResolveTarget(dc, &target))
    return 0;
  Mapping m;
  m.left = (int64_t)dest.left + target.originX;
  m.top = (int64_t)dest.top + target.originY;
  m.width = dest.Width(), m.height = dest.Height();
  m.sw = src.Width(), m.sh = src.Height();
  const display::Surface &s = *target.surface;
  Rect onSurface{(int)std::clamp<int64_t>(m.left, 0, s.width),
                 (int)std::clamp<int64_t>(m.top, 0, s.height),
                 (int)std::clamp<int64_t>(m.left + m.width, 0, s.width),
                 (int)std::clamp<int64_t>(m.top + m.height, 0, s.height)};
  std::vector<Rect> areas = VisibleAreas(target, onSurface);
  if (areas.empty())
    return m.sh;
  SourceRows source;
  source.h = &h;
  source.bits = bits;
  source.srcX = src.left;
  // src.top counts scan lines; row 0 of the rectangle is its top row.
  source.lineStep = h.topDown ? 1 : -1;
  source.topLine = h.topDown ? src.top : (int64_t)src.top + m.sh - 1;
  if (h.Rle()) {
    source.storedLines = h.height;
    DecodeRectangleLines(h, bits, bitsSize, src.top, m.sh, &source);
  } else {
    source.storedLines =
        bitsSize < h.rowBytes ? 0 : (int64_t)((bitsSize - h.rowBytes) / h.stride + 1);
  }
  if (h.Indexed())
    FillColors(dc, h, &source);
  else
    PrepareChannels(h, &source.channels);
  display::Surface &surface = *target.surface;
  Output out;
  out.depth = surface.depth;
  if (out.depth == 8)
    out.inverse = InverseFor(PaletteOf(dc));
  out.halftone = HalftoneSlots(dc, out.depth);
  for (const Rect &a : areas) {
    if (mode == HALFTONE)
      DrawAveraged(source, m, a, out, surface);
    else
      DrawNearest(source, m, a, out, surface);
  }
  ++surface.writes;
  return m.sh;
}

} // namespace

} // namespace gdi

using namespace gdi;

int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                  int srcHeight, const void *bits, const BITMAPINFO *info, UINT colorUse,
                  DWORD rop) {
  DC *d = gdi::GetDC(dc);
  if (!d || rop != SRCCOPY || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0)
    return 0;
  DibHeader h;
  size_t bitsSize = 0;
  if (!ReadCallersDib(info, bits, colorUse, MaxDibSide, &h, &bitsSize))
    return 0;
  if (srcX < 0 || srcY < 0 || (int64_t)srcX + srcWidth > h.width ||
      (int64_t)srcY + srcHeight > h.height)
    return 0;
  if (width == srcWidth && height == srcHeight)
    return SetDIBitsToDevice(dc, x, y, width, height, srcX, srcY, 0, (UINT)h.height, bits, info,
                             colorUse);
  Rect dest{x, y, (int)std::min<int64_t>((int64_t)x + width, INT32_MAX),
            (int)std::min<int64_t>((int64_t)y + height, INT32_MAX)};
  Rect src{srcX, srcY, srcX + srcWidth, srcY + srcHeight};
  return StretchDib(dc, dest, src, h, static_cast<const uint8_t *>(bits), bitsSize, d->stretchMode);
}
