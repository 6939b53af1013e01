// The few words the SDL2 backend says to the X server itself. Xlib's names
// (None, Bool, Window...) stay in this file.
#include "display/internal.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <poll.h>
#include <string>

namespace display {

namespace {

Display *Server = nullptr; // SDL's connection
Atom ManagerSelection = None;
Atom ManagerMessage = None;
::Window Manager = None; // the window that holds the selection, watched for its end

bool RequestFailed = false;

int NoteFailure(Display *, XErrorEvent *) {
  RequestFailed = true;
  return 0;
}

// Sends a request that names another client's window, which may be gone
// already, without the default error handler, which would end the program.
// False if the server refused it.
template <class Request> bool SendGuarded(Request request) {
  XSync(Server, False);
  RequestFailed = false;
  XErrorHandler previous = XSetErrorHandler(NoteFailure);
  request();
  XSync(Server, False);
  XSetErrorHandler(previous);
  return !RequestFailed;
}

// A window manager names itself by holding the screen's WM_Sn selection;
// the selection's window ends with it, even when it crashes.
void WatchManagerWindow(::Window owner) {
  Manager = owner;
  if (owner != None && !SendGuarded([owner] { XSelectInput(Server, owner, StructureNotifyMask); }))
    Manager = None;
}

} // namespace

// SDL gives a window the decoration hint only when the hint's atom exists;
// otherwise, as for a server that never ran a window manager, it marks the
// window transient for the root window. A window manager that starts later
// reads that mark as "above every other window of its group": the main
// window would then cover every window made after it. An atom, once
// named, lasts as long as the server, so naming it on a connection of our
// own, before any window is made, is enough.
void NameDecorationHintAtom() {
  Display *server = XOpenDisplay(nullptr);
  if (!server)
    return;
  XInternAtom(server, "_MOTIF_WM_HINTS", False);
  XCloseDisplay(server);
}

bool WatchWindowManager(SDL_Window *any) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(any, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  Server = info.info.x11.display;
  std::string selection = "WM_S" + std::to_string(DefaultScreen(Server));
  ManagerSelection = XInternAtom(Server, selection.c_str(), False);
  ManagerMessage = XInternAtom(Server, "MANAGER", False);
  // A new manager announces itself to the root window's structure
  // listeners; what SDL listens to there stays.
  ::Window root = DefaultRootWindow(Server);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(Server, root, &attributes))
    XSelectInput(Server, root, attributes.your_event_mask | StructureNotifyMask);
  WatchManagerWindow(XGetSelectionOwner(Server, ManagerSelection));
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return true;
}

bool WindowManagerLeft(const SDL_SysWMmsg &message) {
  if (!Server || message.subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent &e = message.msg.x11.event;
  if (e.type == ClientMessage && e.xclient.message_type == ManagerMessage &&
      (Atom)e.xclient.data.l[1] == ManagerSelection) {
    WatchManagerWindow((::Window)e.xclient.data.l[2]);
    return false;
  }
  if (e.type == DestroyNotify && Manager != None && e.xdestroywindow.window == Manager) {
    Manager = None;
    return true;
  }
  return false;
}

bool ShowWithoutFocus(SDL_Window *window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return false;
  XMapRaised(info.info.x11.display, info.info.x11.window);
  XFlush(info.info.x11.display);
  return true;
}

bool FocusLeftToUs() {
  if (!Server)
    return false;
  ::Window focus = None;
  int revertTo = 0;
  XGetInputFocus(Server, &focus, &revertTo);
  return (focus == None || focus == PointerRoot) &&
         XGetSelectionOwner(Server, ManagerSelection) == None;
}

bool WaitForServer(int timeoutMs) {
  if (!Server)
    return false;
  if (XPending(Server) > 0)
    return true;
  pollfd input{ConnectionNumber(Server), POLLIN, 0};
  while (poll(&input, 1, timeoutMs) < 0 && errno == EINTR) {
  }
  return true;
}

} // namespace display
