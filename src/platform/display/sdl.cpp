// The SDL2 screen: one host window per top-level surface, shown at an
// integer scale with nearest-neighbour sampling, and the host's input as
// InputEvents carrying virtual-key codes.
#include "display/display.h"
#include "display/internal.h"
#include "text/characters.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

namespace display {

namespace {

// Virtual-key codes (public values of the period's keyboard interface).
enum : int {
  VkBack = 0x08,
  VkTab = 0x09,
  VkClear = 0x0C,
  VkReturn = 0x0D,
  VkShift = 0x10,
  VkControl = 0x11,
  VkMenu = 0x12,
  VkPause = 0x13,
  VkCapital = 0x14,
  VkEscape = 0x1B,
  VkSpace = 0x20,
  VkPrior = 0x21,
  VkNext = 0x22,
  VkEnd = 0x23,
  VkHome = 0x24,
  VkLeft = 0x25,
  VkUp = 0x26,
  VkRight = 0x27,
  VkDown = 0x28,
  VkSnapshot = 0x2C,
  VkInsert = 0x2D,
  VkDelete = 0x2E,
  VkApps = 0x5D,
  VkNumpad0 = 0x60,
  VkMultiply = 0x6A,
  VkAdd = 0x6B,
  VkSubtract = 0x6D,
  VkDecimal = 0x6E,
  VkDivide = 0x6F,
  VkF1 = 0x70,
  VkNumlock = 0x90,
  VkScroll = 0x91,
  VkOem1 = 0xBA, // ;:
  VkOemPlus = 0xBB,
  VkOemComma = 0xBC,
  VkOemMinus = 0xBD,
  VkOemPeriod = 0xBE,
  VkOem2 = 0xBF, // /?
  VkOem3 = 0xC0, // `~
  VkOem4 = 0xDB, // [{
  VkOem5 = 0xDC, // \|
  VkOem6 = 0xDD, // ]}
  VkOem7 = 0xDE, // '"
  VkOem102 = 0xE2,
};

struct KeyCode {
  int host; // SDL keycode or scancode, by table
  int vk;
};

// Punctuation by the character the key types, so the code follows the
// keyboard layout as far as the layout has these characters at all.
constexpr KeyCode PunctuationBySymbol[] = {
    {';', VkOem1},      {'=', VkOemPlus}, {',', VkOemComma}, {'-', VkOemMinus},
    {'.', VkOemPeriod}, {'/', VkOem2},    {'`', VkOem3},     {'[', VkOem4},
    {'\\', VkOem5},     {']', VkOem6},    {'\'', VkOem7},
};

// Keys by their position: the named keys, and the punctuation of the US
// layout for layouts whose symbols are elsewhere.
constexpr KeyCode KeysByScancode[] = {
    {SDL_SCANCODE_RETURN, VkReturn},
    {SDL_SCANCODE_KP_ENTER, VkReturn},
    {SDL_SCANCODE_ESCAPE, VkEscape},
    {SDL_SCANCODE_BACKSPACE, VkBack},
    {SDL_SCANCODE_TAB, VkTab},
    {SDL_SCANCODE_SPACE, VkSpace},
    {SDL_SCANCODE_INSERT, VkInsert},
    {SDL_SCANCODE_DELETE, VkDelete},
    {SDL_SCANCODE_HOME, VkHome},
    {SDL_SCANCODE_END, VkEnd},
    {SDL_SCANCODE_PAGEUP, VkPrior},
    {SDL_SCANCODE_PAGEDOWN, VkNext},
    {SDL_SCANCODE_LEFT, VkLeft},
    {SDL_SCANCODE_UP, VkUp},
    {SDL_SCANCODE_RIGHT, VkRight},
    {SDL_SCANCODE_DOWN, VkDown},
    {SDL_SCANCODE_LSHIFT, VkShift},
    {SDL_SCANCODE_RSHIFT, VkShift},
    {SDL_SCANCODE_LCTRL, VkControl},
    {SDL_SCANCODE_RCTRL, VkControl},
    {SDL_SCANCODE_LALT, VkMenu},
    {SDL_SCANCODE_RALT, VkMenu},
    {SDL_SCANCODE_CAPSLOCK, VkCapital},
    {SDL_SCANCODE_NUMLOCKCLEAR, VkNumlock},
    {SDL_SCANCODE_SCROLLLOCK, VkScroll},
    {SDL_SCANCODE_PAUSE, VkPause},
    {SDL_SCANCODE_PRINTSCREEN, VkSnapshot},
    {SDL_SCANCODE_APPLICATION, VkApps},
    {SDL_SCANCODE_KP_DIVIDE, VkDivide},
    {SDL_SCANCODE_KP_MULTIPLY, VkMultiply},
    {SDL_SCANCODE_KP_MINUS, VkSubtract},
    {SDL_SCANCODE_KP_PLUS, VkAdd},
    {SDL_SCANCODE_SEMICOLON, VkOem1},
    {SDL_SCANCODE_EQUALS, VkOemPlus},
    {SDL_SCANCODE_COMMA, VkOemComma},
    {SDL_SCANCODE_MINUS, VkOemMinus},
    {SDL_SCANCODE_PERIOD, VkOemPeriod},
    {SDL_SCANCODE_SLASH, VkOem2},
    {SDL_SCANCODE_GRAVE, VkOem3},
    {SDL_SCANCODE_LEFTBRACKET, VkOem4},
    {SDL_SCANCODE_BACKSLASH, VkOem5},
    {SDL_SCANCODE_NONUSHASH, VkOem5},
    {SDL_SCANCODE_RIGHTBRACKET, VkOem6},
    {SDL_SCANCODE_APOSTROPHE, VkOem7},
    {SDL_SCANCODE_NONUSBACKSLASH, VkOem102},
};

// The keypad's 1-9, 0 and decimal point without Num Lock: the keys printed
// beneath the digits.
constexpr int KeypadWithoutNumlock[] = {VkEnd,  VkDown, VkNext,  VkLeft,   VkClear, VkRight,
                                        VkHome, VkUp,   VkPrior, VkInsert, VkDelete};

int Lookup(const KeyCode *table, size_t count, int host) {
  for (size_t i = 0; i < count; ++i)
    if (table[i].host == host)
      return table[i].vk;
  return 0;
}

int KeypadKey(SDL_Scancode code, bool numlock) {
  int index = code - SDL_SCANCODE_KP_1; // KP_1 .. KP_9, KP_0, KP_PERIOD in order
  if (!numlock)
    return KeypadWithoutNumlock[index];
  if (code == SDL_SCANCODE_KP_PERIOD)
    return VkDecimal;
  return code == SDL_SCANCODE_KP_0 ? VkNumpad0 : VkNumpad0 + 1 + index;
}

// Letters follow the layout; the digit row gives digits on every layout
// (even where its unshifted symbols are punctuation); the rest goes by
// position. 0 for keys the period's keyboards did not have.
int VirtualKey(const SDL_Keysym &key) {
  SDL_Scancode code = key.scancode;
  if (key.sym >= 'a' && key.sym <= 'z')
    return 'A' + (key.sym - 'a');
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return '1' + (code - SDL_SCANCODE_1);
  if (code == SDL_SCANCODE_0)
    return '0';
  if (int vk = Lookup(PunctuationBySymbol, std::size(PunctuationBySymbol), key.sym))
    return vk;
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return 'A' + (code - SDL_SCANCODE_A);
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
    return VkF1 + (code - SDL_SCANCODE_F1);
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_PERIOD)
    return KeypadKey(code, (key.mod & KMOD_NUM) != 0);
  return Lookup(KeysByScancode, std::size(KeysByScancode), code);
}

int Modifiers(int sdlMod) {
  return ((sdlMod & KMOD_SHIFT) ? ModShift : 0) | ((sdlMod & KMOD_CTRL) ? ModControl : 0) |
         ((sdlMod & KMOD_ALT) ? ModAlt : 0);
}

int MouseButton(uint8_t sdlButton) {
  switch (sdlButton) {
  case SDL_BUTTON_LEFT:
    return 1;
  case SDL_BUTTON_RIGHT:
    return 2;
  case SDL_BUTTON_MIDDLE:
    return 3;
  default:
    return 0;
  }
}

// Towards minus infinity, so a captured pointer left of the window stays
// left of it.
int FloorDiv(int v, int d) {
  return v >= 0 ? v / d : -((-v + d - 1) / d);
}

// Surface rows to host rows of 0x00RRGGBB words.
using RowConverter = void (*)(const uint8_t *row, int width, uint32_t *out);

uint32_t Xrgb(Rgb c) {
  return Pack888(c.r, c.g, c.b);
}

void ConvertRow8(const uint8_t *row, int width, uint32_t *out) {
  for (int x = 0; x < width; ++x)
    out[x] = Xrgb(HardwarePalette[row[x]]);
}

void ConvertRow16(const uint8_t *row, int width, uint32_t *out) {
  for (int x = 0; x < width; ++x)
    out[x] = Xrgb(PixelRgbInRow(16, row, x));
}

void ConvertRow24(const uint8_t *row, int width, uint32_t *out) {
  memcpy(out, row, (size_t)width * 4);
}

RowConverter ConverterFor(int depth) {
  return depth == 8 ? ConvertRow8 : depth == 16 ? ConvertRow16 : ConvertRow24;
}

using Clock = std::chrono::steady_clock;

// Set once the process ends through exit(), which is how Xlib ends a
// program whose display went away (the session ended, the server died).
// Taking the windows down then would wait forever for replies from a server
// that is gone, burning a processor; the system frees everything anyway.
bool ProcessExiting = false;

void NoteProcessExit() {
  ProcessExiting = true;
}

struct SdlWindow {
  Surface *surface = nullptr;
  std::string title;
  bool visible = false;
  bool shownOnce = false;
  WindowRole role = WindowRole::Main;
  int owner = 0;
  SDL_Window *window = nullptr;
  uint64_t presentedWrites = 0;
  bool needsPresent = true; // never shown yet, or exposed
  // Sizes we asked the host for: their confirmations are not the user's.
  // Reporting a late confirmation as the user's resize would make the
  // window bounce between two sizes.
  std::vector<std::pair<int, int>> requestedSizes;
};
constexpr size_t MaxRequestedSizes = 8;

class SdlBackend : public Backend {
public:
  explicit SdlBackend(int scale) : scale(std::max(1, scale)) {
    SDL_DisplayMode mode;
    int hz =
        SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    frame = std::chrono::microseconds(1000000 / hz);
    SDL_StartTextInput();
  }
  ~SdlBackend() override {
    if (ProcessExiting)
      return;
    for (auto &[id, w] : windows)
      Destroy(w);
    windows.clear();
    for (SDL_Cursor *&pointer : pointers)
      if (pointer) {
        SDL_FreeCursor(pointer);
        pointer = nullptr;
      }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Headless() const override { return false; }

  int Open(Surface *surface, const std::string &title, bool visible,
           OpenOptions options = {}) override {
    SdlWindow &w = windows[++lastId];
    w.surface = surface;
    w.title = title;
    w.visible = visible;
    w.shownOnce = visible;
    w.role = options.role;
    w.owner = Find(options.owner) ? options.owner : 0;
    auto [width, height] = HostSize(*surface);
    uint32_t flags = visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (w.role == WindowRole::PopupList)
      flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
    else
      flags |= SDL_WINDOW_RESIZABLE;
    // The window manager reads the kind when the window is made.
    if (w.role == WindowRole::Dialog)
      SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE_DIALOG");
    SDL_Point at = Placement(w, width, height);
    w.window =
        SDL_CreateWindow(characters::ToUtf8(title).c_str(), at.x, at.y, width, height, flags);
    if (SdlWindow *owner = Find(w.owner);
        w.window && owner && owner->window && w.role == WindowRole::Dialog)
      SDL_SetWindowModalFor(w.window, owner->window);
    if (w.role == WindowRole::Dialog)
      SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "");
    if (w.window && !managerWatched)
      managerWatched = WatchWindowManager(w.window);
    return lastId;
  }

  void Close(int id) override {
    auto it = windows.find(id);
    if (it == windows.end())
      return;
    bool handBack = it->second.role == WindowRole::PopupList && it->second.visible;
    int owner = it->second.owner;
    Destroy(it->second);
    windows.erase(it);
    if (focused == id)
      focused = 0;
    // A pop-up shown where it could not be shown without the input focus
    // (a host other than an X server) took it; its owner gets it back.
    if (SdlWindow *o = Find(owner); handBack && o && o->window && o->visible)
      SDL_SetWindowInputFocus(o->window);
  }

  void SetTitle(int id, const std::string &title) override {
    if (SdlWindow *w = Find(id)) {
      w->title = title;
      if (w->window)
        SDL_SetWindowTitle(w->window, characters::ToUtf8(title).c_str());
    }
  }

  void SetVisible(int id, bool visible) override {
    SdlWindow *w = Find(id);
    if (!w || w->visible == visible)
      return;
    w->visible = visible;
    w->needsPresent = visible;
    if (!w->window)
      return;
    if (visible && !w->shownOnce && w->role != WindowRole::PopupList) {
      // The size is known for sure now: the place follows it.
      auto [width, height] = HostSize(*w->surface);
      SDL_Point at = Placement(*w, width, height);
      SDL_SetWindowPosition(w->window, at.x, at.y);
    }
    if (visible) {
      w->shownOnce = true;
      // A pop-up leaves the keyboard with its owner, whose menu or list
      // takes the keys: the host's focus moving while a key is held would
      // bring that key again, as if pressed anew.
      if (w->role != WindowRole::PopupList || !ShowWithoutFocus(w->window))
        SDL_ShowWindow(w->window);
    } else {
      SDL_HideWindow(w->window);
    }
  }

  void Activate(int id) override {
    SdlWindow *w = Find(id);
    if (!w || !w->window || !w->visible)
      return;
    // Raising asks a window manager; the input focus is set as well, since
    // without one nobody else would give it.
    SDL_RaiseWindow(w->window);
    SDL_SetWindowInputFocus(w->window);
  }

  void SetMinimumSize(int id, int width, int height) override {
    if (SdlWindow *w = Find(id); w && w->window)
      SDL_SetWindowMinimumSize(w->window, std::max(1, width) * scale, std::max(1, height) * scale);
  }

  Point PlacePopup(int id, int x, int below, int above) override {
    SdlWindow *w = Find(id);
    SdlWindow *owner = w ? Find(w->owner) : nullptr;
    if (!w || !w->window || !owner || !owner->window)
      return {x, below};
    int ox, oy;
    SDL_GetWindowPosition(owner->window, &ox, &oy);
    auto [width, height] = HostSize(*w->surface);
    SDL_Rect area = UsableArea(owner->window);
    SDL_Point at{ox + x * scale, oy + below * scale};
    if (at.y + height > area.y + area.h)
      at.y = oy + above * scale - height;
    at.x = std::clamp(at.x, area.x, std::max(area.x, area.x + area.w - width));
    at.y = std::clamp(at.y, area.y, std::max(area.y, area.y + area.h - height));
    SDL_SetWindowPosition(w->window, at.x, at.y);
    return {FloorDiv(at.x - ox, scale), FloorDiv(at.y - oy, scale)};
  }

  void SetResizable(int id, bool resizable) override {
    if (SdlWindow *w = Find(id); w && w->window)
      SDL_SetWindowResizable(w->window, resizable ? SDL_TRUE : SDL_FALSE);
  }

  void SurfaceResized(int id) override {
    SdlWindow *w = Find(id);
    if (!w || !w->window)
      return;
    auto size = HostSize(*w->surface);
    int width, height;
    SDL_GetWindowSize(w->window, &width, &height);
    if (std::pair(width, height) != size) {
      // A host that never confirms (a tiling manager) must not grow the list.
      if (w->requestedSizes.size() == MaxRequestedSizes)
        w->requestedSizes.erase(w->requestedSizes.begin());
      w->requestedSizes.push_back(size);
      SDL_SetWindowSize(w->window, size.first, size.second);
    }
    w->needsPresent = true;
  }

  std::string Title(int id) const override {
    auto it = windows.find(id);
    return it == windows.end() ? std::string() : it->second.title;
  }

  void Present() override {
    if (!AnyWindowToPresent()) {
      presentWaiting = false;
      return;
    }
    Clock::time_point now = Clock::now();
    if (presentedOnce && now - lastPresent < frame) {
      presentWaiting = true;
      return;
    }
    for (auto &[id, w] : windows)
      if (NeedsPresent(w))
        Draw(w);
    lastPresent = now;
    presentedOnce = true;
    presentWaiting = false;
  }

  void SetPointer(Pointer pointer) override {
    int index = pointer == Pointer::SizeWE ? 1 : 0;
    if (!pointers[index])
      pointers[index] =
          SDL_CreateSystemCursor(index ? SDL_SYSTEM_CURSOR_SIZEWE : SDL_SYSTEM_CURSOR_ARROW);
    if (pointers[index])
      SDL_SetCursor(pointers[index]);
  }

  void Wait(int timeoutMs, std::vector<InputEvent> &events) override {
    int wait = timeoutMs < 0 ? INT_MAX : timeoutMs;
    if (presentWaiting)
      wait = std::min(wait, MillisecondsToNextFrame());
    SDL_Event e;
    bool got = SDL_PollEvent(&e);
    if (!got && wait != 0) {
      // On an X server the connection is waited on here, not by SDL.
      if (WaitForServer(wait == INT_MAX ? -1 : wait))
        got = SDL_PollEvent(&e);
      else
        got = wait == INT_MAX ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, wait);
    }
    if (got) {
      Translate(e, events);
      while (SDL_PollEvent(&e))
        Translate(e, events);
    }
    if (presentWaiting || AnyWindowToPresent())
      Present();
  }

private:
  std::pair<int, int> HostSize(const Surface &s) const {
    return {std::max(1, s.width) * scale, std::max(1, s.height) * scale};
  }

  // The screen's area that panels and docks leave free, on the display of
  // the given window (the first display without one).
  static SDL_Rect UsableArea(SDL_Window *on) {
    int index = on ? std::max(0, SDL_GetWindowDisplayIndex(on)) : 0;
    SDL_Rect area{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(index, &area) != 0 || area.w <= 0 || area.h <= 0)
      SDL_GetDisplayBounds(index, &area);
    return area;
  }

  // Centred on its owner (or on the screen) and inside the usable area; a
  // window taller or wider than that keeps its top-left corner, where the
  // caption and the menu bar are, on the screen.
  SDL_Point Placement(const SdlWindow &w, int width, int height) {
    SdlWindow *owner = Find(w.owner);
    SDL_Window *ownerWindow = owner ? owner->window : nullptr;
    SDL_Rect area = UsableArea(ownerWindow);
    if (area.w <= 0 || area.h <= 0)
      return {SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED};
    SDL_Rect around = area;
    if (ownerWindow && owner->visible) {
      SDL_GetWindowPosition(ownerWindow, &around.x, &around.y);
      SDL_GetWindowSize(ownerWindow, &around.w, &around.h);
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    if (ownerWindow)
      SDL_GetWindowBordersSize(ownerWindow, &top, &left, &bottom, &right);
    SDL_Point at{around.x + (around.w - width) / 2, around.y + (around.h - height) / 2};
    at.x =
        std::clamp(at.x, area.x + left, std::max(area.x + left, area.x + area.w - width - right));
    at.y =
        std::clamp(at.y, area.y + top, std::max(area.y + top, area.y + area.h - height - bottom));
    return at;
  }

  SdlWindow *Find(int id) {
    auto it = windows.find(id);
    return it == windows.end() ? nullptr : &it->second;
  }

  // Our id of the host window an event is for (0 if none of ours).
  int IdOf(uint32_t sdlWindowId) const {
    for (auto &[id, w] : windows)
      if (w.window && SDL_GetWindowID(w.window) == sdlWindowId)
        return id;
    return 0;
  }

  // Our window that keys and text are for. When none of ours has the host's
  // focus, the server still sends them to the window under the pointer
  // where the focus follows the pointer (a window manager that replaced
  // another leaves it so), and they are that window's.
  int KeyboardWindowId(uint32_t sdlWindowId) const {
    if (sdlWindowId == 0)
      if (SDL_Window *pointed = SDL_GetMouseFocus())
        sdlWindowId = SDL_GetWindowID(pointed);
    return IdOf(sdlWindowId);
  }

  static void Destroy(SdlWindow &w) {
    if (w.window)
      SDL_DestroyWindow(w.window);
    w.window = nullptr;
  }

  static bool NeedsPresent(const SdlWindow &w) {
    return w.visible && w.window && (w.needsPresent || w.surface->writes != w.presentedWrites);
  }

  bool AnyWindowToPresent() const {
    for (auto &[id, w] : windows)
      if (NeedsPresent(w))
        return true;
    return false;
  }

  int MillisecondsToNextFrame() const {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(lastPresent + frame - Clock::now());
    return (int)std::max<int64_t>(0, left.count());
  }

  // One row of the surface, each pixel repeated scale times and cut to
  // width, into the host's row in its own pixel format.
  void PutRow(const Surface &s, int y, int width, const SDL_PixelFormat *format, void *out) {
    bool direct = format->format == SDL_PIXELFORMAT_RGB888 && scale == 1;
    uint32_t *xrgb = direct ? (uint32_t *)out : hostRow.data();
    RowConverter convert = ConverterFor(s.depth);
    if (scale == 1) {
      convert(s.Row(y), std::min(width, s.width), xrgb);
    } else {
      convert(s.Row(y), s.width, sourceRow.data());
      for (int x = 0; x < width; ++x)
        xrgb[x] = sourceRow[x / scale];
    }
    if (!direct)
      SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_RGB888, xrgb, width * 4, format->format, out,
                        width * format->BytesPerPixel);
  }

  // The surface, scaled, into the host window's own framebuffer (shared
  // memory with the X server where it has it); what the surface does not
  // cover while a resize is under way is black. No renderer: making one
  // loads the whole OpenGL stack, which costs a start-up several times
  // what everything else does, to show a picture that needs no more than
  // a copy.
  void Draw(SdlWindow &w) {
    const Surface &s = *w.surface;
    SDL_Surface *target = SDL_GetWindowSurface(w.window);
    if (!target || SDL_LockSurface(target) != 0)
      return;
    int width = std::min(target->w, s.width * scale);
    int height = std::min(target->h, s.height * scale);
    hostRow.resize((size_t)std::max(width, 1));
    sourceRow.resize((size_t)std::max(s.width, 1));
    auto *pixels = (uint8_t *)target->pixels;
    for (int y = 0; y < height; ++y) {
      uint8_t *out = pixels + (size_t)target->pitch * y;
      if (y % scale == 0)
        PutRow(s, y / scale, width, target->format, out);
      else
        memcpy(out, out - target->pitch, (size_t)width * target->format->BytesPerPixel);
    }
    SDL_UnlockSurface(target);
    uint32_t black = SDL_MapRGB(target->format, 0, 0, 0);
    SDL_Rect right{width, 0, target->w - width, target->h};
    SDL_Rect below{0, height, width, target->h - height};
    SDL_FillRect(target, &right, black);
    SDL_FillRect(target, &below, black);
    SDL_UpdateWindowSurface(w.window);
    w.presentedWrites = s.writes;
    w.needsPresent = false;
  }

  void Add(std::vector<InputEvent> &events, InputEvent::Type type, int id, InputEvent e = {}) {
    e.type = type;
    e.window = id;
    events.push_back(std::move(e));
  }

  void TranslateKey(const SDL_KeyboardEvent &key, std::vector<InputEvent> &events) {
    int id = KeyboardWindowId(key.windowID);
    int vk = VirtualKey(key.keysym);
    if (!id || !vk)
      return;
    InputEvent e;
    e.vk = vk;
    e.modifiers = Modifiers(key.keysym.mod);
    Add(events, key.type == SDL_KEYDOWN ? InputEvent::KeyDown : InputEvent::KeyUp, id, e);
  }

  void TranslateMouse(uint32_t sdlWindowId, InputEvent::Type type, int x, int y, int button,
                      std::vector<InputEvent> &events) {
    int id = IdOf(sdlWindowId);
    if (!id || (type != InputEvent::MouseMove && !button))
      return;
    InputEvent e;
    e.x = FloorDiv(x, scale);
    e.y = FloorDiv(y, scale);
    e.button = button;
    e.modifiers = Modifiers(SDL_GetModState());
    Add(events, type, id, e);
  }

  // A turn of the wheel in 120ths of a notch, as the period's later system
  // counted it; a wheel whose host reverses it is turned back. Shift held
  // turns the view sideways: the program sees the keys, as with a click.
  void TranslateWheel(const SDL_MouseWheelEvent &wheel, std::vector<InputEvent> &events) {
    int id = IdOf(wheel.windowID);
    if (!id || wheel.y == 0)
      return;
    InputEvent e;
    int notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    e.wheel = notches * 120;
    e.x = FloorDiv(wheel.mouseX, scale);
    e.y = FloorDiv(wheel.mouseY, scale);
    e.modifiers = Modifiers(SDL_GetModState());
    Add(events, InputEvent::Wheel, id, e);
  }

  // The files of one drop come one event each, between its begin and its
  // end; they go on together, as one drop.
  void TranslateDrop(const SDL_DropEvent &drop, std::vector<InputEvent> &events) {
    if (drop.type == SDL_DROPFILE && drop.file) {
      dropFiles.push_back(drop.file);
      dropWindow = drop.windowID;
    }
    if (drop.file)
      SDL_free(drop.file);
    if (drop.type == SDL_DROPCOMPLETE) {
      int id = IdOf(drop.windowID ? drop.windowID : dropWindow);
      if (id && !dropFiles.empty()) {
        InputEvent e;
        e.files = std::move(dropFiles);
        Add(events, InputEvent::Dropped, id, e);
      }
      dropFiles.clear();
      dropWindow = 0;
    }
  }

  void TranslateSizeChange(int id, int width, int height, std::vector<InputEvent> &events) {
    SdlWindow &w = windows[id];
    w.needsPresent = true;
    auto &asked = w.requestedSizes;
    auto confirmed = std::find(asked.begin(), asked.end(), std::pair(width, height));
    if (confirmed != asked.end()) {
      asked.erase(asked.begin(), confirmed + 1);
      return;
    }
    InputEvent e;
    e.width = width / scale;
    e.height = height / scale;
    if (e.width == w.surface->width && e.height == w.surface->height)
      return;
    Add(events, InputEvent::Resized, id, e);
  }

  void TranslateWindowEvent(const SDL_WindowEvent &event, std::vector<InputEvent> &events) {
    int id = IdOf(event.windowID);
    if (!id)
      return;
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      Add(events, InputEvent::Close, id);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      TranslateSizeChange(id, event.data1, event.data2, events);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      // The surface holds the whole window, so showing it again is all an
      // uncovered window needs.
      windows[id].needsPresent = true;
      break;
    case SDL_WINDOWEVENT_SHOWN:
      windows[id].needsPresent = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      focused = id;
      Add(events, InputEvent::Activated, id);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      Add(events, InputEvent::Deactivated, id);
      KeepFocus();
      break;
    case SDL_WINDOWEVENT_MOVED:
      Add(events, InputEvent::Moved, id);
      break;
    }
  }

  // Where no window manager runs, nobody but us gives the input focus: when
  // it is left on no window (the window manager ended, or took it away as
  // it went), the window that had it takes it back, so that the keyboard
  // goes on working without a click.
  void KeepFocus() {
    SdlWindow *w = Find(focused);
    if (w && w->window && w->visible && FocusLeftToUs())
      SDL_SetWindowInputFocus(w->window);
  }

  void Translate(const SDL_Event &e, std::vector<InputEvent> &events) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      TranslateKey(e.key, events);
      break;
    case SDL_TEXTINPUT:
      if (int id = KeyboardWindowId(e.text.windowID)) {
        InputEvent t;
        t.text = e.text.text;
        Add(events, InputEvent::Text, id, t);
      }
      break;
    case SDL_MOUSEMOTION:
      TranslateMouse(e.motion.windowID, InputEvent::MouseMove, e.motion.x, e.motion.y, 0, events);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      TranslateMouse(e.button.windowID,
                     e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::MouseDown : InputEvent::MouseUp,
                     e.button.x, e.button.y, MouseButton(e.button.button), events);
      break;
    case SDL_MOUSEWHEEL:
      TranslateWheel(e.wheel, events);
      break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE:
      TranslateDrop(e.drop, events);
      break;
    case SDL_WINDOWEVENT:
      TranslateWindowEvent(e.window, events);
      break;
    case SDL_QUIT:
      for (auto &[id, w] : windows)
        Add(events, InputEvent::Close, id);
      break;
    case SDL_SYSWMEVENT:
      if (WindowManagerLeft(*e.syswm.msg))
        KeepFocus();
      break;
    }
  }

  int scale;
  std::map<int, SdlWindow> windows;
  int lastId = 0;  // ids start at 1: 0 means "no window" to callers
  int focused = 0; // the window that the host gave the input focus last
  bool managerWatched = false;
  Clock::duration frame;
  Clock::time_point lastPresent;
  bool presentedOnce = false;
  bool presentWaiting = false;
  std::vector<uint32_t> sourceRow, hostRow; // 0x00RRGGBB
  std::vector<std::string> dropFiles;       // of the drop that is coming in
  uint32_t dropWindow = 0;
  SDL_Cursor *pointers[2] = {nullptr, nullptr};
};

bool HostHasDisplay() {
  const char *x11 = getenv("DISPLAY");
  const char *wayland = getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

} // namespace

std::unique_ptr<Backend> MakeSdlBackend(int scale) {
  if (!HostHasDisplay())
    return nullptr;
  // A viewer is a desktop program: Ctrl+C and kill end it as usual, the
  // screen saver and the compositor keep working, and closing the last
  // window is the program's business.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return nullptr;
  // X11 draws a window's framebuffer itself, through shared memory; SDL's
  // default there would go through OpenGL. Other hosts keep their default,
  // which may be the only way they have.
  if (const char *driver = SDL_GetCurrentVideoDriver(); driver && strcmp(driver, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    NameDecorationHintAtom();
  }
  // Registered after the static that holds the backend was made, so it runs
  // before that static's destructor.
  static bool exitNoted = atexit(NoteProcessExit) == 0;
  (void)exitNoted;
  return std::make_unique<SdlBackend>(scale);
}

} // namespace display
