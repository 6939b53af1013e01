// The one queue: posted messages and input first, then WM_PAINT for a
// window with an update area, then WM_TIMER for a timer that is due (one
// pending per timer). Modal loops pump the same queue, so timers go on
// underneath dialogs, message boxes and menus.
#include "host/host.h"
#include "kernel/kernel.h"
#include "user/listbox.h"
#include "user/user.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace user {

namespace {

std::deque<MSG> Queue;
bool QuitPosted = false;
int QuitCode = 0;

struct Timer {
  HWND window;
  UINT id;
  UINT interval;
  uint32_t due;
  TIMERPROC proc;
};
std::vector<Timer> Timers;

std::unique_ptr<display::Backend> TheBackend;

// Pointer tokens for LPARAM.
std::vector<const void *> PointerSlots;
constexpr LPARAM PointerTokenBase = 0x10000;

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = platform::Now();
  return m;
}

// The deepest window of the tree that needs painting: children before
// their parents, so a parent that repaints its children's contents through
// their DCs has the last word.
Window *FindPaintWindow(Window *w) {
  if (!w || !w->visible)
    return nullptr;
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
    if (Window *found = FindPaintWindow(GetWindow(*it)))
      return found;
  return w->update.Empty() ? nullptr : w;
}

// Every window with an update area, and perhaps some whose area was
// emptied since (by BeginPaint, ValidateRect or a paint) or that are gone:
// an area becomes non-empty only in Invalidate, which lists the window, so
// finding none costs nothing however many handles there are.
std::vector<HWND> PaintListed;

// The top-level window of w when w and all its ancestors are visible.
Window *ShownTopLevel(Window *w) {
  return ReallyVisible(w) ? TopLevelOf(w) : nullptr;
}

// The top-level windows are taken in the order of their handles, each with
// its tree before the next; the listed windows say which trees to look in.
bool NextPaint(MSG *msg) {
  std::erase_if(PaintListed, [](HWND h) {
    Window *w = GetWindow(h);
    return !w || w->update.Empty();
  });
  Window *first = nullptr;
  for (HWND h : PaintListed)
    if (Window *top = ShownTopLevel(GetWindow(h)); top && (!first || top->handle < first->handle))
      first = top;
  if (Window *w = FindPaintWindow(first)) {
    *msg = MakeMsg(w->handle, WM_PAINT, 0, 0);
    return true;
  }
  return false;
}

bool NextTimer(MSG *msg) {
  uint32_t now = platform::Now();
  for (Timer &t : Timers) {
    if ((int32_t)(now - t.due) >= 0) {
      t.due = now + t.interval;
      *msg = MakeMsg(t.window, WM_TIMER, (WPARAM)t.id, 0);
      msg->lParam = t.proc ? PointerToParam((const void *)t.proc) : 0;
      return true;
    }
  }
  return false;
}

void PollInput() {
  if (!TheBackend)
    return;
  std::vector<display::InputEvent> events;
  TheBackend->Wait(0, events);
  for (auto &e : events)
    HandleInputEvent(e);
}

// One message if any is ready.
bool TakeMessage(MSG *msg, bool remove) {
  PollInput();
  if (!Queue.empty()) {
    *msg = Queue.front();
    if (remove)
      Queue.pop_front();
    return true;
  }
  if (QuitPosted) {
    *msg = MakeMsg(0, WM_QUIT, (WPARAM)QuitCode, 0);
    if (remove)
      QuitPosted = false;
    return true;
  }
  if (NextPaint(msg))
    return true;
  return NextTimer(msg);
}

int MillisecondsToNextTimer() {
  if (Timers.empty())
    return -1;
  uint32_t now = platform::Now();
  int best = INT32_MAX;
  for (Timer &t : Timers)
    best = std::min(best, std::max(0, (int)(int32_t)(t.due - now)));
  return best;
}

void PresentAll() {
  if (TheBackend)
    TheBackend->Present();
}

void WaitForSomething() {
  PresentAll();
  platform::Idle idle;
  if (platform::RunIdleHook(&idle)) {
    switch (idle) {
    case platform::Idle::Continue:
      return;
    case platform::Idle::Abandon:
      throw platform::RunAbandoned{};
    case platform::Idle::Wait:
      break;
    }
  }
  if (platform::VirtualClock()) {
    if (!AdvanceToNextTimer())
      throw platform::RunAbandoned{};
    return;
  }
  if (TheBackend->Headless()) {
    // No input ever comes: only a timer can end the wait, and it ends it
    // at the very millisecond the timer falls due; with none, the idle hook
    // is asked again a timer period later.
    bool any = false;
    uint32_t due = NextTimerDue(&any);
    platform::SleepUntil(any ? due : platform::Now() + 1);
    return;
  }
  // With no timer running only input ends the wait: an idle program sleeps.
  std::vector<display::InputEvent> events;
  TheBackend->Wait(MillisecondsToNextTimer(), events);
  for (auto &e : events)
    HandleInputEvent(e);
}

} // namespace

display::Backend *Backend() {
  return TheBackend.get();
}

void Invalidate(Window *w, const Rect *clientRect, bool erase) {
  if (!w)
    return;
  Rect client = ClientRect(w);
  Rect r = clientRect ? display::Intersect(*clientRect, client) : client;
  if (r.Empty())
    return;
  if (w->update.Empty()) {
    w->update = r;
    if (std::find(PaintListed.begin(), PaintListed.end(), w->handle) == PaintListed.end())
      PaintListed.push_back(w->handle);
  } else
    w->update = {std::min(w->update.left, r.left), std::min(w->update.top, r.top),
                 std::max(w->update.right, r.right), std::max(w->update.bottom, r.bottom)};
  w->erase = w->erase || erase;
}

bool PumpOnce(MessageFilter filter) {
  MSG msg;
  if (!GetMessage(&msg, 0, 0, 0)) {
    PostQuitMessage(msg.wParam); // the loop outside ends too
    return false;
  }
  if (filter && filter(msg))
    return true;
  TranslateMessage(&msg);
  DispatchMessage(&msg);
  return true;
}

void RunModalLoop(const bool &done, MessageFilter filter) {
  while (!done && PumpOnce(filter)) {
  }
}

LPARAM PointerToParam(const void *pointer) {
  for (size_t i = 0; i < PointerSlots.size(); ++i)
    if (!PointerSlots[i]) {
      PointerSlots[i] = pointer;
      return PointerTokenBase + (LPARAM)i;
    }
  PointerSlots.push_back(pointer);
  return PointerTokenBase + (LPARAM)(PointerSlots.size() - 1);
}

namespace {

const void **SlotOf(LPARAM param) {
  size_t i = (size_t)(param - PointerTokenBase);
  return param >= PointerTokenBase && i < PointerSlots.size() ? &PointerSlots[i] : nullptr;
}

} // namespace

void *ParamToPointer(LPARAM param) {
  const void **slot = SlotOf(param);
  return slot ? const_cast<void *>(*slot) : nullptr;
}

void ReleaseParam(LPARAM param) {
  if (const void **slot = SlotOf(param))
    *slot = nullptr;
}

void StartUser(std::unique_ptr<display::Backend> backend) {
  TheBackend = std::move(backend);
  gdi::SetWindowTargetResolver(WindowDrawTarget);
  RegisterButtonClass();
  RegisterEditClass();
  RegisterStaticClass();
  RegisterListClasses();
  RegisterMenuClass();
}

void ResetUser() {
  ResetWindows();
  ResetDialogs();
  ResetMessageBoxes();
  Queue.clear();
  PaintListed.clear();
  QuitPosted = false;
  QuitCode = 0;
  Timers.clear();
  PointerSlots.clear();
  TheBackend.reset();
}

uint32_t NextTimerDue(bool *any) {
  *any = !Timers.empty();
  uint32_t now = platform::Now();
  uint32_t best = 0;
  int32_t bestDelta = INT32_MAX;
  for (Timer &t : Timers) {
    int32_t delta = (int32_t)(t.due - now);
    if (delta < bestDelta) {
      bestDelta = delta;
      best = t.due;
    }
  }
  return best;
}

bool AdvanceToNextTimer() {
  bool any = false;
  uint32_t due = NextTimerDue(&any);
  if (!any)
    return false;
  if (int32_t ahead = (int32_t)(due - platform::Now()); ahead > 0)
    platform::AdvanceClock((uint32_t)ahead);
  return true;
}

} // namespace user

using namespace user;

BOOL GetMessage(MSG *msg, HWND, UINT, UINT) {
  for (;;) {
    if (TakeMessage(msg, true))
      return msg->message != WM_QUIT;
    WaitForSomething();
  }
}

BOOL PeekMessage(MSG *msg, HWND, UINT, UINT, UINT flags) {
  return TakeMessage(msg, (flags & PM_REMOVE) != 0);
}

namespace {

// The keys of a US keyboard that type punctuation, plain and with Shift.
struct PunctuationKey {
  int vk;
  char plain, shifted;
};
const PunctuationKey PunctuationKeys[] = {
    {VK_SPACE, ' ', ' '}, {0xBA, ';', ':'},  {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'},
    {0xBE, '.', '>'},     {0xBF, '/', '?'},  {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'},
    {0xDD, ']', '}'},     {0xDE, '\'', '"'}, {0x6A, '*', '*'}, {0x6B, '+', '+'}, {0x6D, '-', '-'},
    {0x6E, '.', '.'},     {0x6F, '/', '/'},
};
const char ShiftedDigits[] = ")!@#$%^&*(";

char CharacterForKey(int vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z')
    return shift ? (char)vk : (char)(vk - 'A' + 'a');
  if (vk >= '0' && vk <= '9')
    return shift ? ShiftedDigits[vk - '0'] : (char)vk;
  if (vk >= 0x60 && vk <= 0x69) // the keypad's digits
    return (char)('0' + vk - 0x60);
  switch (vk) {
  case VK_RETURN:
    return '\r';
  case VK_BACK:
    return '\b';
  case VK_TAB:
    return '\t';
  case VK_ESCAPE:
    return 27;
  }
  for (const PunctuationKey &k : PunctuationKeys)
    if (k.vk == vk)
      return shift ? k.shifted : k.plain;
  return 0;
}

} // namespace

BOOL TranslateMessage(const MSG *msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
    return FALSE;
  int mods = Modifiers();
  char c = CharacterForKey(msg->wParam, (mods & display::ModShift) != 0);
  if (!c)
    return FALSE;
  if ((mods & display::ModControl) && msg->wParam >= 'A' && msg->wParam <= 'Z')
    c = (char)(msg->wParam - 'A' + 1);
  UINT message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  MSG m = MakeMsg(msg->hwnd, message, (WPARAM)(uint8_t)c, msg->lParam);
  Queue.push_front(m);
  return TRUE;
}

LRESULT DispatchMessage(const MSG *msg) {
  if (!msg)
    return 0;
  kernel::ProfileBatch batch; // the profile writes of this message go out together
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = (TIMERPROC)ParamToPointer(msg->lParam);
    ReleaseParam(msg->lParam);
    if (proc) {
      proc(msg->hwnd, WM_TIMER, msg->wParam, platform::Now());
      return 0;
    }
  }
  Window *w = GetWindow(msg->hwnd);
  if (!w)
    return 0;
  if (msg->message == WM_PAINT) {
    if (IsTopLevel(w))
      DrawMenuBar(w);
    else
      DrawFrame(w);
  }
  LRESULT result = w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  if (msg->message == WM_PAINT) {
    // A procedure that painted without BeginPaint would be asked forever.
    if (Window *again = GetWindow(msg->hwnd)) {
      again->update = {};
      again->erase = false;
    }
  }
  return result;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && !GetWindow(window))
    return FALSE;
  Queue.push_back(MakeMsg(window, message, wParam, lParam));
  return TRUE;
}

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Window *w = GetWindow(window);
  if (!w)
    return 0;
  return w->proc(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  QuitPosted = true;
  QuitCode = exitCode;
}

namespace user {

bool KeyForCharacter(char c, int *vk, bool *shift) {
  *shift = false;
  if (c >= 'a' && c <= 'z') {
    *vk = c - 'a' + 'A';
    return true;
  }
  if (c >= 'A' && c <= 'Z') {
    *vk = c;
    *shift = true;
    return true;
  }
  if (c >= '0' && c <= '9') {
    *vk = c;
    return true;
  }
  for (int d = 0; d < 10; ++d)
    if (ShiftedDigits[d] == c) {
      *vk = '0' + d;
      *shift = true;
      return true;
    }
  // The main keyboard's keys come before the keypad's in the table.
  for (const PunctuationKey &k : PunctuationKeys)
    if (k.plain == c || k.shifted == c) {
      *vk = k.vk;
      *shift = k.plain != c;
      return true;
    }
  return false;
}

} // namespace user

UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC proc) {
  if (window && !GetWindow(window))
    return 0;
  UINT interval = std::max<UINT>(1, milliseconds);
  for (Timer &t : Timers)
    if (t.window == window && t.id == id) {
      t.interval = interval;
      t.due = platform::Now() + interval;
      t.proc = proc;
      return id ? id : 1;
    }
  Timers.push_back({window, id, interval, platform::Now() + interval, proc});
  return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT id) {
  auto it = std::find_if(Timers.begin(), Timers.end(),
                         [&](const Timer &t) { return t.window == window && t.id == id; });
  if (it == Timers.end())
    return FALSE;
  Timers.erase(it);
  return TRUE;
}

HDC BeginPaint(HWND window, PAINTSTRUCT *paint) {
  Window *w = GetWindow(window);
  if (!w || !paint)
    return 0;
  HDC dc = gdi::CreateWindowDC(window);
  Rect update = w->update.Empty() ? Rect{} : w->update;
  bool erase = w->erase;
  w->update = {};
  w->erase = false;
  if (gdi::DC *record = gdi::GetDC(dc)) {
    record->paintClip = update;
    record->hasPaintClip = true;
  }
  memset(paint, 0, sizeof *paint);
  paint->hdc = dc;
  paint->rcPaint = {(int16_t)update.left, (int16_t)update.top, (int16_t)update.right,
                    (int16_t)update.bottom};
  paint->fErase = erase;
  if (erase)
    paint->fErase = SendMessage(window, WM_ERASEBKGND, dc, 0) ? FALSE : TRUE;
  return dc;
}

void EndPaint(HWND, const PAINTSTRUCT *paint) {
  if (paint)
    gdi::FreeWindowDC(paint->hdc);
}

void InvalidateRect(HWND window, const RECT *rect, BOOL erase) {
  Window *w = GetWindow(window);
  if (!w)
    return;
  if (rect) {
    Rect r{rect->left, rect->top, rect->right, rect->bottom};
    Invalidate(w, &r, erase);
  } else {
    Invalidate(w, nullptr, erase);
  }
}

// The update area is one bounding rectangle: it goes when the rectangle
// covers it, and stays whole otherwise, since painting too much is harmless
// and painting too little is not.
void ValidateRect(HWND window, const RECT *rect) {
  Window *w = GetWindow(window);
  if (!w)
    return;
  const Rect &u = w->update;
  if (rect && (rect->left > u.left || rect->top > u.top || rect->right < u.right ||
               rect->bottom < u.bottom))
    return;
  w->update = {};
  w->erase = false;
}

HDC GetDC(HWND window) {
  if (window && !GetWindow(window))
    return 0;
  return gdi::CreateWindowDC(window);
}

int ReleaseDC(HWND, HDC dc) {
  gdi::FreeWindowDC(dc);
  return 1;
}
