// WebP pictures (lossy, lossless, with alpha) through libwebp's incremental
// decoder, fed from the DiskReader a piece at a time on the timer ticks;
// each tick draws the rows that have come. The library writes the rows
// straight into the ImageBuffer, last row first as a bitmap keeps them:
// 24-bit blue-green-red, or 32-bit with alpha, which each row's arrival
// composes over the pane's grey. Of an animation the first frame is shown,
// at the pane's origin as a GIF's image is. Any error of the library
// refuses the picture: the pane is cleared and a message goes to standard
// error.
#include "browser/browser.h"
#include "image/diskreader.h"
#include "image/image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <webp/decode.h>

int16_t WebpActive = 0;

namespace {

constexpr uint32_t ChunkHeaderBytes = 8;
constexpr uint32_t RiffHeaderBytes = 12;
constexpr uint32_t Vp8xBytes = 10;
constexpr uint32_t AnmfHeaderBytes = 16;
constexpr uint8_t AlphaFlag = 0x10, AnimationFlag = 0x02;
// What a tick hands the decoder at a time, until a band of rows has come.
constexpr uint16_t FeedBytes = 2048;

WebPDecoderConfig WebpConfig;
WebPIDecoder *WebpDecoder = nullptr;

struct Stream {
  uint32_t width = 0, height = 0;
  bool alpha = false;
  // The bytes still to hand over: the whole file of a still picture, the
  // first frame's chunks of an animation; none once the file ends.
  uint32_t left = 0;
  bool done = false;      // the library has every row
  uint8_t head[64] = {};  // the bytes read to learn the picture's kind
  uint32_t headBytes = 0; // of them, the ones the decoder still takes first
  uint32_t headStart = 0; // where those begin in head
};
Stream Webp;

uint32_t Le24(const uint8_t *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
}
uint32_t Le32(const uint8_t *p) {
  return Le24(p) | (uint32_t)p[3] << 24;
}

const char *StatusText(VP8StatusCode status) {
  switch (status) {
  case VP8_STATUS_OUT_OF_MEMORY:
    return "out of memory";
  case VP8_STATUS_INVALID_PARAM:
    return "the picture does not fit the frame it claims";
  case VP8_STATUS_UNSUPPORTED_FEATURE:
    return "a feature the decoder does not know";
  case VP8_STATUS_SUSPENDED:
  case VP8_STATUS_NOT_ENOUGH_DATA:
    return "the file ends before the picture does";
  default:
    return "the picture's data is damaged";
  }
}

void ReleaseDecoder() {
  WebpActive = 0;
  if (WebpDecoder) {
    WebPIDelete(WebpDecoder);
    WebpDecoder = nullptr;
    _lclose(ImageFile);
  }
}

void RefuseWebp(VP8StatusCode status) {
  fprintf(stderr, "quilvo: %s: WebP: %s\n", SelectedPath, StatusText(status));
  bool open = WebpDecoder != nullptr;
  ReleaseDecoder();
  if (!open && ImageFile != HFILE_ERROR)
    _lclose(ImageFile);
  RefusePicture();
}

// Skips n bytes of the file through the DiskReader; false at its end.
bool SkipFileBytes(uint32_t n) {
  while (n > 0 && !ReaderRanOut) {
    uint16_t piece = (uint16_t)std::min<uint32_t>(n, ReaderBufferSize);
    SkipBytes(piece);
    n -= piece;
  }
  return !ReaderRanOut;
}

// An animation: the chunks after VP8X up to the first frame (ANMF), whose
// own chunks (alpha, then the VP8 or VP8L data) are the picture shown.
bool FindFirstFrame(uint32_t riffEnd, uint32_t at) {
  while (at + ChunkHeaderBytes <= riffEnd) {
    uint8_t header[ChunkHeaderBytes];
    if (ReadBlock(header, ChunkHeaderBytes) < ChunkHeaderBytes)
      return false;
    uint32_t size = Le32(header + 4);
    at += ChunkHeaderBytes;
    if (memcmp(header, "ANMF", 4) == 0) {
      uint8_t frame[AnmfHeaderBytes];
      if (size < AnmfHeaderBytes || ReadBlock(frame, AnmfHeaderBytes) < AnmfHeaderBytes)
        return false;
      Webp.width = Le24(frame + 6) + 1;
      Webp.height = Le24(frame + 9) + 1;
      Webp.left = size - AnmfHeaderBytes;
      return true;
    }
    // Chunks are padded to an even size.
    uint32_t padded = size + (size & 1);
    if (padded < size || !SkipFileBytes(padded))
      return false;
    at += padded;
  }
  return false;
}

// Reads the file's first bytes: the size of the picture, whether it has
// alpha, and which bytes the decoder is to have.
VP8StatusCode ReadHeaders() {
  Webp = Stream{};
  Webp.headBytes = ReadBlock(Webp.head, sizeof Webp.head);
  const uint8_t *h = Webp.head;
  if (Webp.headBytes < RiffHeaderBytes + ChunkHeaderBytes)
    return VP8_STATUS_NOT_ENOUGH_DATA;
  uint32_t riffEnd = Le32(h + 4) + ChunkHeaderBytes;
  bool extended = memcmp(h + RiffHeaderBytes, "VP8X", 4) == 0;
  if (!extended) {
    WebPBitstreamFeatures features;
    VP8StatusCode status = WebPGetFeatures(h, Webp.headBytes, &features);
    if (status != VP8_STATUS_OK)
      return status;
    Webp.width = (uint32_t)features.width;
    Webp.height = (uint32_t)features.height;
    Webp.alpha = features.has_alpha != 0;
    Webp.left = riffEnd > Webp.headBytes ? riffEnd - Webp.headBytes : 0;
    return VP8_STATUS_OK;
  }
  const uint8_t *vp8x = h + RiffHeaderBytes + ChunkHeaderBytes;
  if (Webp.headBytes < RiffHeaderBytes + ChunkHeaderBytes + Vp8xBytes)
    return VP8_STATUS_NOT_ENOUGH_DATA;
  Webp.alpha = (vp8x[0] & AlphaFlag) != 0;
  Webp.width = Le24(vp8x + 4) + 1;
  Webp.height = Le24(vp8x + 7) + 1;
  if (!(vp8x[0] & AnimationFlag)) {
    Webp.left = riffEnd > Webp.headBytes ? riffEnd - Webp.headBytes : 0;
    return VP8_STATUS_OK;
  }
  // The frame's chunks alone go to the decoder: back to the end of VP8X.
  uint32_t afterVp8x = RiffHeaderBytes + ChunkHeaderBytes + Le32(h + RiffHeaderBytes + 4);
  _llseek(ImageFile, (LONG)afterVp8x, 0);
  PrimeReader();
  Webp.headBytes = 0;
  return FindFirstFrame(riffEnd, afterVp8x) ? VP8_STATUS_OK : VP8_STATUS_BITSTREAM_ERROR;
}

uint32_t BytesPerPixel() {
  return Webp.alpha ? 4 : 3;
}

uint32_t Stride() {
  return RowStride(Webp.width * BytesPerPixel());
}

// The library's rows go straight into the bitmap: its rows are counted
// from the top, so it is told to write them upside down.
VP8StatusCode StartDecoder() {
  if (Webp.width == 0 || Webp.height == 0 || Webp.width > (uint32_t)MaxPictureSide ||
      Webp.height > (uint32_t)MaxPictureSide)
    return VP8_STATUS_UNSUPPORTED_FEATURE;
  OrientPicture(UprightOrientation, Webp.width, Webp.height);
  uint32_t bytes = Stride() * Webp.height;
  ColorTableSize = 0;
  if (!ResizeImageBufferForDecode(bytes, bytes))
    return VP8_STATUS_OUT_OF_MEMORY;
  BITMAPINFOHEADER *header = ImageHeader();
  header->biWidth = (LONG)Webp.width;
  header->biHeight = (LONG)Webp.height;
  header->biBitCount = (WORD)(BytesPerPixel() * 8);
  InstallHalftonePalette();
  if (!WebPInitDecoderConfig(&WebpConfig))
    return VP8_STATUS_INVALID_PARAM;
  WebPDecBuffer &out = WebpConfig.output;
  out.colorspace = Webp.alpha ? MODE_BGRA : MODE_BGR;
  out.is_external_memory = 1;
  out.width = (int)Webp.width;
  out.height = (int)Webp.height;
  out.u.RGBA.rgba = ImageBufferPtr + InfoHeaderSize;
  out.u.RGBA.stride = (int)Stride();
  out.u.RGBA.size = bytes;
  WebpConfig.options.flip = 1;
  WebpDecoder = WebPIDecode(nullptr, 0, &WebpConfig);
  return WebpDecoder ? VP8_STATUS_OK : VP8_STATUS_OUT_OF_MEMORY;
}

// Rows the library has written, counted from the top.
int32_t RowsDecoded() {
  int lastRow = 0;
  if (!WebPIDecGetRGB(WebpDecoder, &lastRow, nullptr, nullptr, nullptr))
    return 0;
  return std::clamp<int32_t>(lastRow, 0, (int32_t)Webp.height);
}

// Rows with alpha composed over the pane's grey; the fourth byte becomes
// the bitmap's reserved 0.
void ComposeRows(int32_t first, int32_t end) {
  for (int32_t y = first; y < end; ++y) {
    uint8_t *p = ImageBufferPtr + InfoHeaderSize + (size_t)(Webp.height - 1 - y) * Stride();
    for (uint32_t x = 0; x < Webp.width; ++x, p += 4) {
      uint8_t alpha = p[3];
      p[0] = OverPane(p[0], alpha);
      p[1] = OverPane(p[1], alpha);
      p[2] = OverPane(p[2], alpha);
      p[3] = 0;
    }
  }
}

// Hands the decoder its next bytes: first those read with the headers.
VP8StatusCode Feed() {
  uint8_t piece[FeedBytes];
  uint32_t count;
  const uint8_t *from = piece;
  if (Webp.headBytes > 0) {
    from = Webp.head + Webp.headStart;
    count = Webp.headBytes;
    Webp.headBytes = 0;
  } else {
    uint16_t asked = (uint16_t)std::min<uint32_t>(Webp.left, FeedBytes);
    count = asked ? ReadBlock(piece, asked) : 0;
    Webp.left -= std::min(Webp.left, count);
    if (count < asked)
      Webp.left = 0;
  }
  if (count == 0)
    return VP8_STATUS_NOT_ENOUGH_DATA;
  return WebPIAppend(WebpDecoder, from, count);
}

} // namespace

void WebpStart() {
  CurrentRow = 0;
  WebpActive = 0;
  ImageFile = _lopen(SelectedPath, OF_READ);
  if (ImageFile == HFILE_ERROR)
    return;
  PrimeReader();
  VP8StatusCode status = ReadHeaders();
  if (status == VP8_STATUS_OK)
    status = StartDecoder();
  if (status != VP8_STATUS_OK) {
    RefuseWebp(status);
    return;
  }
  WebpActive = 1;
}

// Feeds the decoder until a band of rows more has come, or the picture is
// whole; draws what came.
// The work is the rows' pixels, and a pixel for every byte fed that
// brought no row (the data before the first).
uint32_t WebpStep() {
  if (!WebpActive)
    return 0;
  int32_t first = CurrentRow, rows = first;
  while (!Webp.done && rows < first + BandRows) {
    VP8StatusCode status = Feed();
    if (status == VP8_STATUS_OK)
      Webp.done = true;
    else if (status != VP8_STATUS_SUSPENDED) {
      RefuseWebp(status);
      return 0;
    }
    rows = RowsDecoded();
  }
  if (Webp.alpha)
    ComposeRows(first, rows);
  CurrentRow = (int16_t)rows;
  DrawDecodedRows(first, rows);
  return std::max<uint32_t>(RowPixels(rows - first), FeedBytes);
}

bool WebpFinished() {
  return Webp.done;
}

// A frame smaller than it claimed leaves rows the library never wrote.
void WebpFinish() {
  ClearUndecodedRows();
  ReleaseDecoder();
}

void WebpAbort() {
  if (!WebpActive)
    return;
  ClearUndecodedRows();
  ReleaseDecoder();
}

void ResetWebp() {
  ReleaseDecoder();
  Webp = Stream{};
}
