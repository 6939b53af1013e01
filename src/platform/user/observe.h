// What quilvo-script and the tests see of the windows, and how they feed
// them input: enough to aim input at the windows and to check what they
// show, without the window manager's records. USER answers from its own
// records (observe.cpp); the driver reaches this through platform.h. A stale
// handle is no window: "", an empty rectangle, null.
#pragma once

#include "display/display.h"
#include "win16.h"

#include <string>
#include <vector>

namespace platform {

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
// Moves the virtual clock to the next timer that falls due (the tests); false
// when no timer runs.
bool AdvanceToNextTimer();
// The files the program holds open; between messages only a picture that is
// being read or decoded holds one.
int OpenFileCount();

} // namespace platform
