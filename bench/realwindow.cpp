/*
 * Runs a private X server and takes two measurements against it: how soon a minimal SDL window is
 * on the server, and how much an idle program wakes and computes. The server's process id is kept
 * in one file-wide variable, shared by the start and stop functions, so one server is tracked at a
 * time. Idle cost is the difference between two samples of the kernel's per-thread counters,
 * divided by the measured time between them.
 */
#include "realwindow.h"

#include "harness.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

pid_t Server = -1;

// Xvfb writes its display number to the descriptor -displayfd names once
// it accepts connections.
bool ReadDisplayNumber(int fd, std::string *display) {
  std::string number;
  char c;
  pollfd ready{fd, POLLIN, 0};
  // The 10 s limit applies to each byte, not to the whole number. End of file also ends the loop.
  while (poll(&ready, 1, 10000) == 1 && read(fd, &c, 1) == 1 && c != '\n')
    number += c;
  if (number.empty())
    return false;
  *display = ":" + number;
  return true;
}

} // namespace

bool StartXvfb(std::string *display) {
  if (!HaveProgram("Xvfb")) {
    fprintf(stderr, "bench: Xvfb is needed for the real window (scripts/setup installs it)\n");
    return false;
  }
  int fds[2];
  if (pipe(fds) != 0)
    return false;
  Server = fork();
  if (Server == 0) {
    close(fds[0]);
    // pipe() sets no close-on-exec flag, so this descriptor stays open in Xvfb under the same
    // number.
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten",
           "tcp", "-noreset", (char *)nullptr);
    _exit(127);
  }
  // With the parent's copy closed, a child that dies early gives end of file at once instead of a
  // 10 s wait.
  close(fds[1]);
  bool up = Server > 0 && ReadDisplayNumber(fds[0], display);
  close(fds[0]);
  if (!up) {
    fprintf(stderr, "bench: Xvfb did not start\n");
    StopXvfb();
  }
  return up;
}

void StopXvfb() {
  // kill() with -1 or 0 would signal many processes, not one.
  if (Server <= 0)
    return;
  kill(Server, SIGTERM);
  waitpid(Server, nullptr, 0);
  Server = -1;
}

int BareWindowChild(int width, int height) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return 1;
  SDL_Window *window = SDL_CreateWindow("bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        width, height, SDL_WINDOW_SHOWN);
  SDL_Surface *surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface)
    return 1;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0xC0, 0xC0, 0xC0));
  SDL_UpdateWindowSurface(window);
  SDL_SysWMinfo info;
  // SDL checks this version before it fills in the rest of info.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
    XSync(info.info.x11.display, False);
  printf("%.3f\n", WallMs());
  return 0;
}

namespace {

// The CPU time (ns) and the times run of every thread of pid, from the
// scheduler's own counts; false once the process is gone.
bool SchedulerCounts(pid_t pid, double *cpuNs, double *runs) {
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR *folder = opendir(tasks.c_str());
  if (!folder)
    return false;
  *cpuNs = *runs = 0;
  while (dirent *entry = readdir(folder)) {
    if (entry->d_name[0] == '.')
      continue;
    FILE *stat = fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r");
    // A thread may end between the listing and the open.
    if (!stat)
      continue;
    unsigned long long onCpu = 0, waiting = 0, slices = 0;
    if (fscanf(stat, "%llu %llu %llu", &onCpu, &waiting, &slices) == 3) {
      *cpuNs += (double)onCpu;
      *runs += (double)slices;
    }
    fclose(stat);
  }
  closedir(folder);
  return true;
}

} // namespace

bool WatchIdleProcess(const std::vector<std::string> &argv, const std::string &display,
                      int settleMs, int seconds, double *wakeupsPerSecond, double *cpuPercent) {
  pid_t child = StartProcess(argv, {"DISPLAY=" + display});
  if (child < 0)
    return false;
  usleep((useconds_t)settleMs * 1000);
  double cpuBefore, runsBefore, cpuAfter, runsAfter;
  bool ok = SchedulerCounts(child, &cpuBefore, &runsBefore);
  double start = WallMs();
  sleep((unsigned)seconds);
  // An ended child that has not been reaped still has its /proc entry, so the counts alone would
  // not reveal it.
  ok = ok && SchedulerCounts(child, &cpuAfter, &runsAfter) && waitpid(child, nullptr, WNOHANG) == 0;
  double elapsedS = (WallMs() - start) / 1000;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  // For example, 50 more runs and 40,000,000 ns more CPU time over 2 s give 25 wake-ups a second
  // and 2 percent.
  if (!ok || elapsedS <= 0)
    return false;
  *wakeupsPerSecond = (runsAfter - runsBefore) / elapsedS;
  *cpuPercent = (cpuAfter - cpuBefore) / 1e9 / elapsedS * 100;
  return true;
}

} // namespace bench
