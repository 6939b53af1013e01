// Message sequences for the window manager's tests: a window procedure that
// records what it is given, whether it came through the queue (posted) or
// straight from SendMessage (sent), and whether DefWindowProc sent it while
// it handled another message; a pump that drains the queue on the virtual
// clock without waiting; and tables of the messages a test expects, checked
// row by row, with the differences printed in hex at the line of the check.
#pragma once

#include "test_support.h"

#include "platform.h"
#include "user/user.h"
#include "win16.h"

#include <cstdio>
#include <initializer_list>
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
  bool byDefWindowProc = false; // sent while DefWindowProc handled another message
  // The first five: what a test built the old way, without the flags of a
  // sequence, compares.
  bool operator==(const Seen &o) const {
    return window == o.window && message == o.message && how == o.how && wParam == o.wParam &&
           lParam == o.lParam;
  }
};

inline std::vector<Seen> Log;
inline MSG Dispatched{}; // the posted message being dispatched now
inline int Depth = 0;    // recorder calls under way

inline LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  bool posted = Depth == 0 && Dispatched.hwnd == window && Dispatched.message == message &&
                Dispatched.wParam == wParam && Dispatched.lParam == lParam;
  Dispatched = {};
  if (message != WM_GETDLGCODE)
    Log.push_back({window, message, posted ? Posted : Sent, wParam, lParam, Depth > 0});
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

// Such a window, and another top-level window shown after it, which is
// active and holds the focus.
struct TwoWindows {
  HWND main;
  HWND control; // main's child, whose focus main keeps
  HWND other;
};

inline TwoWindows ShowTwoWindows() {
  auto [main, control] = ShowFocusedOwner();
  HWND other = CreateWindow("Owner", "Other", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, 0);
  ShowWindow(other, SW_SHOW);
  Drain();
  return {main, control, other};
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

inline std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

inline std::string Describe(const Seen &s) {
  return "{window " + Hex(s.window) + ", message " + Hex(s.message) +
         (s.how == Posted ? ", posted" : ", sent") +
         (s.byDefWindowProc ? " by DefWindowProc" : "") + ", wParam " + Hex(s.wParam) +
         ", lParam " + Hex((uint32_t)s.lParam) + "}";
}

inline std::string Describe(const std::vector<Seen> &seen) {
  std::string out;
  for (const Seen &s : seen)
    out += "  " + Describe(s) + "\n";
  return out;
}

// A row of an expected sequence: the window and the message, how it comes,
// and the parameters where the row asks for them.
enum Flag : unsigned {
  sent = 1,       // straight from SendMessage
  posted = 2,     // through the queue
  defwinproc = 4, // sent by DefWindowProc while it handled another message
  optional = 8,   // may be missing
  wparam = 16,    // wParam is checked
  lparam = 32,    // lParam is checked
};

struct Expected {
  HWND window;
  UINT message;
  unsigned flags;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Sequences are built by named functions of the windows they speak of, so
// tests share them: a + b is a, then b.
using Sequence = std::vector<Expected>;
inline Sequence operator+(Sequence a, const Sequence &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline std::string Describe(const Expected &e) {
  std::string how = e.flags & posted ? "posted" : "sent";
  if (e.flags & defwinproc)
    how += " by DefWindowProc";
  if (e.flags & optional)
    how += ", optional";
  return "{window " + Hex(e.window) + ", message " + Hex(e.message) + ", " + how + ", wParam " +
         (e.flags & wparam ? Hex(e.wParam) : "any") + ", lParam " +
         (e.flags & lparam ? Hex((uint32_t)e.lParam) : "any") + "}";
}

inline std::string Describe(const Sequence &expected) {
  std::string out;
  for (const Expected &e : expected)
    out += "  " + Describe(e) + "\n";
  return out;
}

inline bool Matches(const Expected &e, const Seen &s) {
  return e.window == s.window && e.message == s.message &&
         (e.flags & posted ? s.how == Posted : s.how == Sent) &&
         ((e.flags & defwinproc) != 0) == s.byDefWindowProc &&
         (!(e.flags & wparam) || e.wParam == s.wParam) &&
         (!(e.flags & lparam) || e.lParam == s.lParam);
}

// The logged messages of the kinds the sequence names, against the
// sequence: every row in order, an optional one perhaps missing, and
// nothing else. A difference fails the test at the line of the check and
// prints both.
inline void CheckSequence(const Sequence &expected, const char *name, const char *file, int line) {
  std::vector<Seen> seen;
  for (const Seen &s : Log)
    for (const Expected &e : expected)
      if (e.message == s.message) {
        seen.push_back(s);
        break;
      }
  size_t at = 0;
  std::string problem;
  for (size_t row = 0; row < expected.size() && problem.empty(); ++row) {
    if (at < seen.size() && Matches(expected[row], seen[at]))
      ++at;
    else if (!(expected[row].flags & optional))
      problem = "row " + std::to_string(row + 1) + " " + Describe(expected[row]) + " is not " +
                (at < seen.size() ? "message " + std::to_string(at + 1) + " " + Describe(seen[at])
                                  : "there");
  }
  if (problem.empty() && at < seen.size())
    problem = "message " + std::to_string(at + 1) + " " + Describe(seen[at]) + " was not expected";
  if (!problem.empty())
    ADD_FAILURE_AT(file, line) << "the sequence " << name << ": " << problem << "\nexpected:\n"
                               << Describe(expected) << "seen:\n"
                               << Describe(seen);
}

#define EXPECT_SEQUENCE(expected) recorder::CheckSequence(expected, #expected, __FILE__, __LINE__)

// Sequences that several tests meet.

// A window made: WM_CREATE while CreateWindow runs, then WM_SIZE with its
// client size.
inline Sequence Creation(HWND window, int width, int height) {
  return {{window, WM_CREATE, sent},
          {window, WM_SIZE, sent | lparam, 0, MAKELPARAM(width, height)}};
}

// A window and its child ended: the parent hears of it first, then the
// child, whose record goes before its parent's.
inline Sequence Destruction(HWND parent, HWND child) {
  return {{parent, WM_DESTROY, sent},
          {child, WM_DESTROY, sent},
          {child, WM_NCDESTROY, sent},
          {parent, WM_NCDESTROY, sent}};
}

// The activation passing from one top-level window to another: the old one
// hears of it first. how is WA_ACTIVE or WA_CLICKACTIVE.
inline Sequence ActivationMoves(HWND from, HWND to, WPARAM how) {
  return {{from, WM_NCACTIVATE, sent | wparam, FALSE},
          {from, WM_ACTIVATE, sent | wparam | lparam, WA_INACTIVE, MAKELPARAM(to, 0)},
          {to, WM_NCACTIVATE, sent | wparam, TRUE},
          {to, WM_ACTIVATE, sent | wparam | lparam, how, MAKELPARAM(from, 0)}};
}

// The focus passing from one window to another.
inline Sequence FocusMoves(HWND from, HWND to, unsigned how = sent) {
  return {{from, WM_KILLFOCUS, how | wparam, to}, {to, WM_SETFOCUS, how | wparam, from}};
}

// The activation coming back to a top-level window whose control had its
// focus: the default handling of WM_ACTIVATE gives the control the focus
// again.
inline Sequence ActivationBack(HWND from, HWND to, HWND control, WPARAM how = WA_ACTIVE) {
  return ActivationMoves(from, to, how) + FocusMoves(from, control, sent | defwinproc);
}

// Two top-level windows: one whose child holds its focus, and another,
// shown after it, that is active and holds the focus.
class TwoWindowsTest : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    TwoWindows two = ShowTwoWindows();
    main = two.main;
    control = two.control;
    other = two.other;
    Log.clear();
  }
  HWND main = 0, control = 0, other = 0;
};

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

// The mouse at a point of a window's client area (its own coordinates), as
// the host reports it for the window's top-level window.
inline void HostMouse(display::InputEvent::Type type, HWND window, int x, int y, int button = 1) {
  user::Window *w = user::GetWindow(window);
  display::Rect client = user::ClientRectOnSurface(w);
  display::InputEvent e;
  e.type = type;
  e.window = user::TopLevelOf(w)->backendId;
  e.x = client.left + x;
  e.y = client.top + y;
  e.button = button;
  user::HandleInputEvent(e);
}

// A click at a point of a window's client area (its own coordinates).
inline void HostClick(HWND window, int x, int y) {
  user::ForgetLastClick();
  HostMouse(display::InputEvent::MouseDown, window, x, y);
  HostMouse(display::InputEvent::MouseUp, window, x, y);
}

} // namespace recorder
