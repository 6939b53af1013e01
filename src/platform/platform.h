// The platform's own control interface: how the launcher, quilvo-script and
// the tests start and stop the Win16 personality and run the program. It
// sits above every sub-layer and the program; with it come the host's
// services (host/host.h) and what the driver sees of the windows
// (user/observe.h). The program never sees it.
#pragma once

#include "display/display.h"
#include "host/host.h"
#include "user/observe.h"
#include "win16.h"

#include <string>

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

// Runs WinMain with the command tail; returns its result, or the status of a
// fatal exit (_dos_exit), which ends the run without the usual shutdown.
struct RunResult {
  int status = 0;
  bool exited = false;    // true when the program ended through _dos_exit
  bool abandoned = false; // true when the idle hook asked to abandon the run
};
RunResult RunProgram(const std::string &commandTail);

// The client size of a main window created with CW_USEDEFAULT.
void SetDefaultClientSize(int width, int height);
const std::string &WindowsDirectory();
// The DOS path of a host path through the drive map; "" when it lies on no drive.
std::string DosPathOf(const std::string &hostPath);

} // namespace platform
