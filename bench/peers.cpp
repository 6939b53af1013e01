/*
 * Runs other decoders, and a bare read and copy, over a file by path, so that their cost can be
 * measured. Each call opens, processes and closes its own file, and the pixels are dropped or left
 * in a buffer that no caller sees. The JPEG decode and the plain read share file-level buffers
 * between runs, so two calls of the same function must not overlap.
 */
#include "peers.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace bench {

namespace {

// Output buffers live from run to run, as Quilvo's ImageBuffer does: both
// sides write into warm pages.
std::vector<uint8_t> JpegOutput;
std::vector<JSAMPROW> JpegRows;
std::vector<uint8_t> FileBytes;
std::vector<uint8_t> CopiedBytes;

} // namespace

bool GiflibSlurp(const std::string &path) {
  int error = 0;
  GifFileType *gif = DGifOpenFileName(path.c_str(), &error);
  if (!gif)
    return false;
  // The result is taken before the close, which frees gif and its image count.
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
  decoder.dct_method = options.slowDct ? JDCT_ISLOW : JDCT_IFAST;
  decoder.do_fancy_upsampling = options.fancyUpsampling;
  decoder.out_color_space = JCS_EXT_BGR;
  // The options above must be set after the header is read, which fills in defaults, and before
  // this call, which fixes the output size.
  jpeg_start_decompress(&decoder);
  // Rows are padded to a multiple of four bytes: a width of 5 gives 15 + 3 = 18, masked to 16.
  size_t stride = ((size_t)decoder.output_width * 3 + 3) & ~(size_t)3;
  size_t height = decoder.output_height;
  if (JpegOutput.size() < stride * height)
    JpegOutput.resize(stride * height);
  // Rebuilt on every run, since the stride, the row order or the buffer's address may have
  // changed.
  JpegRows.resize(height);
  for (size_t y = 0; y < height; ++y)
    JpegRows[y] = JpegOutput.data() + stride * (options.bottomUp ? height - 1 - y : y);
  // One call may deliver fewer rows than asked for, so output_scanline picks the next row pointer.
  while (decoder.output_scanline < decoder.output_height)
    jpeg_read_scanlines(&decoder, JpegRows.data() + decoder.output_scanline,
                        decoder.output_height - decoder.output_scanline);
  jpeg_finish_decompress(&decoder);
  jpeg_destroy_decompress(&decoder);
  fclose(file);
  return true;
}

size_t JpegCoefficientBytes(const std::string &path) {
  jpeg_decompress_struct decoder;
  jpeg_error_mgr errors;
  FILE *file = ReadJpegHeader(path, &decoder, &errors);
  if (!file)
    return 0;
  // The header alone gives the block counts. With 128 bytes a block, a 16x16 picture with halved
  // chroma has 4 + 1 + 1 blocks, or 768 bytes.
  size_t bytes = 0;
  for (int c = 0; c < decoder.num_components; ++c)
    bytes += (size_t)decoder.comp_info[c].width_in_blocks * decoder.comp_info[c].height_in_blocks *
             sizeof(JBLOCK);
  jpeg_destroy_decompress(&decoder);
  fclose(file);
  return bytes;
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
  // At least pixelBytes long, so the copy below stays inside the buffer when the file is shorter.
  if (FileBytes.size() < std::max(size, pixelBytes))
    FileBytes.resize(std::max(size, pixelBytes));
  if (CopiedBytes.size() < pixelBytes)
    CopiedBytes.resize(pixelBytes);
  ok = ok && read(fd, FileBytes.data(), size) == (ssize_t)size;
  close(fd);
  // A 1078-byte file with 1024 pixel bytes is copied from offset 54; a shorter file from offset 0.
  memcpy(CopiedBytes.data(), FileBytes.data() + (size >= pixelBytes ? size - pixelBytes : 0),
         pixelBytes);
  return ok;
}

} // namespace bench
