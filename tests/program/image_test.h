// The fixture of the image unit's tests: the program brought up as WinMain
// does (main window, view pane, ImageBuffer, timer), pictures shown by
// name from drive c:, timer ticks sent one at a time, the pane's pixels and
// the ImageBuffer's rows read back as RGB, and pictures made and decoded by
// independent tools (ImageMagick, netpbm) in the test's own folder.
#pragma once

#include "program_test.h"

#include "image/diskreader.h"
#include "image/gif.h"
#include "image/image.h"
#include "kernel/handles.h"
#include "platform.h"
#include "win16.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace imagetest {

constexpr COLORREF PaneGrey = RGB(192, 192, 192);

struct RgbPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb; // rows top-down, 3 bytes a pixel
  bool operator==(const RgbPicture &) const = default;
};

// A binary PPM as ImageMagick and netpbm write it (no comments).
inline RgbPicture ParsePpm(const std::string &file) {
  RgbPicture picture;
  int maxValue = 0, consumed = 0;
  if (sscanf(file.c_str(), "P6 %d %d %d%n", &picture.width, &picture.height, &maxValue,
             &consumed) != 3 ||
      maxValue != 255)
    return RgbPicture{};
  size_t bytes = (size_t)picture.width * picture.height * 3;
  if (file.size() < (size_t)consumed + 1 + bytes)
    return RgbPicture{};
  picture.rgb.assign(file.begin() + consumed + 1, file.begin() + consumed + 1 + bytes);
  return picture;
}

inline void Put16(std::vector<uint8_t> &out, uint16_t v) {
  out.push_back(v & 0xFF);
  out.push_back(v >> 8);
}

inline void Put32(std::vector<uint8_t> &out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Codes packed least significant bit first, as GIF data holds them.
struct CodeStream {
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  void Put(uint32_t code, int width) {
    for (int b = 0; b < width; ++b, ++bits) {
      if (bits % 8 == 0)
        bytes.push_back(0);
      if (code >> b & 1)
        bytes.back() |= (uint8_t)(1 << (bits % 8));
    }
  }
};

// Data sub-blocks of at most blockSize bytes, then the zero-length terminator.
inline std::vector<uint8_t> SubBlocks(const std::vector<uint8_t> &data, size_t blockSize = 255) {
  std::vector<uint8_t> out;
  for (size_t at = 0; at < data.size(); at += blockSize) {
    size_t length = std::min(blockSize, data.size() - at);
    out.push_back((uint8_t)length);
    out.insert(out.end(), data.begin() + at, data.begin() + at + length);
  }
  out.push_back(0);
  return out;
}

// A plain but valid LZW stream: a clear code, every index as its root code,
// the widths growing as the standard has the table grow (a new clear when
// it is full), and the end code.
inline std::vector<uint8_t> EncodeRoots(const std::vector<uint8_t> &indices, int minCodeSize) {
  CodeStream stream;
  const int clear = 1 << minCodeSize;
  int width = minCodeSize + 1, nextFree = clear + 2;
  bool first = true;
  stream.Put(clear, width);
  for (uint8_t index : indices) {
    if (nextFree == 4096) {
      stream.Put(clear, width);
      width = minCodeSize + 1, nextFree = clear + 2, first = true;
    }
    stream.Put(index, width);
    if (!first && ++nextFree >= (1 << width) && width < 12)
      ++width;
    first = false;
  }
  stream.Put(clear + 1, width);
  return stream.bytes;
}

inline PALETTEENTRY GlobalColour(int i) {
  return {(BYTE)i, (BYTE)(2 * i), (BYTE)(255 - i), 0};
}
inline PALETTEENTRY LocalColour(int i) {
  return {(BYTE)(255 - i), (BYTE)i, (BYTE)(7 * i), 0};
}
inline COLORREF Colour(const PALETTEENTRY &c) {
  return RGB(c.peRed, c.peGreen, c.peBlue);
}

struct GifShape {
  std::string version = "89a";
  uint8_t screenFlags = 0x87;            // a global map of 256 entries
  std::vector<uint8_t> beforeImage = {}; // extension blocks
  bool image = true;
  uint16_t left = 0, top = 0, width = 4, height = 3;
  uint8_t imageFlags = 0;
  uint8_t minCodeSize = 8;
  std::vector<uint8_t> pixels = {}; // encoded by EncodeRoots; empty: all index 1
  std::vector<uint8_t> data = {};   // the image's sub-blocks as they are, when not empty
  bool trailer = true;
};

inline std::vector<uint8_t> MakeGif(const GifShape &shape) {
  std::string signature = "GIF" + shape.version;
  std::vector<uint8_t> out(signature.begin(), signature.end());
  Put16(out, shape.width);
  Put16(out, shape.height);
  out.insert(out.end(), {shape.screenFlags, 0, 0});
  if (shape.screenFlags & 0x80)
    for (int i = 0; i < 2 << (shape.screenFlags & 7); ++i) {
      PALETTEENTRY c = GlobalColour(i);
      out.insert(out.end(), {c.peRed, c.peGreen, c.peBlue});
    }
  out.insert(out.end(), shape.beforeImage.begin(), shape.beforeImage.end());
  if (shape.image) {
    out.push_back(0x2C);
    Put16(out, shape.left);
    Put16(out, shape.top);
    Put16(out, shape.width);
    Put16(out, shape.height);
    out.push_back(shape.imageFlags);
    if (shape.imageFlags & 0x80)
      for (int i = 0; i < 2 << (shape.imageFlags & 7); ++i) {
        PALETTEENTRY c = LocalColour(i);
        out.insert(out.end(), {c.peRed, c.peGreen, c.peBlue});
      }
    out.push_back(shape.minCodeSize);
    std::vector<uint8_t> data = shape.data;
    if (data.empty()) {
      std::vector<uint8_t> pixels = shape.pixels;
      if (pixels.empty())
        pixels.assign((size_t)shape.width * shape.height, 1);
      data = SubBlocks(EncodeRoots(pixels, shape.minCodeSize));
    }
    out.insert(out.end(), data.begin(), data.end());
  }
  if (shape.trailer)
    out.push_back(0x3B);
  return out;
}

// An extension block: introducer, label and its data in sub-blocks.
inline std::vector<uint8_t> Extension(uint8_t label, const std::vector<uint8_t> &data) {
  std::vector<uint8_t> out = {0x21, label};
  std::vector<uint8_t> blocks = SubBlocks(data);
  out.insert(out.end(), blocks.begin(), blocks.end());
  return out;
}

} // namespace imagetest

class ImageTest : public ProgramTest {
protected:
  void SetUp() override {
    ProgramTest::SetUp();
    platform::SetEventSink([this](const std::string &event) { events.push_back(event); });
    StartMain();
  }

  void TearDown() override {
    platform::SetEventSink(nullptr);
    ProgramTest::TearDown();
  }

  static std::string Dos(const std::string &name) { return "c:\\" + name; }

  void Show(const std::string &name) {
    lstrcpyn(SelectedPath, Dos(name).c_str(), PathSize);
    ShowSelectedFile();
  }

  // One message of the decode timer, as the main window gets it.
  void Tick() { SendMessage(MainWindow, WM_TIMER, DecodeTimer, 0); }

  // A reader that the timer advances has a decode running.
  static bool DecodeRunning() {
    for (size_t i = 0; i < ReaderCount; ++i)
      if (Readers[i].active && *Readers[i].active)
        return true;
    return false;
  }

  // Ticks until the decode has ended; the ticks it took.
  int RunDecode(int limit = 1000000) {
    int ticks = 0;
    while (DecodeRunning() && ticks < limit) {
      Tick();
      ++ticks;
    }
    return ticks;
  }

  void ShowAndDecode(const std::string &name) {
    Show(name);
    RunDecode();
  }

  // A pane of a few dozen pixels, for tests that show many small files:
  // clearing it then costs little.
  void UseSmallPane() {
    MoveWindow(MainWindow, 0, 0, 400, 140, TRUE);
    ASSERT_LT(ViewClient.right, 100);
  }

  static int OpenFiles() { return kernel::CountHandles(kernel::HandleKind::File); }

  COLORREF Pane(int x, int y) const { return GetPixel(ViewDC, x, y); }

  // The pane's top-left width x height pixels.
  imagetest::RgbPicture PaneRgb(int width, int height) const {
    imagetest::RgbPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        COLORREF c = Pane(x, y);
        picture.rgb.insert(picture.rgb.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
      }
    return picture;
  }

  // The picture in the ImageBuffer: an 8-bit one's indices through its
  // colour table, a 24- or 32-bit one's blue-green-red pixels.
  static imagetest::RgbPicture BufferRgb() {
    const BITMAPINFOHEADER *header = ImageHeader();
    imagetest::RgbPicture picture{header->biWidth, header->biHeight, {}};
    const auto *table = reinterpret_cast<const RGBQUAD *>(ImageBufferPtr + InfoHeaderSize);
    const uint32_t bytes = header->biBitCount / 8;
    const uint32_t stride = RowStride((uint32_t)picture.width * bytes);
    for (int y = 0; y < picture.height; ++y)
      for (int x = 0; x < picture.width; ++x) {
        if (bytes == 1) {
          const RGBQUAD &q = table[ImageRow(y)[x]];
          picture.rgb.insert(picture.rgb.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
          continue;
        }
        const uint8_t *p = ImageBufferPtr + InfoHeaderSize + ColorTableSize +
                           (size_t)(picture.height - 1 - y) * stride + (size_t)x * bytes;
        picture.rgb.insert(picture.rgb.end(), {p[2], p[1], p[0]});
      }
    return picture;
  }

  // The largest difference of any channel of two pictures of one size; 256
  // when their sizes differ.
  static int LargestDifference(const imagetest::RgbPicture &a, const imagetest::RgbPicture &b) {
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty())
      return 256;
    int largest = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
      largest = std::max(largest, std::abs((int)a.rgb[i] - (int)b.rgb[i]));
    return largest;
  }
  static double MeanDifference(const imagetest::RgbPicture &a, const imagetest::RgbPicture &b) {
    if (a.rgb.size() != b.rgb.size() || a.rgb.empty())
      return 256;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
      sum += std::abs((int)a.rgb[i] - (int)b.rgb[i]);
    return sum / (double)a.rgb.size();
  }

  static std::vector<uint8_t> BufferRow(int row) {
    const uint8_t *start = ImageRow(row);
    return std::vector<uint8_t>(start, start + ImageHeader()->biWidth);
  }

  static std::vector<uint8_t> BufferBytes() {
    return std::vector<uint8_t>(ImageBufferPtr, ImageBufferPtr + ImageBufferSize());
  }

  // A damaged picture file is refused: shown after a good one, the pane is
  // cleared and stays so, the file is closed, the library's message naming
  // the file goes to standard error, and its header's claim costs no memory.
  void ExpectRefused(const std::string &bad, const std::string &good) {
    ShowAndDecode(good);
    ASSERT_NE(Pane(3, 3), imagetest::PaneGrey);
    testing::internal::CaptureStderr();
    ShowAndDecode(bad);
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find(bad), std::string::npos) << message;
    EXPECT_FALSE(DecodeRunning());
    EXPECT_EQ(OpenFiles(), 0);
    EXPECT_EQ(Pane(3, 3), imagetest::PaneGrey);
    SendMessage(MainWindow, WM_PAINT, 0, 0);
    EXPECT_EQ(Pane(3, 3), imagetest::PaneGrey) << "a refused picture stays away";
    EXPECT_LT(testsupport::ResidentBytes(ImageBufferPtr, ImageBufferSize()), 32u << 20);
  }

  // Runs a command in the test's drive c: folder; true when it succeeded.
  bool Make(const std::string &command) const {
    return testsupport::Run("cd '" + driveC + "' && " + command + " 2>/dev/null");
  }

  // A picture as an independent tool decodes it into a binary PPM
  // (command: FILE for the picture, PPM for the output).
  imagetest::RgbPicture DecodedBy(std::string command, const std::string &name) const {
    for (auto [mark, value] : {std::pair<std::string, std::string>{"FILE", "'" + name + "'"},
                               {"PPM", "'" + name + ".ppm'"}})
      for (size_t at; (at = command.find(mark)) != std::string::npos;)
        command.replace(at, mark.size(), value);
    if (!Make(command))
      return {};
    return imagetest::ParsePpm(testsupport::ReadFile(Host(name + ".ppm")));
  }

  // The first image of a file as ImageMagick decodes it.
  imagetest::RgbPicture Decoded(const std::string &name) const {
    if (!Make("convert '" + name + "[0]' +repage -strip -depth 8 ppm:'" + name + ".ppm'"))
      return {};
    return imagetest::ParsePpm(testsupport::ReadFile(Host(name + ".ppm")));
  }

  std::vector<uint8_t> ReadBytes(const std::string &name) const {
    std::string bytes = testsupport::ReadFile(Host(name));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }

  // Runs action, which must end the program through a fatal message box;
  // gives the message box's event ("messagebox "title": text").
  std::string FatalMessageOf(const std::function<void()> &action) {
    AnswerDialogsWith(IDOK);
    events.clear();
    bool exited = false;
    try {
      action();
    } catch (const platform::ProgramExit &exit) {
      exited = exit.status == 0;
    }
    platform::SetIdleHook(nullptr);
    if (!exited)
      return "no exit";
    for (const std::string &event : events)
      if (event.rfind("messagebox", 0) == 0)
        return event;
    return "exit without a message box";
  }

  std::vector<std::string> events;
};
