// Helpers of the display tests: raw pixels, a surface with a pattern that
// shows any shift, mirror or smoothing, and PNG files read back with
// libpng's own simplified reader (not our writer's code).
#pragma once

#include "display/display.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

inline bool ReadPng(const std::string &path, Picture *picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str()))
    return false;
  image.format = PNG_FORMAT_RGB;
  picture->width = (int)image.width;
  picture->height = (int)image.height;
  picture->rgb.assign(PNG_IMAGE_SIZE(image), 0);
  return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}

// The area, clipped to the surface, as packed RGB bytes.
inline std::vector<uint8_t> ToRgb(const display::Surface &surface, const display::Rect &area) {
  display::Rect r = display::Intersect(area, {0, 0, surface.width, surface.height});
  std::vector<uint8_t> rgb;
  rgb.reserve((size_t)r.Width() * (size_t)r.Height() * 3);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      display::Rgb c = display::PixelRgbInRow(surface.depth, surface.Row(y), x);
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  return rgb;
}

inline void PutRaw(display::Surface &s, int x, int y, uint32_t raw) {
  uint8_t *p = s.Row(y) + (size_t)x * display::BytesPerPixel(s.depth);
  if (s.depth == 8) {
    *p = (uint8_t)raw;
  } else if (s.depth == 16) {
    uint16_t v = (uint16_t)raw;
    memcpy(p, &v, 2);
  } else {
    memcpy(p, &raw, 4);
  }
}

inline uint32_t PatternRaw(int depth, int x, int y) {
  if (depth == 8)
    return (uint32_t)(x * 7 + y * 13) & 0xFF;
  if (depth == 16)
    return (uint32_t)((x * 5) & 31) << 10 | (uint32_t)((y * 7) & 31) << 5 | ((x + y) * 3 & 31);
  return (uint32_t)((x * 37) & 0xFF) << 16 | (uint32_t)((y * 59) & 0xFF) << 8 |
         ((x + y) * 17 & 0xFF);
}

// An 8-bit palette whose entries all differ, so an index error shows.
inline void FillHardwarePalette() {
  for (int i = 0; i < 256; ++i)
    display::HardwarePalette[i] = {(uint8_t)i, (uint8_t)(255 - i), (uint8_t)(i * 3)};
}

inline display::Surface PatternSurface(int width, int height, int depth) {
  display::Surface s;
  s.Allocate(width, height, depth);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      PutRaw(s, x, y, PatternRaw(depth, x, y));
  return s;
}

// The RGB of a width x height picture enlarged by repeating each pixel.
inline std::vector<uint8_t> Enlarge(const std::vector<uint8_t> &rgb, int width, int height,
                                    int scale) {
  std::vector<uint8_t> out;
  for (int y = 0; y < height * scale; ++y)
    for (int x = 0; x < width * scale; ++x) {
      const uint8_t *p = &rgb[((size_t)(y / scale) * width + x / scale) * 3];
      out.insert(out.end(), p, p + 3);
    }
  return out;
}

// The first pixel where two pictures differ, as text; "" when they match.
inline std::string FirstDifference(const std::vector<uint8_t> &got,
                                   const std::vector<uint8_t> &want, int width) {
  if (got.size() != want.size())
    return "sizes differ: " + std::to_string(got.size()) + " vs " + std::to_string(want.size());
  for (size_t i = 0; i < got.size(); i += 3)
    if (memcmp(&got[i], &want[i], 3) != 0) {
      char text[128];
      snprintf(text, sizeof text, "pixel %d,%d is %02x%02x%02x, expected %02x%02x%02x",
               (int)(i / 3 % width), (int)(i / 3 / width), got[i], got[i + 1], got[i + 2], want[i],
               want[i + 1], want[i + 2]);
      return text;
    }
  return "";
}
