// Screen surfaces and the backends that show them. A surface holds the
// pixels of one top-level window (or of a memory bitmap) in the display's
// own format; a backend only presents surfaces and turns the host's input
// into InputEvents. Nothing here knows about windows or the program.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace display {

struct Rgb {
  uint8_t r, g, b;
};

// Pixel formats by depth: 8 = one byte, an index into the hardware palette;
// 16 = one 16-bit word, 0RRRRRGGGGGBBBBB; 24 = one 32-bit word, 0x00RRGGBB.
// The helpers below are the only place that knows the 16- and 24-bit
// layouts: a 5-5-5 pixel keeps the high five bits of each channel, and
// widens back to 8 bits by repeating its high bits, so that full intensity
// stays 255.
int BytesPerPixel(int depth);

constexpr uint32_t Pack888(uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t)r << 16 | (uint32_t)g << 8 | b;
}
constexpr Rgb Unpack888(uint32_t pixel) {
  return {(uint8_t)(pixel >> 16), (uint8_t)(pixel >> 8), (uint8_t)pixel};
}
// From an 8-8-8 pixel (0x00RRGGBB).
constexpr uint32_t Pack555(uint32_t xrgb) {
  return (xrgb >> 9 & 0x7C00) | (xrgb >> 6 & 0x03E0) | (xrgb >> 3 & 0x001F);
}
constexpr uint32_t Pack555(uint8_t r, uint8_t g, uint8_t b) {
  return Pack555(Pack888(r, g, b));
}
constexpr uint8_t Widen5(uint32_t v) {
  return (uint8_t)(v << 3 | v >> 2);
}
constexpr Rgb Unpack555(uint32_t pixel) {
  return {Widen5(pixel >> 10 & 31), Widen5(pixel >> 5 & 31), Widen5(pixel & 31)};
}

struct Point {
  int x = 0, y = 0;
};

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};
Rect Intersect(const Rect &a, const Rect &b);

struct Surface {
  int width = 0, height = 0, depth = 24;
  size_t stride = 0;
  std::vector<uint8_t> pixels;
  uint64_t writes = 0; // bumped by every drawing call that may change pixels

  void Allocate(int w, int h, int d); // contents cleared to 0
  void Resize(int w, int h);          // keeps the overlapping top-left part
  uint8_t *Row(int y) { return pixels.data() + stride * (size_t)y; }
  const uint8_t *Row(int y) const { return pixels.data() + stride * (size_t)y; }
  Rgb PixelRgb(int x, int y) const; // black outside the surface
};

// The colour of pixel x of a row of the given depth.
Rgb PixelRgbInRow(int depth, const uint8_t *row, int x);

// The hardware palette of an 8-bit display (the system palette).
extern Rgb HardwarePalette[256];

// The area (clipped to the surface) as 8-bit RGB, each pixel repeated
// scale x scale times; false when nothing could be written.
bool SavePng(const Surface &surface, const Rect &area, int scale, const std::string &path);

// Virtual-key codes travel in events; the backend maps host keys to them.
enum Modifier { ModShift = 1, ModControl = 2, ModAlt = 4 };

struct InputEvent {
  enum Type {
    None,
    KeyDown,
    KeyUp,
    Text, // one character typed (UTF-8 in text)
    MouseMove,
    MouseDown,
    MouseUp,
    Close,       // the host's close box
    Resized,     // the host resized the window to width x height (surface pixels)
    Exposed,     // the host lost the window's contents
    Activated,   // the host gave the window the input focus
    Deactivated, // the host took the input focus away from the window
    Moved,       // the host moved the window (its window manager did)
    Wheel,       // the wheel turned by wheel (120 a notch, positive away from the user) at x, y
    Dropped,     // files dropped on the window from another program, by host path
  } type = None;
  int window = 0;   // the id that Open returned
  int x = 0, y = 0; // surface pixels, already divided by the scale
  int button = 0;   // 1 left, 2 right, 3 middle
  int vk = 0;       // virtual-key code
  int modifiers = 0;
  int width = 0, height = 0;
  int wheel = 0;
  std::string text;
  std::vector<std::string> files;
};

// The pointer's shapes that the program can ask for.
enum class Pointer { Arrow, SizeWE };

// What a host window is to the window manager: a main window, a dialog
// (transient for its owner, with no minimise or maximise buttons), or a
// pop-up (a list of choices) that the backend places itself, next to a
// point of its owner.
enum class WindowRole { Main, Dialog, PopupList };
struct OpenOptions {
  WindowRole role = WindowRole::Main;
  int owner = 0; // the id of the owner's window; 0 for none
};

class Backend {
public:
  virtual ~Backend() = default;
  virtual bool Headless() const = 0;
  // A top-level window shows surface, titled title; returns its id.
  virtual int Open(Surface *surface, const std::string &title, bool visible,
                   OpenOptions options = {}) = 0;
  virtual void Close(int id) = 0;
  virtual void SetTitle(int id, const std::string &title) = 0;
  virtual void SetVisible(int id, bool visible) = 0;
  virtual void SurfaceResized(int id) = 0; // the surface changed size
  // Whether the host may resize the window (windows open resizable).
  virtual void SetResizable(int, bool) {}
  virtual std::string Title(int id) const = 0;
  // Raises the window and gives it the host's input focus, as the window
  // system activated it.
  virtual void Activate(int) {}
  // The least size the user may give the window (surface pixels).
  virtual void SetMinimumSize(int, int, int) {}
  // A pop-up's place: its top-left at (x, below) of its owner's surface, or
  // its bottom at above when it would not fit on the screen below that;
  // returns the top-left it got, in the owner's surface pixels.
  virtual Point PlacePopup(int, int x, int below, int) { return {x, below}; }
  // The pointer's shape over every window of the program.
  virtual void SetPointer(Pointer) {}
  // Shows what changed since the last call, at most once per display frame.
  virtual void Present() = 0;
  // Waits up to timeoutMs (0: poll) for host input and appends it to events.
  virtual void Wait(int timeoutMs, std::vector<InputEvent> &events) = 0;
};

std::unique_ptr<Backend> MakeHeadlessBackend();
std::unique_ptr<Backend> MakeSdlBackend(int scale); // null when no display can be opened

} // namespace display
