// Bringing the platform up and down, the clock, and the run of the program.
#include "platform.h"

#include "gdi/gdi.h"
#include "help/help.h"
#include "kernel/handles.h"
#include "kernel/kernel.h"
#include "user/icon.h"
#include "user/user.h"

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace platform {

namespace {

// Holds the process-wide state of the platform and drives its life cycle. Start settles the
// settings directory and the clock, then brings up kernel, gdi and user in that order, and Stop
// resets them. RunProgram runs WinMain in between and turns a return or either of two exceptions
// into a result. Time comes from the steady clock or, in virtual mode, from a counter that moves
// only when told to.
bool Started = false;
bool Virtual = false;
uint32_t VirtualNow = 0;
std::chrono::steady_clock::time_point Epoch;
std::function<Idle()> IdleHook;
std::function<void(const std::string &)> EventSink;
std::string WindowsDir;
int Depth = 24;
int ClientWidth = 800, ClientHeight = 600;

// The first variable that is set and not empty wins.
std::string DefaultWindowsDirectory() {
  if (const char *dir = getenv("QUILVO_WINDIR"); dir && *dir)
    return dir;
  if (const char *config = getenv("XDG_CONFIG_HOME"); config && *config)
    return std::string(config) + "/quilvo";
  if (const char *home = getenv("HOME"); home && *home)
    return std::string(home) + "/.config/quilvo";
  return "/tmp/quilvo";
}

// Creates each parent before its child: "/a/b" makes "/a", then "/a/b". Starting at 1 skips the
// empty prefix before a leading slash, and a directory that already exists does not stop the loop.
void MakeDirectories(const std::string &path) {
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/')
      mkdir(path.substr(0, i).c_str(), 0755);
}

// Reads below WindowsDir, so Start must set that before any setting is looked up.
std::string SystemSetting(const char *key) {
  return kernel::ProfileString(WindowsDir + "/system.ini", "display", key, "");
}

// Zero means no depth was asked for, so the setting decides. A missing setting reads as 0 and,
// like an unsupported depth such as 15, ends as 24.
int ChooseDepth(int asked) {
  int depth = asked ? asked : atoi(SystemSetting("depth").c_str());
  return depth == 8 || depth == 16 || depth == 24 ? depth : 24;
}

std::unique_ptr<display::Backend> ChooseBackend(const Options &options) {
  std::string backend = options.backend.empty() ? SystemSetting("backend") : options.backend;
  int scale = options.scale ? options.scale : atoi(SystemSetting("scale").c_str());
  if (scale < 1 || scale > 8)
    scale = 1;
  // Any name but "headless" tries SDL, and a null result from it falls through to the headless
  // backend.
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
  Virtual = options.virtualClock;
  VirtualNow = 0;
  Epoch = std::chrono::steady_clock::now();
  kernel::StartKernel(WindowsDir);
  Depth = ChooseDepth(options.depth);
  gdi::StartGdi(Depth);
  user::StartUser(ChooseBackend(options));
  Started = true;
}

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
  // The event sink and the default client size are not reset, so they carry over into the next
  // Start.
  IdleHook = nullptr;
  Started = false;
}

bool IsStarted() {
  return Started;
}

RunResult RunProgram(const std::string &commandTail) {
  RunResult result;
  // WinMain gets a writable pointer, so it works on a copy and the caller's text stays unchanged.
  std::string tail = commandTail;
  try {
    result.status = WinMain(kernel::FirstDynamicHandle - 1, 0, tail.data(), SW_SHOWNORMAL);
  } catch (const ProgramExit &exit) {
    result.status = exit.status;
    result.exited = true;
  } catch (const RunAbandoned &) {
    result.abandoned = true;
  }
  return result;
}

void SetIdleHook(std::function<Idle()> hook) {
  IdleHook = std::move(hook);
}

// Without a hook, *result is left untouched, so read it only after true.
bool RunIdleHook(Idle *result) {
  if (!IdleHook)
    return false;
  *result = IdleHook();
  return true;
}

bool VirtualClock() {
  return Virtual;
}

// The count wraps after 2^32 milliseconds, about 49.7 days, so compare two times by their signed
// difference, not with <.
uint32_t Now() {
  if (Virtual)
    return VirtualNow;
  auto elapsed = std::chrono::steady_clock::now() - Epoch;
  return (uint32_t)std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

// Now reads this counter only in virtual mode.
void AdvanceClock(uint32_t milliseconds) {
  VirtualNow += milliseconds;
}

void SleepUntil(uint32_t when) {
  if (Virtual)
    return;
  // To the start of that millisecond of the clock, which wraps as Now does.
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - Epoch);
  // The signed difference stays right across the wrap: when = 5 and a clock of 0xFFFFFFFB give 10
  // milliseconds ahead.
  int32_t ahead = (int32_t)(when - (uint32_t)elapsed.count());
  if (ahead > 0)
    std::this_thread::sleep_until(Epoch + elapsed + std::chrono::milliseconds(ahead));
}

bool AdvanceToNextTimer() {
  bool any = false;
  uint32_t due = user::NextTimerDue(&any);
  if (!any)
    return false;
  // A timer already due leaves the clock where it is, so time never runs backwards here; the
  // result is still true.
  if ((int32_t)(due - VirtualNow) > 0)
    VirtualNow = due;
  return true;
}

int DisplayDepth() {
  return Depth;
}
int DefaultClientWidth() {
  return ClientWidth;
}
int DefaultClientHeight() {
  return ClientHeight;
}
void SetDefaultClientSize(int width, int height) {
  ClientWidth = width;
  ClientHeight = height;
}

const std::string &WindowsDirectory() {
  return WindowsDir;
}

std::string DosPathOf(const std::string &hostPath) {
  return kernel::ToDosPath(hostPath);
}

void SetEventSink(std::function<void(const std::string &)> sink) {
  EventSink = std::move(sink);
}

void ReportEvent(const std::string &text) {
  if (EventSink)
    EventSink(text);
}

} // namespace platform
