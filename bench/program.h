// Quilvo itself, run in the benchmark's process: the platform on the
// headless screen, the program's windows made as WinMain makes them, and
// the operations that are measured.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Inputs;

// Starts the platform on the work tree (drive c:) with the current
// directory at folder ("c:\pics") and the main window's client area at
// width x height; the program is brought up to its message loop. A real
// clock lets the 1 ms timer run as it does for a user.
void StartQuilvo(const Inputs &inputs, bool realClock, int width, int height,
                 const std::string &folder);
void StopQuilvo();

// Hides or shows the view pane. A hidden pane takes no pixels, so what a
// decode costs is measured apart from the drawing of its rows.
void ShowViewPane(bool shown);

// The JPEG decoder's options as the preferences set them.
void SetJpegPreferences(bool slowDct, bool fancyUpsampling);
// Whether large pictures are shown fitted to the pane (FitFlag). The
// benchmark starts with it off: its decodes are of whole pictures.
void SetFitPreference(bool fitted);

// Selects c:\pics\name and lets every row of it be decoded and drawn, the
// timer's work done by sending the main window its timer message at once.
// True when the picture came out at width x height.
bool ShowAndDecode(const std::string &name, int width, int height);

// The same with the picture fitted to the pane; true when it was.
bool ShowFitted(const std::string &name);

// The same through the real 1 ms timer and the message loop: the wall time
// from the selection to the drawing of the picture's last row; selection
// gets the time ShowSelectedFile itself took, cpu the CPU time of it all.
double ShowPaced(const std::string &name, double *selection, double *cpu);
// The same, with what a user feels of it: the wall times from the
// selection to the first band on screen and to the last row, the longest
// tick, and the ticks taken.
struct Paced {
  double lastRow = 0, firstBand = 0, selection = 0, longestTick = 0, cpu = 0;
  int ticks = 0;
  bool complete = false;
};
Paced ShowPacedDetail(const std::string &name);

// Shows each of the files of folder (a DOS path) in turn, every row
// decoded and drawn; true when each came out as a picture.
bool ShowEach(const std::string &folder, const std::vector<std::string> &names);
// The same steps without the message loop: each timer message sent right
// after a bare wait for the next millisecond. The CPU time from the
// selection to the drawing of the last row.
double ShowStepsAfterWaitsCpu(const std::string &name);

// The CPU time of ticks bare waits for the next millisecond: what the
// system charges for the sleeps themselves.
double TimerWaitsCpuMs(int ticks);
// The CPU time of one pass through GetMessage that finds nothing to do, in
// microseconds: the median of reps rounds of passes passes.
double IdlePassUs(int passes, int reps);

// The median wall time of one move of a drag across the picture shown.
double DragMoveMs(int moves);
// The median wall time of a repaint of the whole main window.
double FullRepaintMs(int repaints);
// The median wall times of a scan and sort of folder (a DOS path), and of
// each of the two; count gets the entries listed.
struct ListTimes {
  double total, scan, sort;
};
ListTimes ListMs(const std::string &folder, bool identify, uint16_t mode, int reps, int *count);
// With identification on, a list too long to identify while it is listed:
// the median wall time to the list drawn (scan, sort and DrawList), and of
// one run the ticks that fill in the kinds, the longest of them and all
// of them together.
struct IdentifyTimes {
  double shown, longestTick, allTicks;
  int ticks;
};
IdentifyTimes IdentifyOnTimerMs(const std::string &folder, int reps);

// The size in bytes of the ImageBuffer block as it stands.
uint32_t ImageBufferBytes();

// What the benchmark runs as a fresh child process of its own, so that
// nothing the parent loaded counts: start-up to the first painted frame
// (prints the monotonic time of that frame, in ms; backend "sdl" draws it
// in a real window on $DISPLAY) and the peak memory of
// showing one picture at a display depth (prints the peak resident set in
// kB and the ImageBuffer's size in bytes).
// The start-up child prints the moment its main() began and that of the
// frame. The memory child with "leave" shows the picture for a few ticks
// and then a small one, as arrowing on to a file and off does (prints the
// peak and the resident set after it, in kB, and the ImageBuffer's size);
// with "twopass" it does so with the two-pass quantiser on.
int StartupChild(double entryMs, const std::string &windowsDir, const std::string &folder,
                 const std::string &backend);
int MemoryChild(const std::string &windowsDir, const std::string &name, int width, int height,
                int depth, const std::string &how);
// A real window left alone until the process is killed.
int IdleChild(const std::string &windowsDir, const std::string &folder);

} // namespace bench
