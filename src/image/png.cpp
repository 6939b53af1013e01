// PNG pictures through libspng, decoded a band of rows per timer tick as a
// GIF is: the library reads the file through the DiskReader and hands over
// one row at a time. A palette picture is stored as 8-bit indices with its
// colour table and shown through its palette; every other kind (grey, grey
// and alpha, RGB, RGBA, 1 to 16 bits) as 24-bit rows, alpha composed over
// the pane's grey. Gamma is left as stored. An interlaced picture is shown
// pass by pass, each pixel of a pass standing in for the block that the
// later passes fill in. An eXIf chunk's orientation stands the picture
// upright. Any error of the library refuses the picture: the pane is
// cleared and the library's message goes to standard error.
#include "browser/browser.h"
#include "image/diskreader.h"
#include "image/image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <spng.h>

int16_t PngActive = 0;

namespace {

// Ancillary chunks the library keeps (text, profiles, EXIF) may not take
// more than this; the image data is streamed, whatever its size.
constexpr size_t PngChunkLimit = 4u << 20;
constexpr size_t PngChunkCacheLimit = 16u << 20;

// The Adam7 passes: first column and row, steps, and the block of the
// picture each of a pass's pixels stands for until later passes come.
struct Pass {
  uint8_t x, y, dx, dy, blockWidth, blockHeight;
};
constexpr Pass Adam7[7] = {{0, 0, 8, 8, 8, 8}, {4, 0, 8, 8, 4, 8}, {0, 4, 4, 8, 4, 4},
                           {2, 0, 4, 4, 2, 4}, {0, 2, 2, 4, 2, 2}, {1, 0, 2, 2, 1, 2},
                           {0, 1, 1, 2, 1, 1}};

spng_ctx *PngDecoder = nullptr;

// How the picture comes from the library and is stored.
struct Layout {
  uint32_t width = 0, height = 0; // as decoded
  int format = SPNG_FMT_RGB8;     // asked of the library
  bool indexed = false;           // 8-bit indices and a colour table
  uint8_t indexBits = 8;          // bits of an index in the library's rows
  bool alpha = false;             // RGBA rows, composed as they are stored
  bool interlaced = false;
  uint32_t bytesPerPixel = 3; // stored
};
Layout Picture;
bool PngRowsDone = false;

// One row as the library writes it, and the same row as the bitmap stores it.
uint8_t LibraryRow[MaxPictureSide * 4];
uint8_t StoredPixels[MaxPictureSide * 3];

// The library asks for exact byte counts; the DiskReader gives them in
// pieces of its block size.
int ReadFromDiskReader(spng_ctx *, void *, void *destination, size_t length) {
  auto *to = static_cast<uint8_t *>(destination);
  while (length > 0) {
    uint16_t piece = (uint16_t)std::min<size_t>(length, ReaderBufferSize);
    if (ReadBlock(to, piece) < piece)
      return SPNG_IO_EOF;
    to += piece;
    length -= piece;
  }
  return 0;
}

void ReleaseDecoder() {
  PngActive = 0;
  if (PngDecoder) {
    spng_ctx_free(PngDecoder);
    PngDecoder = nullptr;
    _lclose(ImageFile);
  }
}

void RefusePng(int error) {
  fprintf(stderr, "quilvo: %s: %s\n", SelectedPath, spng_strerror(error));
  ReleaseDecoder();
  RefusePicture();
}

// Palette pictures keep their indices, but for interlaced ones of fewer
// than 8 bits: the library places only whole bytes where the passes put
// them, so those come as colours of the palette (which is still realized
// on an 8-bit display, so each is shown exactly).
void ChooseLayout(const spng_ihdr &ihdr, bool hasTransparency) {
  Picture = Layout{};
  Picture.width = ihdr.width;
  Picture.height = ihdr.height;
  Picture.interlaced = ihdr.interlace_method != 0;
  bool palette = ihdr.color_type == SPNG_COLOR_TYPE_INDEXED;
  Picture.indexed = palette && (!Picture.interlaced || ihdr.bit_depth == 8);
  Picture.alpha =
      !Picture.indexed && (ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                           ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || hasTransparency);
  if (Picture.indexed) {
    Picture.format = SPNG_FMT_PNG;
    Picture.indexBits = ihdr.bit_depth;
    Picture.bytesPerPixel = 1;
  } else {
    Picture.format = Picture.alpha ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8;
  }
}

// The palette with each entry's transparency composed over the pane's
// grey; 256 entries, black past the file's.
void BuildPngPalette() {
  spng_plte plte;
  spng_trns trns;
  uint32_t colours = spng_get_plte(PngDecoder, &plte) == 0 ? plte.n_entries : 0;
  uint32_t alphas = spng_get_trns(PngDecoder, &trns) == 0 ? trns.n_type3_entries : 0;
  PaletteRecord.palVersion = 0x300;
  PaletteRecord.palNumEntries = 256;
  for (uint32_t i = 0; i < 256; ++i) {
    PALETTEENTRY &entry = PaletteRecord.palPalEntry[i];
    if (i >= colours) {
      entry = PALETTEENTRY{0, 0, 0, 0};
      continue;
    }
    uint8_t alpha = i < alphas ? trns.type3_alpha[i] : 255;
    const spng_plte_entry &c = plte.entries[i];
    entry =
        PALETTEENTRY{OverPane(c.red, alpha), OverPane(c.green, alpha), OverPane(c.blue, alpha), 0};
  }
}

// Rows stored in order from the top may be left uncleared until drawn.
bool SizeImageBuffer() {
  uint32_t width = UprightWidth(), height = UprightHeight();
  if (Picture.indexed)
    return PrepareIndexedPicture(width, height, 256);
  uint32_t rowBytes = RowStride(width * 3) * height;
  ColorTableSize = 0;
  bool inOrder = !Picture.interlaced && (PictureOrientation == 1 || PictureOrientation == 2);
  if (!(inOrder ? ResizeImageBufferForDecode(rowBytes, rowBytes) : ResizeImageBuffer(rowBytes)))
    return false;
  BITMAPINFOHEADER *header = ImageHeader();
  header->biWidth = (LONG)width;
  header->biHeight = (LONG)height;
  header->biBitCount = 24;
  return true;
}

int16_t PngOrientation() {
  spng_exif exif;
  if (spng_get_exif(PngDecoder, &exif) != 0)
    return UprightOrientation;
  return ExifOrientation(reinterpret_cast<const uint8_t *>(exif.data), (uint32_t)exif.length);
}

int StartDecode() {
  spng_set_image_limits(PngDecoder, MaxPictureSide, MaxPictureSide);
  spng_set_chunk_limits(PngDecoder, PngChunkLimit, PngChunkCacheLimit);
  spng_set_png_stream(PngDecoder, ReadFromDiskReader, nullptr);
  spng_ihdr ihdr;
  if (int error = spng_get_ihdr(PngDecoder, &ihdr))
    return error;
  spng_trns trns;
  ChooseLayout(ihdr, spng_get_trns(PngDecoder, &trns) == 0);
  int flags = SPNG_DECODE_PROGRESSIVE | (Picture.alpha ? SPNG_DECODE_TRNS : 0);
  if (int error = spng_decode_image(PngDecoder, nullptr, 0, Picture.format, flags))
    return error;
  OrientPicture(PngOrientation(), Picture.width, Picture.height);
  bool palette = ihdr.color_type == SPNG_COLOR_TYPE_INDEXED;
  if (palette)
    BuildPngPalette();
  if (!SizeImageBuffer())
    return SPNG_EMEM;
  // Without a new palette the old one stays: wrong colours, nothing worse.
  if (palette)
    (void)InstallPalette();
  else
    InstallHalftonePalette();
  return 0;
}

// The bitmap's row of upright row y, when rows go straight in.
uint8_t *BitmapRow(uint32_t y) {
  uint32_t stride = RowStride(UprightWidth() * Picture.bytesPerPixel);
  return ImageBufferPtr + InfoHeaderSize + ColorTableSize +
         (size_t)(UprightHeight() - 1 - y) * stride;
}

void ToBgr(const uint8_t *rgb, uint8_t *bgr, uint32_t count) {
  for (uint32_t x = 0; x < count; ++x, rgb += 3, bgr += 3) {
    uint8_t red = rgb[0];
    bgr[0] = rgb[2];
    bgr[1] = rgb[1];
    bgr[2] = red;
  }
}

void ComposeToBgr(const uint8_t *rgba, uint8_t *bgr, uint32_t count) {
  for (uint32_t x = 0; x < count; ++x, rgba += 4, bgr += 3) {
    uint8_t alpha = rgba[3];
    bgr[0] = OverPane(rgba[2], alpha);
    bgr[1] = OverPane(rgba[1], alpha);
    bgr[2] = OverPane(rgba[0], alpha);
  }
}

// Indices of 1, 2 or 4 bits, the leftmost in the high bits of each byte.
void UnpackIndices(const uint8_t *packed, uint8_t *indices, uint32_t count, uint8_t bits) {
  const uint8_t mask = (uint8_t)((1 << bits) - 1);
  for (uint32_t x = 0; x < count; ++x) {
    uint32_t bit = x * bits;
    indices[x] = (uint8_t)(packed[bit / 8] >> (8 - bits - bit % 8) & mask);
  }
}

// The bytes of one row as the library writes it.
size_t LibraryRowBytes() {
  if (Picture.indexed)
    return ((size_t)Picture.width * Picture.indexBits + 7) / 8;
  return (size_t)Picture.width * (Picture.alpha ? 4 : 3);
}

// Decodes the next row of a picture that is not interlaced and stores it.
int DecodeSequentialRow(uint32_t y) {
  const bool straight = PictureOrientation == UprightOrientation;
  uint8_t *out = straight ? BitmapRow(y) : StoredPixels;
  // RGB and 8-bit indices come straight into the row they are stored in.
  bool inPlace = !Picture.alpha && (!Picture.indexed || Picture.indexBits == 8);
  int result = spng_decode_row(PngDecoder, inPlace ? out : LibraryRow, LibraryRowBytes());
  if (result != 0 && result != SPNG_EOI)
    return result;
  if (Picture.indexed && Picture.indexBits < 8)
    UnpackIndices(LibraryRow, out, Picture.width, Picture.indexBits);
  else if (Picture.alpha)
    ComposeToBgr(LibraryRow, out, Picture.width);
  else if (!Picture.indexed)
    ToBgr(out, out, Picture.width);
  if (!straight)
    StoreDecodedRow((int32_t)y, StoredPixels, Picture.bytesPerPixel);
  return result;
}

// Up to a band of rows, then draws them; rows gets how many.
int DecodeSequentialBand(int32_t *rows) {
  int32_t first = CurrentRow;
  int result = 0;
  while (result == 0 && (uint32_t)CurrentRow < Picture.height) {
    result = DecodeSequentialRow((uint32_t)CurrentRow);
    if (result != 0 && result != SPNG_EOI)
      return result;
    ++CurrentRow;
    if (CurrentRow % BandRows == 0)
      break;
  }
  if (result == SPNG_EOI || (uint32_t)CurrentRow >= Picture.height)
    PngRowsDone = true;
  DrawDecodedRows(first, CurrentRow);
  *rows = CurrentRow - first;
  return 0;
}

// The pixels of a pass row (columns pass.x, pass.x + pass.dx, ... of the
// library's full-width row) in the bitmap's form, one after another.
uint32_t TakePassPixels(const Pass &pass, uint8_t *out) {
  if (Picture.width <= pass.x)
    return 0;
  uint32_t count = (Picture.width - pass.x + pass.dx - 1) / pass.dx;
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t x = pass.x + k * pass.dx;
    if (Picture.indexed)
      out[k] = LibraryRow[x];
    else if (Picture.alpha)
      ComposeToBgr(LibraryRow + x * 4, out + k * 3, 1);
    else
      ToBgr(LibraryRow + x * 3, out + k * 3, 1);
  }
  return count;
}

// Fills, for each pixel of a pass row, the block it stands for: decoded
// rows y to y + blockHeight, its column to the next of the pass.
void FillBlocks(const Pass &pass, uint32_t y, const uint8_t *pixels, uint32_t count) {
  const uint32_t bytes = Picture.bytesPerPixel;
  uint32_t rows = std::min<uint32_t>(pass.blockHeight, Picture.height - y);
  for (uint32_t r = 0; r < rows; ++r) {
    if (PictureOrientation != UprightOrientation) {
      for (uint32_t k = 0; k < count; ++k)
        FillDecodedPixels(y + r, pass.x + k * pass.dx, pass.blockWidth, pixels + k * bytes, bytes);
      continue;
    }
    uint8_t *row = BitmapRow(y + r);
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t x = pass.x + k * pass.dx;
      uint32_t end = std::min<uint32_t>(x + pass.blockWidth, Picture.width);
      for (; x < end; ++x)
        memcpy(row + x * bytes, pixels + k * bytes, bytes);
    }
  }
}

// Up to a band of one pass's rows, then draws the blocks they filled;
// decoded gets how many rows of the pass.
int DecodePassBand(int32_t *decoded) {
  int result = 0;
  int bandPass = -1;
  int32_t firstRow = 0, endRow = 0;
  for (int rows = 0; rows < BandRows && result == 0; ++rows) {
    spng_row_info info;
    if (spng_get_row_info(PngDecoder, &info) != 0)
      break;
    if (bandPass >= 0 && info.pass != bandPass)
      break; // the next pass starts again at the top: a band of its own
    const Pass &pass = Adam7[std::min<int>(info.pass, 6)];
    result = spng_decode_row(PngDecoder, LibraryRow, LibraryRowBytes());
    if (result != 0 && result != SPNG_EOI)
      return result;
    uint32_t count = TakePassPixels(pass, StoredPixels);
    FillBlocks(pass, info.row_num, StoredPixels, count);
    if (bandPass < 0) {
      bandPass = info.pass;
      firstRow = (int32_t)info.row_num;
    }
    endRow = std::min<int32_t>((int32_t)(info.row_num + pass.blockHeight), (int32_t)Picture.height);
    CurrentRow = (int16_t)(info.row_num + 1);
    ++*decoded;
  }
  if (result == SPNG_EOI) {
    PngRowsDone = true;
    CurrentRow = (int16_t)Picture.height;
  }
  if (bandPass >= 0)
    DrawDecodedRows(firstRow, endRow, false);
  return 0;
}

} // namespace

void PngStart() {
  CurrentRow = 0;
  PngActive = 0;
  PngRowsDone = false;
  ImageFile = _lopen(SelectedPath, OF_READ);
  if (ImageFile == HFILE_ERROR)
    return;
  PrimeReader();
  PngDecoder = spng_ctx_new(0);
  if (!PngDecoder) {
    _lclose(ImageFile);
    RefusePng(SPNG_EMEM);
    return;
  }
  PngActive = 1;
  if (int error = StartDecode())
    RefusePng(error);
}

uint32_t PngStep() {
  if (!PngActive)
    return 0;
  int32_t rows = 0;
  int error = Picture.interlaced ? DecodePassBand(&rows) : DecodeSequentialBand(&rows);
  if (error) {
    RefusePng(error);
    return 0;
  }
  return RowPixels(rows);
}

bool PngFinished() {
  return PngRowsDone;
}

void PngFinish() {
  ReleaseDecoder();
}

void PngAbort() {
  if (!PngActive)
    return;
  ClearUndecodedRows();
  ReleaseDecoder();
}

void ResetPng() {
  ReleaseDecoder();
  Picture = Layout{};
  PngRowsDone = false;
}
