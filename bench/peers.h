// The independent decoders Quilvo is held against. They are linked into the
// benchmark only. Each decodes one file completely and returns false when it
// could not.
#pragma once

#include <string>

namespace bench {

// giflib: open, DGifSlurp (every row of the first image), close.
bool GiflibSlurp(const std::string &path);

// libjpeg-turbo, as an application that uses it well would: the same
// options and output format as Quilvo (blue-green-red rows, as a 24-bit
// display takes them), many rows per call, into a buffer kept between runs.
struct JpegOptions {
  bool slowDct = false;
  bool fancyUpsampling = false;
  // The last row first in memory, as a bitmap holds its rows.
  bool bottomUp = false;
};
bool LibjpegDecode(const std::string &path, const JpegOptions &options);

// The bytes libjpeg holds for the DCT coefficients of every block of a
// multi-scan (progressive) picture while it decodes it: a second copy of
// the picture that the format, not the reader, asks for.
size_t JpegCoefficientBytes(const std::string &path);

// libspng, as Quilvo calls it: the progressive row API reading the file
// through a stream, 24-bit rows (RGB8) into a buffer kept between runs,
// the last row first.
bool SpngDecode(const std::string &path);
// libpng's progressive reader (png_process_data) fed 10000-byte pieces, as
// a program that decodes on a timer would use it: blue-green-red rows.
bool LibpngDecode(const std::string &path);
// libwebp's decoder of a whole file in memory, blue-green-red rows written
// last row first into a buffer kept between runs (the format Quilvo stores).
bool WebpDecode(const std::string &path);

// SDL2's BMP reader (SDL_LoadBMP), a complete surface of the file.
bool SdlLoadBmp(const std::string &path);

// The floor of any reader: the file read into memory and its last
// pixelBytes copied into a second buffer, both kept between runs.
bool ReadAndCopy(const std::string &path, size_t pixelBytes);

} // namespace bench
