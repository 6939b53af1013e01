/*
 * Takes clock and child-process timings, reduces repeated runs to medians, and prints the
 * resulting rows as a table with verdicts. NaN (None) stands for "not measured" all the way
 * through: Median drops it, Ratio passes it on, and Figure and Verdict turn it into "n/a". In a
 * Row the same NaN marks a budget that is not set. Budget and Verdict test maxRatio, tolerance and
 * limit in the same order, so the first one set decides both the text and the judgement.
 */
#include "harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

double Milliseconds(clockid_t clock) {
  timespec now;
  clock_gettime(clock, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double Ms(const timeval &t) {
  return t.tv_sec * 1e3 + t.tv_usec / 1e3;
}

// Runs only in a forked child and never returns: the process becomes the program, or ends with
// status 127, which RunProcess sees as a run that is not ok.
[[noreturn]] void ExecChild(const std::vector<std::string> &argv,
                            const std::vector<std::string> &environment, int outputFd) {
  int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(outputFd >= 0 ? outputFd : null, 1);
  dup2(null, 2);
  // putenv keeps the pointer it is given, hence a copy for each entry. This comes before execvp,
  // which searches the PATH of the changed environment.
  for (const std::string &entry : environment)
    putenv(strdup(entry.c_str()));
  std::vector<char *> args;
  for (const std::string &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // _exit skips the exit handlers and stdio buffers inherited from the parent.
  _exit(127);
}

std::string Number(double value, int decimals) {
  if (std::isnan(value))
    return "";
  char text[32];
  snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Three significant digits are what the runs can tell apart.
std::string Figure(double value, const std::string &unit) {
  if (std::isnan(value))
    return "n/a";
  double magnitude = std::fabs(value);
  // 123.4 prints as 123, 12.34 as 12.3, 1.234 as 1.23 and 0.1234 as 0.123. The magnitude decides,
  // so a negative difference gets the same precision.
  int decimals = magnitude >= 100 ? 0 : magnitude >= 10 ? 1 : magnitude >= 1 ? 2 : 3;
  return Number(value, decimals) + " " + unit;
}

std::string Budget(const Row &row) {
  if (!std::isnan(row.maxRatio))
    return "ratio <= " + Number(row.maxRatio, 2);
  if (!std::isnan(row.tolerance))
    return "ratio 1 +/- " + Number(row.tolerance * 100, 0) + "%";
  if (!std::isnan(row.limit))
    return "< " + Figure(row.limit, row.unit);
  return "";
}

void PrintLine(const std::vector<std::string> &cells, const std::vector<size_t> &widths) {
  std::string line = "|";
  for (size_t i = 0; i < cells.size(); ++i) {
    std::string cell = cells[i];
    // A bare resize to the width would cut a cell that is longer than its column.
    cell.resize(std::max(widths[i], cell.size()), ' ');
    line += " " + cell + " |";
  }
  puts(line.c_str());
}

} // namespace

double Ratio(const Row &row) {
  if (!std::isnan(row.pairedRatio))
    return row.pairedRatio;
  // A zero reference would make the division meaningless; None turns into "n/a" in Verdict
  // instead.
  if (std::isnan(row.figure) || std::isnan(row.referenceFigure) || row.referenceFigure <= 0)
    return None;
  return row.figure / row.referenceFigure;
}

double WallMs() {
  return Milliseconds(CLOCK_MONOTONIC);
}
double CpuMs() {
  return Milliseconds(CLOCK_THREAD_CPUTIME_ID);
}

double Median(std::vector<double> values) {
  // A run that could not be measured gives NaN: it does not count.
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return std::isnan(v); }),
               values.end());
  if (values.empty())
    return None;
  // NaN has no place in an ordering, so sorting is valid only after the removal above. With an
  // even count the two middle values are averaged: 1, 2, 4, 9 gives 3.
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int RepsFor(int reps, double roundMs) {
  constexpr double MeasuredMs = 600;
  constexpr int MostReps = 200;
  // Written as a negation so that NaN, as well as zero, keeps the caller's count.
  if (!(roundMs > 0))
    return reps;
  // With reps 5, a 20 ms round gives 30 runs, a 1 ms round is held to 200, and a 300 ms round
  // stays at 5. The inner max keeps the upper bound from falling below reps, which clamp requires.
  return std::clamp(static_cast<int>(MeasuredMs / roundMs), reps, std::max(reps, MostReps));
}

double MedianCpu(int reps, const std::function<void()> &body) {
  std::vector<double> times;
  for (int i = 0; i < reps; ++i) {
    // The first run sets the new count and still takes part in the median.
    if (i == 1)
      reps = RepsFor(reps, times[0]);
    double start = CpuMs();
    body();
    times.push_back(CpuMs() - start);
  }
  return Median(times);
}

double MedianWall(int reps, const std::function<void()> &body) {
  std::vector<double> times;
  for (int i = 0; i < reps; ++i) {
    double start = WallMs();
    body();
    times.push_back(WallMs() - start);
  }
  return Median(times);
}

// The child is not waited for here, so reaping it is left to the caller. A program that cannot be
// executed still gives a valid id.
int StartProcess(const std::vector<std::string> &argv,
                 const std::vector<std::string> &environment) {
  fflush(stdout);
  pid_t child = fork();
  if (child == 0)
    ExecChild(argv, environment, -1);
  return child;
}

ProcessResult RunProcess(const std::vector<std::string> &argv,
                         const std::vector<std::string> &environment, bool capture) {
  ProcessResult result;
  int pipeFds[2] = {-1, -1};
  if (capture && pipe(pipeFds) != 0)
    return result;
  fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    if (capture)
      close(pipeFds[0]);
    ExecChild(argv, environment, capture ? pipeFds[1] : -1);
  }
  if (capture) {
    // The read loop ends only when every write end is closed, the parent's own included.
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t got;
    // The pipe is drained before the wait: a child blocked on a full pipe would never exit.
    if (child > 0)
      while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, (size_t)got);
    close(pipeFds[0]);
  }
  if (child < 0)
    return result;
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child)
    return result;
  // The exit status means something only after a normal exit; death by a signal counts as failure.
  // cpuMs is filled in either way.
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  result.cpuMs = Ms(usage.ru_utime) + Ms(usage.ru_stime);
  return result;
}

double MedianProcessExcess(int reps, const std::vector<std::string> &argv,
                           const std::vector<std::string> &baseline,
                           const std::vector<std::string> &environment) {
  std::vector<double> excess;
  for (int i = 0; i < reps; ++i) {
    ProcessResult run = RunProcess(argv, environment);
    ProcessResult base = RunProcess(baseline, environment);
    if (!run.ok || !base.ok)
      return None;
    // Cost common to both commands cancels out: 52 ms against 12 ms leaves 40. Noise can make a
    // difference negative, and it is kept.
    excess.push_back(run.cpuMs - base.cpuMs);
  }
  return Median(excess);
}

bool HaveProgram(const std::string &name) {
  return Shell("command -v '" + name + "' >/dev/null 2>&1");
}

std::string ImageMagick() {
  return HaveProgram("convert-im6.q16") ? "convert-im6.q16" : "convert";
}

bool Shell(const std::string &command) {
  // The command shares this standard output, so lines still buffered go out ahead of its own.
  fflush(stdout);
  return system(command.c_str()) == 0;
}

Row RatioRow(const std::string &section, const std::string &what, double figure,
             const std::string &reference, double referenceFigure, double maxRatio,
             const std::string &note) {
  Row row;
  row.section = section;
  row.what = what;
  row.figure = figure;
  row.reference = reference;
  row.referenceFigure = referenceFigure;
  row.maxRatio = maxRatio;
  row.note = note;
  return row;
}

Row ToleranceRow(const std::string &section, const std::string &what, double figure,
                 const std::string &reference, double referenceFigure, double tolerance,
                 const std::string &note) {
  // None for maxRatio lets Budget and Verdict get as far as the tolerance.
  Row row = RatioRow(section, what, figure, reference, referenceFigure, None, note);
  row.tolerance = tolerance;
  return row;
}

Row LimitRow(const std::string &section, const std::string &what, double figure,
             const std::string &unit, double limit, const std::string &note,
             const std::string &reference, double referenceFigure) {
  Row row = RatioRow(section, what, figure, reference, referenceFigure, None, note);
  // The unit applies to the figure, its reference and the limit alike.
  row.unit = unit;
  row.limit = limit;
  return row;
}

Row ReferenceRow(const std::string &section, const std::string &what, double figure,
                 const std::string &reference, double referenceFigure, const std::string &note) {
  return RatioRow(section, what, figure, reference, referenceFigure, None, note);
}

std::string Verdict(const Row &row) {
  double ratio = Ratio(row);
  if (!std::isnan(row.maxRatio))
    return std::isnan(ratio) ? "n/a" : ratio <= row.maxRatio ? "ok" : "MISS";
  // Both sides count: with a tolerance of 0.05, a ratio of 0.94 is a MISS just as 1.06 is.
  if (!std::isnan(row.tolerance))
    return std::isnan(ratio) ? "n/a" : std::fabs(ratio - 1) <= row.tolerance ? "ok" : "MISS";
  // Only the figure is judged here, and strictly: one equal to the limit is a MISS, whereas a
  // ratio equal to maxRatio passes.
  if (!std::isnan(row.limit))
    return std::isnan(row.figure) ? "n/a" : row.figure < row.limit ? "ok" : "MISS";
  return "";
}

void PrintTable(const std::vector<Row> &rows) {
  // Each line built below needs its cells in this order and number, since the widths are indexed
  // by heading.
  const std::vector<std::string> head = {"Measure", "Quilvo", "Against", "Its figure",
                                         "Ratio",   "Budget", "Verdict", "Note"};
  std::vector<std::vector<std::string>> lines;
  for (const Row &row : rows) {
    std::string what = row.section.empty() ? row.what : row.section + ": " + row.what;
    lines.push_back({what, Figure(row.figure, row.unit), row.reference,
                     std::isnan(row.referenceFigure) ? "" : Figure(row.referenceFigure, row.unit),
                     Number(Ratio(row), 2), Budget(row), Verdict(row), row.note});
  }
  std::vector<size_t> widths(head.size());
  for (size_t i = 0; i < head.size(); ++i) {
    widths[i] = head[i].size();
    for (const auto &line : lines)
      widths[i] = std::max(widths[i], line[i].size());
  }
  PrintLine(head, widths);
  std::vector<std::string> rule;
  for (size_t width : widths)
    rule.push_back(std::string(width, '-'));
  PrintLine(rule, widths);
  for (const auto &line : lines)
    PrintLine(line, widths);
}

} // namespace bench
