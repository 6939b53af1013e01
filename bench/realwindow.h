// Start-up in a real window: a private X server (Xvfb) for the runs, so
// the figure never depends on the desktop the benchmark is started from,
// and a bare SDL2 program beside Quilvo as the floor the host sets.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Starts Xvfb on a free display (1600 x 1000, 24 bits, no window manager);
// its name (":N") in display. False, with the reason on standard error,
// when there is no Xvfb or it does not come up.
bool StartXvfb(std::string *display);
void StopXvfb();

// A child process: SDL2's video, one window of width x height, its
// framebuffer filled and shown; prints the monotonic time (ms) at which
// the server has it.
int BareWindowChild(int width, int height);

// Runs argv (with DISPLAY=display) and, once it has had settleMs to come up,
// watches it for seconds: its threads' wake-ups a second (the times the
// scheduler ran one of them) and the share of a core they took, in percent.
// Then kills it. False when it could not be run or had ended.
bool WatchIdleProcess(const std::vector<std::string> &argv, const std::string &display,
                      int settleMs, int seconds, double *wakeupsPerSecond, double *cpuPercent);

} // namespace bench
