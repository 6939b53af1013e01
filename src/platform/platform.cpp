// Bringing the platform up and down, and the run of the program.
#include "platform.h"

#include "gdi/gdi.h"
#include "help/help.h"
#include "kernel/handles.h"
#include "kernel/kernel.h"
#include "user/icon.h"
#include "user/user.h"

#include <cstdlib>

namespace platform {

namespace {

// Brings the layers up, runs WinMain on them and takes them down again, sharing Started and
// WindowsDir. Start settles the directory first, since depth and backend may come from the
// system.ini in it, then starts clock, kernel, GDI and USER. Stop goes roughly the other way, with
// the host last. RunProgram does neither, so its caller brackets it with Start and Stop.
bool Started = false;
std::string WindowsDir;

std::string DefaultWindowsDirectory() {
  // A variable that is set but empty counts as unset and falls through to the next choice.
  if (const char *dir = getenv("QUILVO_WINDIR"); dir && *dir)
    return dir;
  if (const char *config = getenv("XDG_CONFIG_HOME"); config && *config)
    return std::string(config) + "/quilvo";
  if (const char *home = getenv("HOME"); home && *home)
    return std::string(home) + "/.config/quilvo";
  return "/tmp/quilvo";
}

std::string SystemSetting(const char *key) {
  return kernel::ProfileString(WindowsDir + "/system.ini", "display", key, "");
}

// A missing setting reads as "", which atoi turns into 0 and so into 24. An unsupported request
// such as 4 also gives 24, without consulting system.ini.
int ChooseDepth(int asked) {
  int depth = asked ? asked : atoi(SystemSetting("depth").c_str());
  return depth == 8 || depth == 16 || depth == 24 ? depth : 24;
}

std::unique_ptr<display::Backend> ChooseBackend(const Options &options) {
  std::string backend = options.backend.empty() ? SystemSetting("backend") : options.backend;
  int scale = options.scale ? options.scale : atoi(SystemSetting("scale").c_str());
  if (scale < 1 || scale > 8)
    scale = 1;
  // Any name but "headless" tries SDL; a null result falls through to the headless backend.
  if (backend != "headless")
    if (auto sdl = display::MakeSdlBackend(scale))
      return sdl;
  return display::MakeHeadlessBackend();
}

} // namespace

void Start(const Options &options) {
  if (Started)
    Stop();
  WindowsDir =
      options.windowsDirectory.empty() ? DefaultWindowsDirectory() : options.windowsDirectory;
  MakeDirectories(WindowsDir);
  StartClock(options.virtualClock);
  kernel::StartKernel(WindowsDir);
  gdi::StartGdi(ChooseDepth(options.depth));
  user::StartUser(ChooseBackend(options));
  Started = true;
}

// WindowsDir keeps its value after a stop; a second call does nothing.
void Stop() {
  if (!Started)
    return;
  help::ResetHelp();
  user::ResetUser();
  user::ResetIcons();
  user::ResetInput();
  gdi::ResetGdi();
  kernel::ResetKernel();
  kernel::ResetHandles();
  ResetHost();
  Started = false;
}

RunResult RunProgram(const std::string &commandTail) {
  RunResult result;
  // WinMain takes a writable tail, so it gets a copy.
  std::string tail = commandTail;
  try {
    result.status = WinMain(kernel::FirstDynamicHandle - 1, 0, tail.data(), SW_SHOWNORMAL);
  } catch (const ProgramExit &exit) {
    result.status = exit.status;
    result.exited = true;
  } catch (const RunAbandoned &) {
    // The status stays 0 here, so callers must check abandoned to tell this from success.
    result.abandoned = true;
  }
  return result;
}

void SetDefaultClientSize(int width, int height) {
  user::SetDefaultClientSize(width, height);
}

const std::string &WindowsDirectory() {
  return WindowsDir;
}

std::string DosPathOf(const std::string &hostPath) {
  return kernel::ToDosPath(hostPath);
}

} // namespace platform
