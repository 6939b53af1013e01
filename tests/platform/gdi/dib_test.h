// Helpers of the DIB tests: a little-endian byte builder for headers made
// field by field, and BMP fixtures made by ImageMagick and netpbm together
// with ImageMagick's own decode of them.
#pragma once

#include "gdi/dib.h"
#include "test_support.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dibtest {

struct Bytes {
  std::vector<uint8_t> v;

  Bytes &U8(uint8_t b) {
    v.push_back(b);
    return *this;
  }
  Bytes &U16(uint16_t w) { return U8(w & 0xFF).U8(w >> 8); }
  Bytes &U32(uint32_t d) { return U16(d & 0xFFFF).U16(d >> 16); }
  Bytes &I32(int32_t d) { return U32((uint32_t)d); }
  Bytes &Zeros(size_t n) {
    v.insert(v.end(), n, 0);
    return *this;
  }
  Bytes &Append(const std::vector<uint8_t> &more) {
    v.insert(v.end(), more.begin(), more.end());
    return *this;
  }
  size_t Size() const { return v.size(); }
};

// A BITMAPINFOHEADER: 40 bytes, or longer (52, 56, 64, 108, 124) with the
// masks of the v2-v5 headers at bytes 40-55 and zeros after them.
struct InfoFields {
  uint32_t size = 40;
  int32_t width = 1, height = 1;
  uint16_t planes = 1, bitCount = 8;
  uint32_t compression = BI_RGB;
  uint32_t imageSize = 0;
  uint32_t clrUsed = 0;
  uint32_t masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha: headers of 52 bytes and more
};

inline Bytes InfoHeader(const InfoFields &f) {
  Bytes b;
  b.U32(f.size)        // biSize
      .I32(f.width)    // biWidth
      .I32(f.height)   // biHeight: negative for top-down rows
      .U16(f.planes)   // biPlanes
      .U16(f.bitCount) // biBitCount
      .U32(f.compression)
      .U32(f.imageSize) // biSizeImage
      .I32(2835)        // biXPelsPerMeter
      .I32(2835)        // biYPelsPerMeter
      .U32(f.clrUsed)
      .U32(0); // biClrImportant
  if (f.size > 40)
    for (int i = 0; i < 4 && b.Size() + 4 <= f.size; ++i)
      b.U32(f.masks[i]);
  if (b.Size() < f.size)
    b.Zeros(f.size - b.Size()); // colour space, end points, gamma, intent...
  return b;
}

// A 12-byte BITMAPCOREHEADER.
inline Bytes CoreHeader(uint16_t width, uint16_t height, uint16_t bitCount, uint16_t planes = 1) {
  Bytes b;
  b.U32(12).U16(width).U16(height).U16(planes).U16(bitCount);
  return b;
}

// A colour table whose entry i is the grey i * step (4-byte RGBQUADs, or
// the 3-byte RGBTRIPLEs of core headers).
inline Bytes GreyTable(int entries, int step, int entrySize = 4) {
  Bytes b;
  for (int i = 0; i < entries; ++i) {
    uint8_t v = (uint8_t)(i * step);
    b.U8(v).U8(v).U8(v);
    if (entrySize == 4)
      b.U8(0);
  }
  return b;
}

inline std::vector<uint8_t> ToBytes(const std::string &s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// The picture every ImageMagick fixture starts from: 13 x 7 (an odd width,
// so rows are padded), every channel varying on its own.
inline bool MakeSourcePicture(const std::string &dir) {
  return testsupport::Run("convert -size 13x7 xc:black -channel R -fx 'i/w' -channel G -fx 'j/h' "
                          "-channel B -fx '((i*7+j*3)%11)/10' +channel '" +
                          dir + "/source.png'");
}

struct BmpFixture {
  const char *name;
  const char *options; // convert's options and the output's format prefix
  const char *netpbm;  // when set, convert writes PPM into this ppmtobmp command
  bool alpha;          // compare the alpha channel too
};

// Independent encoders' files in every header and pixel format they write.
inline const std::vector<BmpFixture> &BmpFixtures() {
  static const std::vector<BmpFixture> fixtures = {
      {"bmp3 24-bit", "BMP3:", nullptr, false},
      {"bmp2 core header 24-bit", "BMP2:", nullptr, false},
      {"v5 header 24-bit", "BMP:", nullptr, false},
      {"v4 header 24-bit", "-define bmp:format=bmp4 BMP:", nullptr, false},
      {"v5 5-6-5 bitfields", "-define bmp:subtype=RGB565 BMP:", nullptr, false},
      {"v5 5-5-5 bitfields", "-define bmp:subtype=RGB555 BMP:", nullptr, false},
      {"bmp3 5-6-5 masks after the header", "-define bmp:subtype=RGB565 BMP3:", nullptr, false},
      {"v5 32-bit with alpha", "-alpha on -channel A -fx '(i+1)/w' +channel BMP:", nullptr, true},
      {"bmp3 32-bit with alpha",
       "-alpha on -channel A -fx '(i+1)/w' +channel -define bmp3:alpha=true BMP3:", nullptr, true},
      {"bmp3 8-bit palette", "-colors 200 -type palette BMP3:", nullptr, false},
      {"bmp3 rle8", "-colors 200 -type palette -compress RLE BMP3:", nullptr, false},
      {"bmp3 4-bit palette", "-colors 16 -type palette BMP3:", nullptr, false},
      {"bmp2 core header 4-bit", "-colors 16 -type palette BMP2:", nullptr, false},
      {"bmp3 1-bit", "-monochrome BMP3:", nullptr, false},
      {"netpbm 4-bit", "-colors 16", "ppmtobmp -windows -bpp 4", false},
      {"netpbm os/2 8-bit", "-colors 100", "ppmtobmp -os2 -bpp 8", false},
  };
  return fixtures;
}

// Makes the fixture's file in dir and ImageMagick's decode of it as RGBA
// bytes, top row first. False when a tool is missing or fails.
inline bool MakeBmpFixture(const std::string &dir, const BmpFixture &f, std::vector<uint8_t> *file,
                           std::vector<uint8_t> *rgba) {
  std::string source = "'" + dir + "/source.png' ", out = dir + "/fixture.bmp";
  std::string make = f.netpbm ? "convert " + source + f.options + " ppm:- | " + f.netpbm + " > '" +
                                    out + "' 2>/dev/null"
                              : "convert " + source + f.options + "'" + out + "'";
  if (!testsupport::Run(make) ||
      !testsupport::Run("convert '" + out + "' -depth 8 'rgba:" + dir + "/fixture.rgba'"))
    return false;
  *file = ToBytes(testsupport::ReadFile(dir + "/fixture.bmp"));
  *rgba = ToBytes(testsupport::ReadFile(dir + "/fixture.rgba"));
  return !file->empty() && !rgba->empty();
}

} // namespace dibtest
