#include "program.h"

#include "harness.h"
#include "inputs.h"

#include "browser/browser.h"
#include "image/image.h"
#include "platform.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "win16.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
// Xlib's None is 0: the benchmark's mark of a figure not measured is NaN.
#undef None
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace bench {

namespace {

void StartPlatform(const std::string &windowsDir, bool realClock, int depth = 24,
                   const std::string &backend = "headless") {
  platform::Options options;
  options.windowsDirectory = windowsDir;
  options.backend = backend;
  options.depth = depth;
  options.virtualClock = !realClock;
  platform::Start(options);
}

void EnterFolder(const std::string &folder) {
  _chdrive(3);
  _chdir(folder.c_str());
}

void SelectPicture(const std::string &name) {
  std::string path = "c:\\pics\\" + name;
  lstrcpyn(SelectedPath, path.c_str(), PathSize);
}

bool Decoding() {
  for (size_t i = 0; i < ReaderCount; ++i)
    if (Readers[i].active && *Readers[i].active)
      return true;
  return false;
}

// The moment the last row is drawn: the step that drew it leaves CurrentRow
// at the picture's height (both readers, interlaced GIF included).
bool LastRowDrawn() {
  return ImageBufferPtr && CurrentRow >= PictureHeight();
}

// A round trip on the X connection of every window SDL holds: when it
// returns, the server has received all they drew. Nothing on the headless
// screen.
void WaitForXServer() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    return;
  // SDL numbers its windows from 1 and a start-up makes only a few.
  for (uint32_t id = 1; id < 64; ++id) {
    SDL_Window *window = SDL_GetWindowFromID(id);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
      XSync(info.info.x11.display, False);
  }
}

long StatusKb(const char *format) {
  FILE *status = fopen("/proc/self/status", "r");
  if (!status)
    return -1;
  char line[256];
  long kb = -1;
  while (fgets(line, sizeof line, status))
    if (sscanf(line, format, &kb) == 1)
      break;
  fclose(status);
  return kb;
}

long PeakResidentKb() {
  return StatusKb("VmHWM: %ld kB");
}

long ResidentKb() {
  return StatusKb("VmRSS: %ld kB");
}

} // namespace

void StartQuilvo(const Inputs &inputs, bool realClock, int width, int height,
                 const std::string &folder) {
  StartPlatform(inputs.windowsDir, realClock);
  EnterFolder(folder);
  ResetProgram();
  platform::SetDefaultClientSize(width, height);
  StartProgram(0xFF, "", SW_SHOWNORMAL);
  FitFlag = 0;
}

void StopQuilvo() {
  StopImage();
  ResetProgram();
  platform::Stop();
}

void ShowViewPane(bool shown) {
  ShowWindow(ViewWindow, shown ? SW_SHOW : SW_HIDE);
}

void SetFitPreference(bool fitted) {
  FitFlag = fitted ? 0xFFFF : 0;
}

void SetJpegPreferences(bool slowDct, bool fancyUpsampling) {
  SlowDctFlag = slowDct ? 1 : 0;
  FancyUpFlag = fancyUpsampling ? 1 : 0;
}

bool ShowAndDecode(const std::string &name, int width, int height) {
  SelectPicture(name);
  ShowSelectedFile();
  while (Decoding())
    SendMessage(MainWindow, WM_TIMER, DecodeTimer, 0);
  return ImageBufferPtr && PictureWidth() == width && PictureHeight() == height;
}

bool ShowFitted(const std::string &name) {
  SelectPicture(name);
  ShowSelectedFile();
  while (Decoding())
    SendMessage(MainWindow, WM_TIMER, DecodeTimer, 0);
  return ImageBufferPtr && PictureIsFitted();
}

Paced ShowPacedDetail(const std::string &name) {
  Paced paced;
  SelectPicture(name);
  double start = WallMs(), startCpu = CpuMs();
  ShowSelectedFile();
  paced.selection = WallMs() - start;
  MSG msg;
  paced.firstBand = CurrentRow > 0 ? paced.selection : None;
  while (Decoding() && !LastRowDrawn() && GetMessage(&msg, 0, 0, 0)) {
    TranslateMessage(&msg);
    double dispatched = WallMs();
    DispatchMessage(&msg);
    double now = WallMs();
    if (msg.message == WM_TIMER) {
      ++paced.ticks;
      paced.longestTick = std::max(paced.longestTick, now - dispatched);
    }
    if (CurrentRow > 0 && std::isnan(paced.firstBand))
      paced.firstBand = now - start;
  }
  paced.lastRow = WallMs() - start;
  paced.cpu = CpuMs() - startCpu;
  paced.complete = LastRowDrawn();
  StopImage(); // the tick that would close the file is not part of the wait
  return paced;
}

double ShowPaced(const std::string &name, double *selection, double *cpu) {
  Paced paced = ShowPacedDetail(name);
  *selection = paced.selection;
  *cpu = paced.cpu;
  return paced.complete ? paced.lastRow : None;
}

bool ShowEach(const std::string &folder, const std::vector<std::string> &names) {
  bool all = true;
  for (const std::string &name : names) {
    std::string path = folder + "\\" + name;
    lstrcpyn(SelectedPath, path.c_str(), PathSize);
    ShowSelectedFile();
    while (Decoding())
      SendMessage(MainWindow, WM_TIMER, DecodeTimer, 0);
    all = all && ImageBufferPtr && PictureWidth() > 0;
  }
  return all;
}

double ShowStepsAfterWaitsCpu(const std::string &name) {
  SelectPicture(name);
  double start = CpuMs();
  ShowSelectedFile();
  while (Decoding() && !LastRowDrawn()) {
    platform::SleepUntil(platform::Now() + 1);
    SendMessage(MainWindow, WM_TIMER, DecodeTimer, 0);
  }
  double cpu = CpuMs() - start;
  bool complete = LastRowDrawn();
  StopImage();
  return complete ? cpu : None;
}

double TimerWaitsCpuMs(int ticks) {
  double start = CpuMs();
  for (int i = 0; i < ticks; ++i)
    platform::SleepUntil(platform::Now() + 1);
  return CpuMs() - start;
}

double IdlePassUs(int passes, int reps) {
  int left = 0;
  // Called where the loop would wait: every call is one pass that found
  // nothing; the last one ends the loop.
  platform::SetIdleHook([&left] {
    if (--left == 0)
      PostQuitMessage(0);
    return platform::Idle::Continue;
  });
  std::vector<double> times;
  for (int r = 0; r < reps; ++r) {
    left = passes;
    double start = CpuMs();
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    times.push_back((CpuMs() - start) * 1000 / passes);
  }
  platform::SetIdleHook(nullptr);
  return Median(times);
}

double DragMoveMs(int moves) {
  int16_t x = 600, y = 500;
  SendMessage(ViewWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  std::vector<double> times;
  for (int i = 0; i < moves; ++i) {
    // Twenty steps up and to the left, twenty back: the picture moves
    // under the pointer and never reaches its edge.
    int direction = (i / 20) % 2 == 0 ? -1 : 1;
    x = (int16_t)(x + 13 * direction);
    y = (int16_t)(y + 9 * direction);
    double start = WallMs();
    SendMessage(ViewWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
    times.push_back(WallMs() - start);
  }
  SendMessage(ViewWindow, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  return Median(times);
}

double FullRepaintMs(int repaints) {
  return MedianWall(repaints, [] {
    InvalidateRect(MainWindow, nullptr, TRUE);
    UpdateWindow(MainWindow);
  });
}

ListTimes ListMs(const std::string &folder, bool identify, uint16_t mode, int reps, int *count) {
  _chdir(folder.c_str());
  IdentifyFlag = identify ? 1 : 0;
  std::vector<double> totals, scans, sorts;
  // The first run warms the host's directory caches, as for any folder the
  // user comes back to; it is not counted.
  for (int i = 0; i <= reps; ++i) {
    double start = WallMs();
    EntryCount = ScanDirectory();
    double scanned = WallMs();
    SortEntries(mode);
    double sorted = WallMs();
    if (i == 0)
      continue;
    totals.push_back(sorted - start);
    scans.push_back(scanned - start);
    sorts.push_back(sorted - scanned);
  }
  *count = EntryCount;
  IdentifyFlag = 0;
  _chdir("c:\\pics");
  return {Median(totals), Median(scans), Median(sorts)};
}

IdentifyTimes IdentifyOnTimerMs(const std::string &folder, int reps) {
  _chdir(folder.c_str());
  IdentifyFlag = 0xFFFF;
  std::vector<double> shown;
  IdentifyTimes times{};
  for (int i = 0; i <= reps; ++i) {
    double start = WallMs();
    EntryCount = ScanDirectory();
    SelectedIndex = TopIndex = 0;
    SortEntries(0);
    DrawList();
    if (i > 0)
      shown.push_back(WallMs() - start);
  }
  times.shown = Median(shown);
  // The ticks, as the timer brings them: each one timed alone.
  while (IdentifyingEntries()) {
    double start = WallMs();
    IdentifyNextEntries();
    double tick = WallMs() - start;
    times.longestTick = std::max(times.longestTick, tick);
    times.allTicks += tick;
    ++times.ticks;
  }
  IdentifyFlag = 0;
  _chdir("c:\\pics");
  EntryCount = ScanDirectory();
  return times;
}

uint32_t ImageBufferBytes() {
  return ImageBufferSize();
}

int StartupChild(double entryMs, const std::string &windowsDir, const std::string &folder,
                 const std::string &backend) {
  StartPlatform(windowsDir, true, 24, backend);
  if (backend == "sdl" && SDL_WasInit(SDL_INIT_VIDEO) == 0)
    return 1; // no display to open a window on
  EnterFolder(folder);
  double firstFrame = None;
  // The queue runs dry only once everything the start-up asked for is
  // painted; the frame is presented right before this hook runs. A real
  // window's frame has reached the X server once a round trip to it on the
  // connection that drew it returns.
  platform::SetIdleHook([&firstFrame] {
    WaitForXServer();
    firstFrame = WallMs();
    return platform::Idle::Abandon;
  });
  platform::RunResult result = platform::RunProgram("");
  if (!result.abandoned)
    return 1;
  printf("%.3f %.3f\n", firstFrame, entryMs);
  return 0;
}

int MemoryChild(const std::string &windowsDir, const std::string &name, int width, int height,
                int depth, const std::string &how) {
  StartPlatform(windowsDir, false, depth);
  EnterFolder("c:\\pics");
  ResetProgram();
  platform::SetDefaultClientSize(1280, 800);
  StartProgram(0xFF, "", SW_SHOWNORMAL);
  if (how.empty() || how == "fitted") {
    SetFitPreference(how == "fitted");
    // A fitted picture's size is the reduced one the reader chose.
    if (how == "fitted" ? !ShowFitted(name) : !ShowAndDecode(name, width, height))
      return 1;
    printf("%ld %u\n", PeakResidentKb(), (unsigned)ImageBufferSize());
    return 0;
  }
  TwoPassFlag = how == "twopass" ? 1 : 0;
  SelectPicture(name);
  ShowSelectedFile();
  uint32_t claimed = ImageBufferSize();
  for (int tick = 0; tick < 3 && Decoding(); ++tick)
    SendMessage(MainWindow, WM_TIMER, DecodeTimer, 0);
  ShowAndDecode("16x16.gif", 16, 16); // off again, to another picture
  printf("%ld %u %ld\n", PeakResidentKb(), (unsigned)claimed, ResidentKb());
  return 0;
}

int IdleChild(const std::string &windowsDir, const std::string &folder) {
  StartPlatform(windowsDir, true, 24, "sdl");
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    return 1;
  EnterFolder(folder);
  platform::RunProgram(""); // until the benchmark kills it
  return 0;
}

} // namespace bench
