// The fixture of the icon tests: the platform at depth 24, files on drive
// c:, icons drawn on the view pane's grey into a 32 x 32 memory bitmap, and
// the independent decodes (ImageMagick, icoutils) they are held against.
#pragma once

#include "icon_files.h"
#include "test_support.h"

#include "kernel/handles.h"
#include "win16.h"

#include <cstdio>
#include <string>
#include <vector>

namespace icontest {

constexpr COLORREF Grey = RGB(192, 192, 192);
constexpr int Side = 32;

// What a pixel of straight (not premultiplied) alpha becomes over grey.
inline COLORREF OverGrey(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  auto mix = [a](int c, int under) { return (uint8_t)((c * a + under * (255 - a)) / 255); };
  return RGB(mix(r, 192), mix(g, 192), mix(b, 192));
}

} // namespace icontest

class IconTest : public PlatformTest {
protected:
  static std::string Dos(const std::string &name) { return "c:\\" + name; }

  HICON Extract(const std::string &name, UINT index) const {
    return ExtractIcon(0, Dos(name).c_str(), index);
  }

  // Icons 0, 1, 2 ... of a file until the first result that is none; each
  // is drawn and destroyed. A file that is no icon or program file gives -1.
  int CountIcons(const std::string &name, int limit = 1000) const {
    for (int index = 0; index < limit; ++index) {
      HICON icon = Extract(name, (UINT)index);
      if (icon == 1)
        return index == 0 ? -1 : index;
      if (icon == 0)
        return index;
      Draw(icon);
      DestroyIcon(icon);
    }
    return limit;
  }

  // The icon drawn at (0, 0) of a 32 x 32 bitmap filled with grey, at the
  // screen's depth; the bitmap's pixels row by row.
  static std::vector<COLORREF> Draw(HICON icon, int x = 0, int y = 0) {
    HDC dc = CreateCompatibleDC(0);
    HBITMAP bitmap = CreateCompatibleBitmap(0, icontest::Side, icontest::Side);
    HGDIOBJ kept = SelectObject(dc, bitmap);
    HBRUSH grey = CreateSolidBrush(icontest::Grey);
    RECT all = {0, 0, icontest::Side, icontest::Side};
    FillRect(dc, &all, grey);
    DeleteObject(grey);
    DrawIcon(dc, x, y, icon);
    std::vector<COLORREF> pixels;
    for (int py = 0; py < icontest::Side; ++py)
      for (int px = 0; px < icontest::Side; ++px)
        pixels.push_back(GetPixel(dc, px, py));
    SelectObject(dc, kept);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
  }

  // Runs a command in the drive's folder; true when it succeeded.
  bool Make(const std::string &command) const {
    return testsupport::Run("cd '" + driveC + "' && " + command + " >/dev/null 2>&1");
  }

  // ImageMagick's decode of frame `frame` of a file, scaled to 32 x 32 by
  // averaging (or by repeating pixels when it grows), as RGBA bytes.
  std::vector<uint8_t> DecodedRgba(const std::string &name, int frame) const {
    std::string out = name + ".rgba";
    if (!Make("convert '" + name + "[" + std::to_string(frame) +
              "]' -scale 32x32! -depth 8 rgba:'" + out + "'"))
      return {};
    std::string bytes = testsupport::ReadFile(Host(out));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }

  // Counts the lines of a command's output, -1 when it fails.
  int CountLines(const std::string &command) const {
    std::string out = Host("lines.txt");
    if (!testsupport::Run(command + " > '" + out + "' 2>/dev/null"))
      return -1;
    std::string text = testsupport::ReadFile(out);
    int lines = 0;
    for (char c : text)
      lines += c == '\n';
    return lines;
  }

  static int LiveIcons() { return kernel::CountHandles(kernel::HandleKind::Icon); }
};
