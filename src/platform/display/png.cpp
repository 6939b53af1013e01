// Screenshots as PNG files: 8-bit RGB, enlarged by repeating pixels so a
// shot at scale 2 shows exactly what a scaled window shows.
#include "display/display.h"

#include <png.h>

#include <cstdio>
#include <sys/stat.h>

namespace display {

namespace {

// The widest row we write: far beyond any screen, and small enough that
// row sizes cannot overflow.
constexpr long MaxPngWidth = 1L << 20;

// One scaled row of the area as RGB bytes.
void ScaleRow(const Surface &surface, const Rect &area, int y, int scale, png_byte *out) {
  for (int x = area.left; x < area.right; ++x) {
    Rgb c = PixelRgbInRow(surface.depth, surface.Row(y), x);
    for (int i = 0; i < scale; ++i) {
      *out++ = c.r;
      *out++ = c.g;
      *out++ = c.b;
    }
  }
}

// libpng reports errors by longjmp, so this frame holds no object with a
// destructor; the row buffer belongs to the caller.
bool WritePng(FILE *file, const Surface &surface, const Rect &area, int scale, png_byte *row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png)
    return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, (png_uint_32)(area.Width() * scale), (png_uint_32)(area.Height() * scale),
               8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = area.top; y < area.bottom; ++y) {
    ScaleRow(surface, area, y, scale, row);
    for (int i = 0; i < scale; ++i)
      png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

} // namespace

bool SavePng(const Surface &surface, const Rect &area, int scale, const std::string &path) {
  Rect r = Intersect(area, {0, 0, surface.width, surface.height});
  if (r.Empty() || scale < 1 || (long)r.Width() * scale > MaxPngWidth ||
      (long)r.Height() * scale > MaxPngWidth)
    return false;
  std::vector<png_byte> row((size_t)r.Width() * (size_t)scale * 3);
  FILE *file = fopen(path.c_str(), "wb");
  if (!file)
    return false;
  struct stat st;
  bool regular = fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
  bool written = WritePng(file, surface, r, scale, row.data());
  if (fclose(file) != 0)
    written = false;
  // A shot that did not reach the disk whole must not pass for one; only a
  // plain file is ours to remove (never a device or pipe named as the target).
  if (!written && regular)
    remove(path.c_str());
  return written;
}

} // namespace display
