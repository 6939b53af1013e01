// What the display's own files share: the parts of the SDL2 backend that
// speak to the X server itself, where SDL decides once, at its start, what
// may change while the program runs (whether a window manager is there).
#pragma once

struct SDL_Window;
struct SDL_SysWMmsg;

namespace display {

// Makes sure that the X server knows the atom of the decoration hint
// before the first window is made, so that every window carries that hint
// whether or not a window manager ran then.
void NameDecorationHintAtom();

// Follows the screen's window manager on the connection of one of our
// windows: its arrival (a new one, or one that replaces another) and its
// end. False where the host is not an X server.
bool WatchWindowManager(SDL_Window *any);

// Whether the host's message is the end of the window manager followed;
// a new one's arrival is followed from then on.
bool WindowManagerLeft(const SDL_SysWMmsg &message);

// Shows a window on an X server without giving it the input focus (SDL
// gives it to every window it shows where no window manager runs); false
// where the host is not an X server.
bool ShowWithoutFocus(SDL_Window *window);

// Whether no window manager runs and no window has the input focus, so
// that nobody but the program will give it to one.
bool FocusLeftToUs();

// Waits until the X server has sent something, or timeoutMs have passed
// (-1: no end); false where the host is not an X server. SDL's own wait
// sends a wake-up message to one of our windows whenever an event comes
// in while it waits, and that window may be gone by then: an X error.
bool WaitForServer(int timeoutMs);

} // namespace display
