/*
 * Decodes one image file per call with a library such as giflib, libjpeg, libspng, libpng, libwebp
 * or SDL, and reports success as a bool. Most decoders write padded 24-bit rows into file-level
 * vectors that grow when a picture needs more room and are not shrunk, so a later call may find an
 * earlier picture's bytes there. PictureOutput is shared by the PNG and WebP decoders, and
 * FileBytes by WebpDecode and ReadAndCopy, so calls must run one at a time.
 */
#include "peers.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <webp/decode.h>

namespace bench {

namespace {

// Output buffers live from run to run, as Quilvo's ImageBuffer does: both
// sides write into warm pages.
std::vector<uint8_t> JpegOutput;
// One pointer per output row into JpegOutput, refilled on each decode because a resize can move
// the pixels and the stride follows the width.
std::vector<JSAMPROW> JpegRows;
std::vector<uint8_t> FileBytes;
std::vector<uint8_t> CopiedBytes;

} // namespace

bool GiflibSlurp(const std::string &path) {
  int error = 0;
  GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif)
    return false;
  // ImageCount has to be read before the close, which frees gif. A file that parses but holds no
  // image counts as a failure.
  bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
  DGifCloseFile(gif, &error);
  return ok;
}

namespace {

// Opens path and reads its JPEG header into decoder; null when the file
// cannot be opened. The benchmark's own files are sound: the library's
// default error exit (which ends the process) stays.
FILE *ReadJpegHeader(const std::string &path, jpeg_decompress_struct *decoder,
                     jpeg_error_mgr *errors) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file)
    return nullptr;
  // The error manager must be in place before the decoder is created, and must outlive it because
  // the decoder keeps the pointer. On success the caller owns both the decoder and the file; on
  // null the decoder was never set up and must not be destroyed.
  decoder->err = jpeg_std_error(errors);
  jpeg_create_decompress(decoder);
  jpeg_stdio_src(decoder, file);
  jpeg_read_header(decoder, TRUE);
  return file;
}

} // namespace

bool LibjpegDecode(const std::string &path, const JpegOptions &options) {
  jpeg_decompress_struct decoder;
  jpeg_error_mgr errors;
  FILE *file = ReadJpegHeader(path, &decoder, &errors);
  if (!file)
    return false;
  // Reading the header fills in default parameters, so these settings must come after it and
  // before jpeg_start_decompress, which fixes them.
  decoder.dct_method = options.slowDct ? JDCT_ISLOW : JDCT_IFAST;
  decoder.do_fancy_upsampling = options.fancyUpsampling;
  decoder.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&decoder);
  size_t stride = ((size_t)decoder.output_width * 3 + 3) & ~(size_t)3;
  size_t height = decoder.output_height;
  if (JpegOutput.size() < stride * height)
    JpegOutput.resize(stride * height);
  JpegRows.resize(height);
  // With bottomUp and a height of 4, scanline 0 goes to row 3 of the buffer and scanline 3 to row
  // 0.
  for (size_t y = 0; y < height; ++y)
    JpegRows[y] = JpegOutput.data() + stride * (options.bottomUp ? height - 1 - y : y);
  // One call may return fewer rows than asked for, so the loop resumes from output_scanline, which
  // the library advances.
  while (decoder.output_scanline < decoder.output_height)
    jpeg_read_scanlines(&decoder, JpegRows.data() + decoder.output_scanline,
                        decoder.output_height - decoder.output_scanline);
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  fclose(file);
  return true;
}

// Works from the header alone, without decoding. A 16x16 picture with chroma halved both ways has
// 4 + 1 + 1 blocks of 64 two-byte coefficients, 768 bytes.
size_t JpegCoefficientBytes(const std::string &path) {
  jpeg_decompress_struct decoder;
  jpeg_error_mgr errors;
  FILE *file = ReadJpegHeader(path, &decoder, &errors);
  if (!file)
    return 0;
  size_t bytes = 0;
  for (int c = 0; c < decoder.num_components; ++c)
    bytes += (size_t)decoder.comp_info[c].width_in_blocks * decoder.comp_info[c].height_in_blocks *
             sizeof(JBLOCK);
  jpeg_destroy_decompress(&decoder);
  fclose(file);
  return bytes;
}

namespace {

std::vector<uint8_t> PictureOutput;

// Rounds a row up to a multiple of 4 bytes: a width of 5 takes 15 bytes and gives 16, a width of
// 16 stays at 48.
size_t BgrStride(uint32_t width) {
  return ((size_t)width * 3 + 3) & ~(size_t)3;
}

// A short read is reported as end of file, whatever its cause, since libspng asks for exactly the
// bytes it needs.
int ReadStream(spng_ctx *, void *file, void *destination, size_t length) {
  return fread(destination, 1, length, static_cast<FILE *>(file)) == length ? 0 : SPNG_IO_EOF;
}

// Reaches the callbacks through libpng's progressive pointer. PushInfo fills in stride and height,
// which PushRow then relies on.
struct PushState {
  png_structp png;
  png_infop info;
  size_t stride;
  uint32_t height;
};

// Runs once the header is known, before any row. The transformations bring palette, grey, 16-bit
// and alpha pictures alike to three bytes a pixel, and must be set before png_read_update_info
// applies them.
void PushInfo(png_structp png, png_infop info) {
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  auto *state = static_cast<PushState *>(png_get_progressive_ptr(png));
  state->height = png_get_image_height(png, info);
  state->stride = BgrStride(png_get_image_width(png, info));
  if (PictureOutput.size() < state->stride * state->height)
    PictureOutput.resize(state->stride * state->height);
}

void PushRow(png_structp png, png_bytep row, png_uint_32 number, int) {
  auto *state = static_cast<PushState *>(png_get_progressive_ptr(png));
  // For an interlaced picture row is null where a pass brings nothing new. Otherwise the pass's
  // pixels are merged into what earlier passes left in the same buffer row.
  if (row && number < state->height)
    png_progressive_combine_row(
        png, PictureOutput.data() + state->stride * (state->height - 1 - number), row);
}

} // namespace

bool SpngDecode(const std::string &path) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file)
    return false;
  (void)setvbuf(file, nullptr, _IOFBF, 64 * 1024);
  spng_ctx *png = spng_ctx_new(0);
  spng_set_png_stream(png, ReadStream, file);
  spng_ihdr ihdr;
  int result = spng_get_ihdr(png, &ihdr);
  size_t stride = BgrStride(ihdr.width);
  if (result == 0) {
    if (PictureOutput.size() < stride * ihdr.height)
      PictureOutput.resize(stride * ihdr.height);
    // With no buffer given, this only prepares the decode; the rows come from the loop below.
    result = spng_decode_image(png, nullptr, 0, SPNG_FMT_RGB8, SPNG_DECODE_PROGRESSIVE);
  }
  spng_row_info info;
  // row_num names the row to be decoded next, which for an interlaced picture can come up in
  // several passes. The last row yields SPNG_EOI, not 0, which ends the loop and is the only
  // result that means success.
  while (result == 0 && spng_get_row_info(png, &info) == 0)
    result = spng_decode_row(png, PictureOutput.data() + stride * (ihdr.height - 1 - info.row_num),
                             ihdr.width * 3);
  spng_ctx_free(png);
  fclose(file);
  return result == SPNG_EOI;
}

bool LibpngDecode(const std::string &path) {
  FILE *file = fopen(path.c_str(), "rb");
  if (!file)
    return false;
  PushState state{};
  state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  state.info = png_create_info_struct(state.png);
  // libpng's default error handling jumps back here, also from within the callbacks, so this
  // branch releases everything the function holds.
  if (setjmp(png_jmpbuf(state.png))) {
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    fclose(file);
    return false;
  }
  png_set_progressive_read_fn(state.png, &state, PushInfo, PushRow, nullptr);
  static uint8_t piece[10000];
  for (size_t got; (got = fread(piece, 1, sizeof piece, file)) > 0;)
    png_process_data(state.png, state.info, piece, got);
  png_destroy_read_struct(&state.png, &state.info, nullptr);
  fclose(file);
  return true;
}

bool WebpDecode(const std::string &path) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0)
    return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  if (FileBytes.size() < (size_t)st.st_size)
    FileBytes.resize((size_t)st.st_size);
  ok = ok && read(fd, FileBytes.data(), (size_t)st.st_size) == st.st_size;
  close(fd);
  WebPDecoderConfig config;
  if (!ok || !WebPInitDecoderConfig(&config) ||
      WebPGetFeatures(FileBytes.data(), (size_t)st.st_size, &config.input) != VP8_STATUS_OK)
    return false;
  size_t stride = BgrStride((uint32_t)config.input.width);
  size_t bytes = stride * (size_t)config.input.height;
  if (PictureOutput.size() < bytes)
    PictureOutput.resize(bytes);
  config.output.colorspace = MODE_BGR;
  // libwebp writes straight into PictureOutput and allocates no pixel buffer of its own, so there
  // is no output to free afterwards.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = PictureOutput.data();
  config.output.u.RGBA.stride = (int)stride;
  config.output.u.RGBA.size = bytes;
  config.options.flip = 1;
  return WebPDecode(FileBytes.data(), (size_t)st.st_size, &config) == VP8_STATUS_OK;
}

bool SdlLoadBmp(const std::string &path) {
  SDL_Surface *surface = SDL_LoadBMP(path.c_str());
  if (!surface)
    return false;
  SDL_FreeSurface(surface);
  return true;
}

bool ReadAndCopy(const std::string &path, size_t pixelBytes) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0)
    return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0;
  size_t size = ok ? (size_t)st.st_size : 0;
  // FileBytes holds at least pixelBytes even when the file is shorter, which keeps the copy below
  // within it.
  if (FileBytes.size() < std::max(size, pixelBytes))
    FileBytes.resize(std::max(size, pixelBytes));
  if (CopiedBytes.size() < pixelBytes)
    CopiedBytes.resize(pixelBytes);
  ok = ok && read(fd, FileBytes.data(), size) == (ssize_t)size;
  close(fd);
  // Skips whatever precedes the pixels: a 1000-byte file with 900 pixel bytes is copied from
  // offset 100, a shorter file than pixelBytes from 0.
  memcpy(CopiedBytes.data(), FileBytes.data() + (size >= pixelBytes ? size - pixelBytes : 0),
         pixelBytes);
  return ok;
}

} // namespace bench
