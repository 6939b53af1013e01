// The platform's own control interface: how the launcher, quilvo-script and
// the tests start and stop the Win16 personality. The program never sees it.
#pragma once

#include "display/display.h"
#include "win16.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct Options {
  std::string windowsDirectory; // empty: QUILVO_WINDIR, else $XDG_CONFIG_HOME/quilvo
  std::string backend;          // "sdl" or "headless"; empty: system.ini, else sdl with a display
  int depth = 0;                // 8, 16 or 24; 0: system.ini, else 24
  int scale = 0;                // integer zoom of SDL windows; 0: system.ini, else 1
  bool virtualClock = false;    // time moves only when AdvanceClock is called
};

// Brings up every sub-layer; reads system.ini for what the options leave open.
void Start(const Options &options);
// Tears everything down without sending messages, so a test or a script can
// start afresh; frees every handle and closes every file.
void Stop();
bool IsStarted();

// Runs WinMain with the command tail; returns its result, or the status of a
// fatal exit (_dos_exit), which ends the run without the usual shutdown.
struct RunResult {
  int status = 0;
  bool exited = false;    // true when the program ended through _dos_exit
  bool abandoned = false; // true when the idle hook asked to abandon the run
};
RunResult RunProgram(const std::string &commandTail);

// quilvo-script and the tests drive the program from inside its own message
// loop: when the queue has nothing to deliver, the idle hook runs. It returns
// Continue after it queued input or advanced the clock, Wait to let a real
// clock run, Abandon to unwind the whole run.
enum class Idle { Continue, Wait, Abandon };
void SetIdleHook(std::function<Idle()> hook);
// For USER's message loop: runs the hook; false when none is set.
bool RunIdleHook(Idle *result);

// Virtual clock.
bool VirtualClock();
uint32_t Now();
void AdvanceClock(uint32_t milliseconds);
// Moves the virtual clock to the next timer that falls due; false when no timer runs.
bool AdvanceToNextTimer();
// The real clock: sleeps until Now() reaches when (at once if it has).
void SleepUntil(uint32_t when);

int DisplayDepth();
// The client size of a main window created with CW_USEDEFAULT.
int DefaultClientWidth();
int DefaultClientHeight();
void SetDefaultClientSize(int width, int height);
const std::string &WindowsDirectory();
// The DOS path of a host path through the drive map; "" when it lies on no drive.
std::string DosPathOf(const std::string &hostPath);

// Observed events (message boxes, the fatal exit) for quilvo-script and tests.
void SetEventSink(std::function<void(const std::string &)> sink);
void ReportEvent(const std::string &text);

// What quilvo-script and the tests see of the windows: enough to aim input
// at them and to check what they show, without the window manager's
// records. A stale handle is no window: "", an empty rectangle, null.
//
// The main window: the oldest top-level window that no other owns.
HWND MainWindowHandle();
// The newest visible top-level window other than the main window: a dialog,
// a message box or the help window; 0 when there is none.
HWND TopDialog();
std::vector<HWND> TopLevelWindows();         // every one, shown or not
std::vector<HWND> ChildWindows(HWND parent); // bottom of the z-order first
std::string WindowText(HWND window);
std::string WindowClass(HWND window); // "BUTTON", "ViewClass", ...
// The client area in pixels of the surface the window draws into, which is
// its top-level window's (menu bar included).
display::Rect ClientOnSurface(HWND window);
const display::Surface *SurfaceOf(HWND window);
// The backend's id of the window's top-level window: input events name it.
int HostWindowOf(HWND window);
// What a control shows: a list's selected item, else its text.
std::string ControlText(HWND control);
bool ControlChecked(HWND control); // a check box or radio button that is checked

// Input as the backend brings it, handled at once (the queue gets what it makes).
void FeedInput(const display::InputEvent &event);
// The next click starts afresh, however soon it comes.
void ForgetLastClick();
// The key that types c on a US keyboard, and whether it needs Shift.
bool KeyForCharacter(char c, int *vk, bool *shift);
// The files the program holds open; between messages only a picture that is
// being read or decoded holds one.
int OpenFileCount();

// Thrown by _dos_exit and caught by RunProgram.
struct ProgramExit {
  int status;
};
struct RunAbandoned {};

} // namespace platform
