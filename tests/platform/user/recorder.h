// Message sequences for the window manager's tests: a window procedure that
// records what it is given, whether it came through the queue (posted) or
// straight from SendMessage (sent), and a pump that drains the queue on the
// virtual clock without waiting.
#pragma once

#include "test_support.h"

#include "platform.h"
#include "user/user.h"
#include "win16.h"

#include <string>
#include <vector>

namespace recorder {

enum How { Sent, Posted };

struct Seen {
  HWND window;
  UINT message;
  How how;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Seen &) const = default;
};

inline std::vector<Seen> Log;
inline MSG Dispatched{}; // the posted message being dispatched now
inline int Depth = 0;    // recorder calls under way

inline LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  bool posted = Depth == 0 && Dispatched.hwnd == window && Dispatched.message == message &&
                Dispatched.wParam == wParam && Dispatched.lParam == lParam;
  Dispatched = {};
  if (message != WM_GETDLGCODE)
    Log.push_back({window, message, posted ? Posted : Sent, wParam, lParam});
  ++Depth;
  LRESULT result = DefWindowProc(window, message, wParam, lParam);
  --Depth;
  return result;
}

inline void RegisterRecorder(const char *name, UINT style = 0) {
  user::RegisterBuiltinClass(name, Recorder, style);
}

// Pumps everything that is ready without waiting.
inline void Drain() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    Dispatched = msg;
    DispatchMessage(&msg);
    Dispatched = {};
  }
}

// A shown top-level window whose child holds the focus: the window that a
// modal dialog or message box must give the keyboard back to when it ends.
struct FocusedOwner {
  HWND owner;
  HWND control;
};

inline FocusedOwner ShowFocusedOwner() {
  RegisterRecorder("Owner");
  HWND owner = CreateWindow("Owner", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, 0, 0, 0, 0);
  HWND control = CreateWindow("Owner", "", WS_CHILD | WS_VISIBLE, 0, 0, 30, 30, owner, 0, 0, 0);
  ShowWindow(owner, SW_SHOW);
  SetFocus(control);
  Drain();
  return {owner, control};
}

// The logged messages of the given kinds, in order.
inline std::vector<Seen> Only(const std::vector<UINT> &messages) {
  std::vector<Seen> out;
  for (const Seen &s : Log)
    for (UINT m : messages)
      if (s.message == m)
        out.push_back(s);
  return out;
}

inline std::string Describe(const Seen &s) {
  return "{window " + std::to_string(s.window) + ", message 0x" + std::to_string(s.message) +
         (s.how == Posted ? ", posted" : ", sent") + ", wParam " + std::to_string(s.wParam) +
         ", lParam " + std::to_string(s.lParam) + "}";
}

inline std::string Describe(const std::vector<Seen> &seen) {
  std::string out;
  for (const Seen &s : seen)
    out += Describe(s) + "\n";
  return out;
}

// The host's input, as a backend would report it for a top-level window.
inline void HostKey(int vk, int modifiers = 0) {
  display::InputEvent e;
  e.type = display::InputEvent::KeyDown;
  e.vk = vk;
  e.modifiers = modifiers;
  user::HandleInputEvent(e);
  e.type = display::InputEvent::KeyUp;
  user::HandleInputEvent(e);
}

inline void HostEvent(display::InputEvent::Type type, HWND top) {
  display::InputEvent e;
  e.type = type;
  e.window = user::GetWindow(top) ? user::GetWindow(top)->backendId : 0;
  user::HandleInputEvent(e);
}

// A click at a point of a window's client area (its own coordinates).
inline void HostClick(HWND window, int x, int y) {
  user::Window *w = user::GetWindow(window);
  user::Window *top = user::TopLevelOf(w);
  display::Rect client = user::ClientRectOnSurface(w);
  display::InputEvent e;
  e.window = top->backendId;
  e.x = client.left + x;
  e.y = client.top + y;
  e.button = 1;
  user::ForgetLastClick();
  for (auto type : {display::InputEvent::MouseDown, display::InputEvent::MouseUp}) {
    e.type = type;
    user::HandleInputEvent(e);
  }
}

} // namespace recorder
