// The benchmark's measuring tools: clocks, medians of repeated runs, child
// processes timed by the CPU time the kernel charged them, and the table.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace bench {

double WallMs(); // monotonic, comparable between processes
double CpuMs();  // CPU time of the calling thread

// The median of the values that are not NaN; NaN when there are none.
double Median(std::vector<double> values);
// How many runs a figure takes: at least reps, and more for a short one
// (roundMs a run), so that the median rests on some 600 ms of runs rather
// than on a few milliseconds that one interruption can spoil.
int RepsFor(int reps, double roundMs);
// The median of body's CPU time in ms, over RepsFor(reps, its first run)
// runs; of its wall time over exactly reps runs.
double MedianCpu(int reps, const std::function<void()> &body);
double MedianWall(int reps, const std::function<void()> &body);

struct ProcessResult {
  bool ok = false;    // started, and exited with status 0
  double cpuMs = 0;   // user + system time of the child
  std::string output; // its standard output, when asked for
};
// Runs argv[0] from PATH with extra environment entries ("NAME=value").
// Standard output goes to /dev/null unless capture is set; standard error
// always does.
ProcessResult RunProcess(const std::vector<std::string> &argv,
                         const std::vector<std::string> &environment = {}, bool capture = false);
// How much more CPU time a run of argv takes than one of baseline: the
// median of the differences of reps pairs of runs, taken in turns so that a
// change of load hits both; NaN when a run failed.
double MedianProcessExcess(int reps, const std::vector<std::string> &argv,
                           const std::vector<std::string> &baseline,
                           const std::vector<std::string> &environment = {});
// Starts argv[0] from PATH as RunProcess does, its output to /dev/null,
// and returns at once: the child's id, or -1.
int StartProcess(const std::vector<std::string> &argv,
                 const std::vector<std::string> &environment = {});
bool HaveProgram(const std::string &name);
// ImageMagick's own binary: the plain name may be a wrapper script.
std::string ImageMagick();
// Runs a shell command line; true when it exited 0.
bool Shell(const std::string &command);

constexpr double None = NAN;

// One line of the table: Quilvo's figure, what it is held against, their
// ratio and the budget. A row has a ratio budget (figure / reference at
// most maxRatio, or within tolerance of 1 when tolerance is set) or an
// absolute one (figure below limit), or none.
struct Row {
  std::string section;
  std::string what;
  double figure = None;
  std::string unit = "ms";
  std::string reference; // what the figure is held against
  double referenceFigure = None;
  double maxRatio = None;
  double tolerance = None;
  double limit = None;
  std::string note;
  // The median of the ratios of runs that took turns, when there are such:
  // it holds better than the ratio of two medians against a load that
  // comes and goes.
  double pairedRatio = None;
};

// The row's ratio: its paired ratio, or figure / reference.
double Ratio(const Row &row);
// Figure / reference at most maxRatio.
Row RatioRow(const std::string &section, const std::string &what, double figure,
             const std::string &reference, double referenceFigure, double maxRatio,
             const std::string &note = "");
// Figure / reference within tolerance of 1.
Row ToleranceRow(const std::string &section, const std::string &what, double figure,
                 const std::string &reference, double referenceFigure, double tolerance,
                 const std::string &note = "");
// Figure below limit, with a reference figure or none.
Row LimitRow(const std::string &section, const std::string &what, double figure,
             const std::string &unit, double limit, const std::string &note = "",
             const std::string &reference = "", double referenceFigure = None);
// A figure beside a reference, without a budget.
Row ReferenceRow(const std::string &section, const std::string &what, double figure,
                 const std::string &reference, double referenceFigure, const std::string &note);

// The verdict of a row: "ok", "MISS", or "" for a row without a budget.
std::string Verdict(const Row &row);
void PrintTable(const std::vector<Row> &rows);

} // namespace bench
