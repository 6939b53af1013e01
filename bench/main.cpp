// quilvo-bench: Quilvo's speed and memory beside the best independent
// decoders on the same machine, in one run, as one table (Markdown).
//
//   quilvo-bench [--reps N] [--only SECTION,...] [--keep] [--inputs DIR]
//                [--profile PICTURE | --compare PICTURE]
//
// Sections: startup, memory, gif, jpeg, pcx, bmp, png, webp, fit, drag,
// list, pacing, small, loop. The inputs are made at the start in a fresh
// folder under /tmp and removed at the end; --keep leaves them, --inputs
// takes such a kept folder again, and --profile decodes one of its pictures
// over and over for a profiler
// (--compare in turns with its peer, printing both). Every figure is the
// median of repeated runs; decoders are timed by CPU time, what a user
// waits for (pacing, repaints, lists, start-up) by the wall clock. Exits 1
// when a figure misses its budget.
#include "harness.h"
#include "inputs.h"
#include "peers.h"
#include "program.h"
#include "realwindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sched.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace bench;

namespace {

constexpr int WindowWidth = 1280, WindowHeight = 800;
constexpr double Megabyte = 1024.0 * 1024.0;
constexpr double MemoryAllowanceMb = 24;
constexpr double ClaimLimitMb = 100;

int Reps = 11;
std::set<std::string> Only;
Inputs Work;
std::vector<Row> Rows;
std::string InputsRoot;      // a kept work tree to use again
std::string ProfiledPicture; // only this picture's decode, for a profiler
bool ComparePeers = false;   // and its peer's

bool Wanted(const std::string &section) {
  return Only.empty() || Only.count(section) > 0;
}

std::string Pic(const std::string &name) {
  return Work.pics + "/" + name;
}

std::string Self() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return "quilvo-bench";
  path[length] = 0;
  return path;
}

// The runs take turns, after one of each to warm caches and buffers (and
// to tell how many turns the figures need), so that a change of machine
// load hits all alike; a run's set-up is not timed. The CPU times of each
// run, turn by turn; none for a run that failed.
struct Run {
  std::function<void()> setUp;
  std::function<bool()> body;
};
std::vector<std::vector<double>> Alternate(const std::vector<Run> &runs) {
  std::vector<std::vector<double>> times(runs.size());
  double round = 0;
  for (const Run &run : runs) {
    run.setUp();
    double start = CpuMs();
    if (!run.body())
      return times;
    round += CpuMs() - start;
  }
  int reps = RepsFor(Reps, round);
  for (int i = 0; i < reps; ++i)
    for (size_t r = 0; r < runs.size(); ++r) {
      runs[r].setUp();
      double start = CpuMs();
      runs[r].body();
      times[r].push_back(CpuMs() - start);
    }
  return times;
}

// The median of a's turns against b's, turn by turn.
double PairedRatio(const std::vector<double> &a, const std::vector<double> &b) {
  std::vector<double> ratios;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    ratios.push_back(b[i] > 0 ? a[i] / b[i] : None);
  return Median(ratios);
}

// Quilvo's decode is timed with the view pane hidden, as its peers decode
// into memory and draw nothing; the figure with the rows drawn into the
// pane goes into the note. The ratios are paired, turn by turn.
struct Decode {
  double quilvo = None, drawn = None, peer = None, otherPeer = None;
  // Quilvo against peer and against otherPeer; otherPeer against peer.
  double ratio = None, ratioToOther = None, otherToPeer = None;
};
// otherPeer, when given, takes its turns too (a variant of the peer).
Decode CompareDecode(const std::string &name, const Size &size, const std::function<bool()> &peer,
                     const std::function<bool()> &otherPeer = nullptr) {
  auto decode = [&] { return ShowAndDecode(name, size.width, size.height); };
  std::vector<Run> runs = {{[] { ShowViewPane(false); }, decode},
                           {[] { ShowViewPane(true); }, decode},
                           {[] { ShowViewPane(true); }, peer}};
  if (otherPeer)
    runs.push_back({[] {}, otherPeer});
  std::vector<std::vector<double>> times = Alternate(runs);
  Decode result{Median(times[0]), Median(times[1]), Median(times[2])};
  result.ratio = PairedRatio(times[0], times[2]);
  if (otherPeer) {
    result.otherPeer = Median(times[3]);
    result.ratioToOther = PairedRatio(times[0], times[3]);
    result.otherToPeer = PairedRatio(times[3], times[2]);
  }
  return result;
}

std::string DrawnNote(double ms) {
  char text[64];
  snprintf(text, sizeof text, "with its rows drawn: %.1f ms", ms);
  return text;
}

// What the two-step resize of the ImageBuffer spends on zeroing a pixel
// area of this size in warm memory: the one pass over the picture's memory
// that its peers do not make.
double ZeroingMs(size_t bytes) {
  static std::vector<uint8_t> area;
  area.assign(bytes, 1);
  return MedianCpu(Reps, [&] {
    memset(area.data(), 0, bytes);
    // The compiler must not drop the stores.
    asm volatile("" : : "r"(area.data()) : "memory");
  });
}

size_t PixelArea(const Size &size, int bytesPerPixel) {
  return (((size_t)size.width + 3) & ~(size_t)3) * size.height * bytesPerPixel;
}

std::string ZeroingNote(const Size &size, int bytesPerPixel) {
  char text[80];
  snprintf(text, sizeof text, "; zeroing its %.0f MB pixel area: %.1f ms",
           PixelArea(size, bytesPerPixel) / Megabyte, ZeroingMs(PixelArea(size, bytesPerPixel)));
  return text;
}

// A tool run as a process, less its cost on a 16 x 16 file of the same
// kind: what is left is its decoding of the picture.
double ToolDecodeMs(std::vector<std::string> argv, const std::string &file,
                    const std::string &tinyFile, const std::vector<std::string> &environment = {}) {
  auto withFile = [&argv](const std::string &path) {
    std::vector<std::string> args = argv;
    for (std::string &arg : args)
      if (arg == "FILE")
        arg = path;
    return args;
  };
  // A process's figure wavers by a millisecond or more: more pairs than
  // the in-process runs take.
  return MedianProcessExcess(3 * Reps, withFile(file), withFile(tinyFile), environment);
}

double QuilvoDecodeMs(const std::string &name, const Size &size, bool drawn = false) {
  ShowViewPane(drawn);
  auto run = [&] { return ShowAndDecode(name, size.width, size.height); };
  double ms = run() ? MedianCpu(Reps, run) : None;
  ShowViewPane(true);
  return ms;
}

void GifRow(const std::string &name, const Size &size, const std::string &what, double maxRatio) {
  Decode decode = CompareDecode(name, size, [&] { return GiflibSlurp(Pic(name)); });
  Rows.push_back(RatioRow("GIF", size.tag + what, decode.quilvo, "giflib DGifSlurp", decode.peer,
                          maxRatio, DrawnNote(decode.drawn) + ZeroingNote(size, 1)));
  Rows.back().pairedRatio = decode.ratio;
}

// The level of the fastest GIF decoders; on a photograph's dither, whose
// strings are shortest, they do less well against giflib.
constexpr double GifRatio = 0.30, PhotoGifRatio = 0.50;

void GifRows() {
  for (const PictureFiles *files : {&Work.big, &Work.hd}) {
    GifRow(files->gif, files->size, "", GifRatio);
    GifRow(files->interlacedGif, files->size, " interlaced", GifRatio);
    if (!files->photoGif.empty())
      GifRow(files->photoGif, files->size, " photographic, 256 colours", PhotoGifRatio);
  }
}

std::string JpegOptionText(const JpegOptions &options) {
  return std::string(options.slowDct ? "slow DCT" : "fast DCT") +
         (options.fancyUpsampling ? ", fancy" : ", plain");
}

void JpegRows() {
  for (const PictureFiles *files : {&Work.big, &Work.hd})
    for (bool progressive : {false, true}) {
      const std::string &name = progressive ? files->progressiveJpeg : files->jpeg;
      const std::string &tiny = progressive ? Work.tiny.progressiveJpeg : Work.tiny.jpeg;
      const Size &size = files->size;
      for (bool slowDct : {false, true})
        for (bool fancy : {false, true}) {
          JpegOptions options{slowDct, fancy};
          SetJpegPreferences(slowDct, fancy);
          // With the default options the same library also writes its rows
          // in the order of a bitmap, the last row first, as Quilvo must:
          // what that order alone costs.
          JpegOptions bottomUp = options;
          bottomUp.bottomUp = true;
          std::function<bool()> bottomUpPeer = nullptr;
          if (!slowDct && !fancy)
            bottomUpPeer = [&] { return LibjpegDecode(Pic(name), bottomUp); };
          Decode decode = CompareDecode(
              name, size, [&] { return LibjpegDecode(Pic(name), options); }, bottomUpPeer);
          std::string what = size.tag + (progressive ? " progressive" : " baseline") + ", " +
                             JpegOptionText(options);
          Rows.push_back(RatioRow("JPEG", what, decode.quilvo, "libjpeg-turbo direct", decode.peer,
                                  1.05, DrawnNote(decode.drawn)));
          Rows.back().pairedRatio = decode.ratio;
          std::vector<std::string> djpeg = {"djpeg", "-dct", slowDct ? "int" : "fast"};
          if (!fancy)
            djpeg.push_back("-nosmooth");
          djpeg.insert(djpeg.end(), {"-outfile", "/dev/null", "FILE"});
          double process = ToolDecodeMs(djpeg, Pic(name), Pic(tiny));
          Rows.push_back(ReferenceRow("JPEG", what, decode.quilvo, "djpeg process, less start-up",
                                      process, "for reference"));
          if (bottomUpPeer) {
            char text[96];
            snprintf(text, sizeof text, "for reference; x%.3f the top-down rows",
                     decode.otherToPeer);
            Rows.push_back(ReferenceRow("JPEG", what, decode.quilvo,
                                        "libjpeg-turbo direct, bottom-up rows", decode.otherPeer,
                                        text));
            Rows.back().pairedRatio = decode.ratioToOther;
          }
        }
    }
  SetJpegPreferences(false, false);
}

struct Peer {
  std::string name;
  double ms;
  double pairedRatio = None; // Quilvo against it, when they took turns
};

// The budget against the fastest of the independent decoders of one file,
// or against the one named budgetPeer; the others' figures for the note.
void RowsAgainstPeers(const std::string &section, const std::string &what, double quilvo,
                      const std::string &note, std::vector<Peer> peers, double readAndCopy,
                      double maxRatio, const std::string &budgetPeer) {
  Peer best{"", None};
  std::string others;
  for (const Peer &peer : peers) {
    if (budgetPeer.empty() ? std::isnan(peer.ms) : peer.name != budgetPeer)
      continue;
    if (std::isnan(best.ms) || peer.ms < best.ms)
      best = peer;
  }
  if (best.name.empty())
    best.name = budgetPeer;
  for (const Peer &peer : peers)
    if (peer.name != best.name) {
      char text[96];
      snprintf(text, sizeof text, "%s%s %.1f ms", others.empty() ? "" : ", ", peer.name.c_str(),
               peer.ms);
      others += text;
    }
  Rows.push_back(RatioRow(section, what, quilvo,
                          (budgetPeer.empty() ? "fastest peer: " : "") + best.name, best.ms,
                          maxRatio, (others.empty() ? "" : "others: " + others + "; ") + note));
  Rows.back().pairedRatio = best.pairedRatio;
  Rows.push_back(ReferenceRow(section, what, quilvo, "one read and copy of the pixel bytes",
                              readAndCopy, "for reference: one read(2), one memcpy"));
}

// PCX and BMP pictures are complete when the selection returns: the figure
// is the whole of ShowSelectedFile. A PCX is held against netpbm at the
// level of the fastest GIF decoders, a BMP against the fastest reader there
// is.
void PaletteFileRows(const std::string &section, const PictureFiles &files, const std::string &name,
                     const std::string &tiny, bool bmp, int bytesPerPixel) {
  const Size &size = files.size;
  // SDL's reader is a library: it takes turns with Quilvo (nothing, for PCX).
  auto sdl = [&] { return bmp ? SdlLoadBmp(Pic(name)) : true; };
  Decode decode = CompareDecode(name, size, sdl);
  std::vector<Peer> peers;
  std::vector<std::string> magickEnvironment = {"MAGICK_THREAD_LIMIT=1", "OMP_NUM_THREADS=1"};
  peers.push_back({"netpbm " + std::string(bmp ? "bmptopnm" : "pcxtoppm"),
                   ToolDecodeMs({bmp ? "bmptopnm" : "pcxtoppm", "FILE"}, Pic(name), Pic(tiny))});
  peers.push_back({"ImageMagick", ToolDecodeMs({ImageMagick(), "FILE", "null:"}, Pic(name),
                                               Pic(tiny), magickEnvironment)});
  if (bmp)
    peers.push_back({"SDL_LoadBMP", decode.peer, decode.ratio});
  size_t pixelBytes = (size_t)size.width * size.height * bytesPerPixel;
  ReadAndCopy(Pic(name), pixelBytes);
  double floor = MedianCpu(Reps, [&] { ReadAndCopy(Pic(name), pixelBytes); });
  std::string what = size.tag + (bmp ? (bytesPerPixel == 1 ? " 8-bit" : " 24-bit") : " 8-bit");
  std::string note = DrawnNote(decode.drawn) + (bmp ? "" : ZeroingNote(size, 1));
  RowsAgainstPeers(section, what, decode.quilvo, note, peers, floor, bmp ? 1.0 : 0.25,
                   bmp ? "" : "netpbm pcxtoppm");
}

void PcxRows() {
  for (const PictureFiles *files : {&Work.big, &Work.hd})
    PaletteFileRows("PCX", *files, files->pcx, Work.tiny.pcx, false, 1);
}

void BmpRows() {
  for (const PictureFiles *files : {&Work.big, &Work.hd}) {
    PaletteFileRows("BMP", *files, files->bmp8, Work.tiny.bmp8, true, 1);
    PaletteFileRows("BMP", *files, files->bmp24, Work.tiny.bmp24, true, 3);
  }
}

// PNG through libspng as Quilvo calls it, with the same output format;
// libpng's progressive reader beside it. (No faster PNG decoder is on the
// machine.)
void PngRows() {
  for (const PictureFiles *files : {&Work.big, &Work.hd}) {
    const std::string &name = files->png;
    Decode decode = CompareDecode(
        name, files->size, [&] { return SpngDecode(Pic(name)); },
        [&] { return LibpngDecode(Pic(name)); });
    std::string what = files->size.tag + " RGB, pnmtopng";
    Rows.push_back(RatioRow("PNG", what, decode.quilvo, "libspng direct, rows into a buffer",
                            decode.peer, 1.05, DrawnNote(decode.drawn)));
    Rows.back().pairedRatio = decode.ratio;
    Rows.push_back(ReferenceRow("PNG", what, decode.quilvo, "libpng png_process_data, BGR rows",
                                decode.otherPeer, "for reference"));
    Rows.back().pairedRatio = decode.ratioToOther;
  }
}

// WebP through libwebp's incremental decoder, against the same library
// decoding the whole file at once into the same format.
void WebpRows() {
  for (const PictureFiles *files : {&Work.big, &Work.hd}) {
    const std::string &name = files->webp;
    Decode decode = CompareDecode(name, files->size, [&] { return WebpDecode(Pic(name)); });
    Rows.push_back(RatioRow("WebP", files->size.tag + " lossy, cwebp -q 80", decode.quilvo,
                            "libwebp WebPDecode, BGR rows", decode.peer, 1.05,
                            DrawnNote(decode.drawn)));
    Rows.back().pairedRatio = decode.ratio;
  }
}

bool MeasureMemory(const std::string &name, int width, int height, int depth, double *peak,
                   double *buffer, const std::string &how = "", double *after = nullptr);

// A photograph larger than the pane, fitted: the JPEG decoded at a DCT
// scale and averaged into the pane, complete on screen, against its
// decode at full size; and the peak memory of a 48-megapixel one fitted.
void FitRows() {
  const PictureFiles &big = Work.big;
  ShowViewPane(true);
  SetFitPreference(true);
  double fittedMs = ShowFitted(big.jpeg) ? MedianCpu(Reps, [&] { ShowFitted(big.jpeg); }) : None;
  ShowViewPane(false);
  double decodeOnlyMs = MedianCpu(Reps, [&] { ShowFitted(big.jpeg); });
  ShowViewPane(true);
  SetFitPreference(false);
  double wholeMs = QuilvoDecodeMs(big.jpeg, big.size, true);
  Rows.push_back(RatioRow("Fit", big.size.tag + " JPEG baseline, fitted to the pane, on screen",
                          fittedMs, "its full-size decode, on screen", wholeMs, 0.35,
                          "a 1280 x 800 window; fast DCT, plain upsampling; the reduced decode "
                          "alone, pane hidden: " +
                              std::to_string(decodeOnlyMs).substr(0, 4) + " ms"));
  double peak, buffer;
  if (!MeasureMemory(Work.hugeJpeg, HugePicture.width, HugePicture.height, 24, &peak, &buffer,
                     "fitted"))
    peak = None;
  Rows.push_back(LimitRow("Fit", "peak RSS, " + HugePicture.tag + " (48 Mpx) JPEG fitted", peak,
                          "MB", 60, "budget: 60 MB", "its ImageBuffer", buffer));
}

// What a user waits for, through the real 1 ms timer and the message loop:
// the selection to the last row on screen against the decode alone (its
// CPU time with the rows drawn, the timer's messages sent back to back),
// the key to the first band, and the longest tick, while which the list
// does not answer. The JPEG preferences at their defaults.
void PacingRows() {
  struct Shown {
    std::string name, what;
  };
  const PictureFiles &big = Work.big;
  const Shown pictures[] = {{big.jpeg, "baseline JPEG"},
                            {big.gif, "GIF"},
                            {big.interlacedGif, "interlaced GIF"},
                            {big.progressiveJpeg, "progressive JPEG"}};
  StartQuilvo(Work, false, WindowWidth, WindowHeight, "c:\\pics");
  std::vector<double> cpu;
  for (const Shown &p : pictures)
    cpu.push_back(QuilvoDecodeMs(p.name, big.size, true));
  StopQuilvo();
  StartQuilvo(Work, true, WindowWidth, WindowHeight, "c:\\pics");
  int pacedReps = std::max(3, std::min(Reps, 7));
  for (size_t i = 0; i < std::size(pictures); ++i) {
    const Shown &p = pictures[i];
    std::vector<double> lastRows, firstBands, selections, longest;
    int ticks = 0;
    for (int r = 0; r < pacedReps; ++r) {
      Paced paced = ShowPacedDetail(p.name);
      lastRows.push_back(paced.complete ? paced.lastRow : None);
      firstBands.push_back(paced.firstBand);
      selections.push_back(paced.selection);
      longest.push_back(paced.longestTick);
      ticks = paced.ticks;
    }
    std::string what = big.size.tag + " " + p.what;
    char text[160];
    snprintf(text, sizeof text, "real clock; %d ticks; the selection itself %.2f ms", ticks,
             Median(selections));
    Rows.push_back(RatioRow("Pacing", "selection to the last row on screen, " + what,
                            Median(lastRows), "the decode alone, rows drawn", cpu[i], 1.25, text));
    bool scansFirst = p.name == big.progressiveJpeg;
    Rows.push_back(LimitRow("Pacing", "key to the first band on screen, " + what,
                            Median(firstBands), "ms", scansFirst ? 1.25 * cpu[i] : 5.0,
                            scansFirst ? "after its scans are read, on the timer; budget: 1.25 "
                                         "times the decode alone"
                                       : "real clock"));
    Rows.push_back(LimitRow("Pacing", "the longest tick, " + what, Median(longest), "ms", 8.0,
                            "the list waits no longer than this"));
  }
  StopQuilvo();
}

// A thousand small GIFs shown one after the other, the pane hidden as for
// the decode rows, against giflib reading each file.
void SmallGifRows() {
  StartQuilvo(Work, false, WindowWidth, WindowHeight, "c:\\pics");
  auto quilvo = [] { return ShowEach("c:\\small", Work.smallGifs); };
  auto giflib = [] {
    bool all = true;
    for (const std::string &name : Work.smallGifs)
      all = GiflibSlurp(Work.small + "/" + name) && all;
    return all;
  };
  std::vector<Run> runs = {
      {[] { ShowViewPane(false); }, quilvo}, {[] { ShowViewPane(true); }, quilvo}, {[] {}, giflib}};
  std::vector<std::vector<double>> times = Alternate(runs);
  StopQuilvo();
  char note[96];
  snprintf(note, sizeof note, "with their rows drawn: %.1f ms", Median(times[1]));
  Rows.push_back(RatioRow("GIF", std::to_string(SmallGifs) + " GIFs of 64x64 shown in turn",
                          Median(times[0]), "giflib DGifSlurp each", Median(times[2]), 1.0, note));
  Rows.back().pairedRatio = PairedRatio(times[0], times[2]);
}

// The message loop with the real clock: what a pass that finds nothing to
// do costs, and what the loop and the timer add to a decode of one row a
// tick. Between two ticks the thread sleeps, which the system charges for
// and which leaves the caches cold for the next row, whatever the loop
// does: the reference is the same steps, each timer message sent right
// after a bare wait for the next millisecond. The runs take turns with the
// decode alone (the steps back to back), whose figure goes into the note
// with that of the bare waits alone.
void LoopRows() {
  constexpr int IdlePasses = 100000;
  StartQuilvo(Work, true, WindowWidth, WindowHeight, "c:\\pics");
  Rows.push_back(LimitRow("Loop", "one pass through GetMessage with nothing to do",
                          IdlePassUs(IdlePasses, Reps), "us", 1.0,
                          "real clock; CPU time, the median of " + std::to_string(Reps) +
                              " rounds of " + std::to_string(IdlePasses) + " passes"));
  const PictureFiles &big = Work.big;
  const std::string &name = big.interlacedGif;
  int ticks = 0;
  std::vector<double> shown, afterWaits, alone;
  // Sleeps cost what the machine's load makes them cost: more turns than
  // the pacing rows take.
  for (int r = 0; r < std::max(1, std::min(Reps, 5)); ++r) {
    Paced paced = ShowPacedDetail(name);
    shown.push_back(paced.complete ? paced.cpu : None);
    ticks = std::max(ticks, paced.ticks);
    afterWaits.push_back(ShowStepsAfterWaitsCpu(name));
    double start = CpuMs();
    alone.push_back(ShowAndDecode(name, big.size.width, big.size.height) ? CpuMs() - start : None);
  }
  double loop = Median(shown), decode = Median(alone), wait = TimerWaitsCpuMs(ticks);
  char text[200];
  snprintf(text, sizeof text,
           "%d ticks, the rows drawn; the decode alone %.1f ms (the loop's figure x%.2f), the "
           "bare waits alone %.1f ms (%.1f us each)",
           ticks, decode, loop / decode, wait, wait * 1000 / std::max(ticks, 1));
  Rows.push_back(RatioRow("Loop", "whole CPU of showing " + name + " through the loop and timer",
                          loop, "the same steps after bare 1 ms waits", Median(afterWaits), 1.10,
                          text));
  Rows.back().pairedRatio = PairedRatio(shown, afterWaits);
  StopQuilvo();
}

void DragRows() {
  struct Dragged {
    std::string name, what;
  };
  const PictureFiles &big = Work.big;
  const Dragged pictures[] = {{big.gif, "8-bit GIF"},
                              {big.jpeg, "24-bit JPEG"},
                              {big.bmp24, "24-bit BMP"},
                              {big.rleBmp, "RLE8 BMP"}};
  for (const Dragged &d : pictures) {
    if (!ShowAndDecode(d.name, big.size.width, big.size.height))
      continue;
    // A run-length coded picture is expanded once, and then moves as fast.
    bool rle = d.name == big.rleBmp;
    Rows.push_back(LimitRow("Drag",
                            "one move, " + big.size.tag + " " + d.what + ", 1280x800 window",
                            DragMoveMs(40 * Reps), "ms", rle ? 1.0 : 2.0));
    Rows.push_back(ReferenceRow("Repaint", "whole main window, " + big.size.tag + " " + d.what,
                                FullRepaintMs(3 * Reps), "one 60 Hz frame", 1000.0 / 60,
                                "for reference"));
  }
}

void ListRows() {
  const char *const modes[] = {"name", "extension", "size", "date", "kind"};
  for (bool identify : {false, true})
    for (uint16_t mode = 0; mode < 5; ++mode) {
      int count = 0;
      // Short figures: the median of many runs.
      ListTimes ms = ListMs("c:\\list", identify, mode, 5 * Reps, &count);
      std::string what = std::to_string(count) + " entries, by " + modes[mode] +
                         (identify ? ", identified by content" : "");
      char note[96];
      snprintf(note, sizeof note, "scan and sort; the scan %.2f ms, the sort %.2f ms", ms.scan,
               ms.sort);
      Rows.push_back(LimitRow("List", what, ms.total, "ms", identify ? 100.0 : 5.0, note));
    }
  // Camera folders beyond the period's list: sorted once, by the same keys.
  // With identification on, the list shows as soon as it would without,
  // and within 100 ms where that is sooner.
  struct Large {
    const char *folder;
    double budget, shownBudget;
  } const larges[] = {{"c:\\list10k", 20.0, 100.0}, {"c:\\list100k", 150.0, 150.0}};
  for (const Large &large : larges) {
    for (uint16_t mode = 0; mode < 5; ++mode) {
      int count = 0;
      ListTimes ms = ListMs(large.folder, false, mode, Reps, &count);
      char note[96];
      snprintf(note, sizeof note, "scan and sort; the scan %.2f ms, the sort %.2f ms", ms.scan,
               ms.sort);
      Rows.push_back(LimitRow("List", std::to_string(count) + " entries, by " + modes[mode],
                              ms.total, "ms", large.budget, note));
    }
    IdentifyTimes id = IdentifyOnTimerMs(large.folder, Reps);
    char note[160];
    snprintf(note, sizeof note,
             "scan, sort and the list drawn; then %d ticks fill in the kinds, %.0f ms of work in "
             "all, the longest tick %.2f ms",
             id.ticks, id.allTicks, id.longestTick);
    std::string what = std::string(large.folder == larges[0].folder ? "10000" : "100000") +
                       " entries, identified by content: the list shown";
    Rows.push_back(LimitRow("List", what, id.shown, "ms", large.shownBudget, note));
    Rows.push_back(LimitRow("List", what.substr(0, what.find(':')) + ": the longest tick",
                            id.longestTick, "ms", 8.0,
                            "the kinds fill in, the entries in view first"));
  }
}

// The wall times from the start of a child to the frame it reports, and
// from the start of its main() to the frame, over Reps runs; NaN unless
// every run reported one. A child that reports no start of main() has
// none.
struct Startup {
  double process = None, inProcess = None;
};
Startup MedianStartup(const std::vector<std::string> &argv,
                      const std::vector<std::string> &environment = {}) {
  std::vector<double> processes, insides;
  for (int i = 0; i < Reps; ++i) {
    double start = WallMs();
    ProcessResult run = RunProcess(argv, environment, true);
    double frame = None, entry = None;
    if (!run.ok || sscanf(run.output.c_str(), "%lf %lf", &frame, &entry) < 1)
      continue;
    processes.push_back(frame - start);
    insides.push_back(frame - entry);
  }
  if (processes.size() != (size_t)Reps)
    return {};
  return {Median(processes), Median(insides)};
}

void StartupRows() {
  struct Folder {
    std::string dos, what;
  };
  const Folder folders[] = {{"c:\\pics", "the pictures folder"},
                            {"c:\\list", "folder of 1251 entries"}};
  // The first run writes the font mapper's answers into fonts.cache; the
  // others, as every start after a user's first, read them.
  for (const Folder &folder : folders) {
    Startup headless =
        MedianStartup({Self(), "--startup-child", Work.windowsDir, folder.dos, "headless"});
    char note[96];
    snprintf(note, sizeof note, "a new process; inside it, from main(): %.1f ms",
             headless.inProcess);
    Rows.push_back(LimitRow("Start-up", "to the first painted frame, headless, " + folder.what,
                            headless.process, "ms", 100.0, note));
    if (folder.dos == "c:\\pics")
      Rows.push_back(LimitRow("Start-up",
                              "to the first painted frame, headless, the pictures folder, inside "
                              "the process",
                              headless.inProcess, "ms", 5.0,
                              "from main() to the frame; the process's own loading aside"));
  }
  std::string display;
  if (!StartXvfb(&display))
    return;
  // Both children draw an 800 x 600 client area (the default size).
  std::vector<std::string> environment = {"DISPLAY=" + display};
  Startup bare = MedianStartup({Self(), "--bare-window-child", "800", "600"}, environment);
  Startup quilvo =
      MedianStartup({Self(), "--startup-child", Work.windowsDir, "c:\\pics", "sdl"}, environment);
  // Left alone after its start, a real window waits for input and nothing
  // else: no timer runs while nothing decodes.
  double wakeups = None, cpuPercent = None;
  constexpr int IdleSeconds = 10;
  if (!WatchIdleProcess({Self(), "--idle-child", Work.windowsDir, "c:\\pics"}, display, 1500,
                        IdleSeconds, &wakeups, &cpuPercent))
    wakeups = cpuPercent = None;
  StopXvfb();
  Rows.push_back(LimitRow("Start-up",
                          "to the first painted frame, real window (Xvfb), the pictures folder",
                          quilvo.process, "ms", 50.0,
                          "a new process; the frame is on the X server (a round trip after it)",
                          "a bare SDL2 window", bare.process));
  Rows.push_back(RatioRow("Start-up", "real window (Xvfb) against a bare SDL2 window",
                          quilvo.process, "a bare SDL2 window", bare.process, 1.2,
                          "each a new process to its frame on the X server"));
  std::string idle = "idle real window (Xvfb), " + std::to_string(IdleSeconds) + " s";
  Rows.push_back(LimitRow("Idle", idle + ": wake-ups a second", wakeups, "/s", 10.0,
                          "the scheduler's runs of its threads"));
  Rows.push_back(
      LimitRow("Idle", idle + ": share of a core", cpuPercent, "%", 0.1, "its threads' CPU time"));
}

// The peak resident set and the ImageBuffer's size, in MB, of a new process
// that shows one picture; false when it fails.
bool MeasureMemory(const std::string &name, int width, int height, int depth, double *peak,
                   double *buffer, const std::string &how, double *after) {
  std::vector<std::string> argv = {Self(),
                                   "--memory-child",
                                   Work.windowsDir,
                                   name,
                                   std::to_string(width),
                                   std::to_string(height),
                                   std::to_string(depth)};
  if (!how.empty())
    argv.push_back(how);
  ProcessResult run = RunProcess(argv, {}, true);
  long peakKb = 0, afterKb = 0;
  unsigned bufferBytes = 0;
  std::istringstream in(run.output);
  bool ok = run.ok && (in >> peakKb >> bufferBytes);
  if (ok && after)
    ok = static_cast<bool>(in >> afterKb);
  *peak = ok ? peakKb / 1024.0 : None;
  *buffer = ok ? bufferBytes / Megabyte : None;
  if (after)
    *after = ok ? afterKb / 1024.0 : None;
  return ok;
}

void MemoryRows() {
  struct Shown {
    std::string name, what;
  };
  const PictureFiles &big = Work.big;
  const Shown pictures[] = {{big.jpeg, "JPEG baseline"},
                            {big.progressiveJpeg, "JPEG progressive"},
                            {big.gif, "GIF"},
                            {big.pcx, "PCX"},
                            {big.bmp8, "BMP 8-bit"},
                            {big.bmp24, "BMP 24-bit"}};
  for (const Shown &shown : pictures) {
    double peak, buffer;
    MeasureMemory(shown.name, big.size.width, big.size.height, 24, &peak, &buffer);
    std::string note = "budget: the ImageBuffer + 24 MB";
    double limit = buffer + MemoryAllowanceMb;
    // Every block's coefficients, which the format asks the library to
    // keep until the last scan.
    if (shown.name == big.progressiveJpeg) {
      double coefficients = JpegCoefficientBytes(Pic(shown.name)) / Megabyte;
      char text[96];
      snprintf(text, sizeof text,
               "budget: the ImageBuffer + libjpeg's coefficients of all scans (%.1f MB) + 24 MB",
               coefficients);
      note = text;
      limit += coefficients;
    }
    Rows.push_back(LimitRow("Memory", "peak RSS, " + big.size.tag + " " + shown.what, peak, "MB",
                            limit, note, "its ImageBuffer", buffer));
  }
  // Files of a few bytes whose headers claim a gigabyte of pixels: memory
  // follows the rows the file holds, not the claim.
  const Shown claims[] = {{Work.claimGif, "35-byte GIF"}, {Work.claimPcx, "136-byte PCX"}};
  for (const Shown &claim : claims)
    for (int depth : {8, 24}) {
      double peak, buffer;
      MeasureMemory(claim.name, ClaimedSide, ClaimedSide, depth, &peak, &buffer);
      std::string what = "peak RSS, " + claim.what + " claiming " + std::to_string(ClaimedSide) +
                         "x" + std::to_string(ClaimedSide) + ", depth " + std::to_string(depth);
      Rows.push_back(LimitRow("Memory", what, peak, "MB", ClaimLimitMb,
                              "budget: 100 MB, whatever the claim", "its ImageBuffer", buffer));
    }
  // JPEG files of a few bytes: selected, three ticks, and off to another
  // picture, as arrowing through a folder goes.
  struct JpegClaim {
    std::string name, what;
    int side, depth;
    const char *how;
  };
  const JpegClaim jpegClaims[] = {{Work.claimJpeg, "JPEG", JpegClaimedSide, 24, "leave"},
                                  {Work.claimJpeg, "JPEG", JpegClaimedSide, 8, "twopass"},
                                  {Work.emptyScansJpeg, "progressive JPEG of 490 empty scans",
                                   EmptyScansClaimedSide, 24, "leave"}};
  for (const JpegClaim &claim : jpegClaims) {
    struct stat file;
    char size[32];
    snprintf(size, sizeof size, "%.1f KB ",
             stat(Pic(claim.name).c_str(), &file) == 0 ? file.st_size / 1024.0 : 0.0);
    double peak, buffer, after;
    MeasureMemory(claim.name, claim.side, claim.side, claim.depth, &peak, &buffer, claim.how,
                  &after);
    std::string what =
        "peak RSS, " + std::string(size) + claim.what + " claiming " + std::to_string(claim.side) +
        "x" + std::to_string(claim.side) + ", depth " + std::to_string(claim.depth) +
        (std::string(claim.how) == "twopass" ? ", two-pass" : "") + ", arrowed onto and off";
    char note[96];
    snprintf(note, sizeof note, "budget: 100 MB, whatever the claim; resident after: %.1f MB",
             after);
    Rows.push_back(LimitRow("Memory", what, peak, "MB", ClaimLimitMb, note,
                            "its ImageBuffer while shown", buffer));
  }
}

void DecodeSections() {
  bool any = Wanted("gif") || Wanted("jpeg") || Wanted("pcx") || Wanted("bmp") || Wanted("drag") ||
             Wanted("list") || Wanted("png") || Wanted("webp") || Wanted("fit");
  if (!any)
    return;
  StartQuilvo(Work, false, WindowWidth, WindowHeight, "c:\\pics");
  if (Wanted("gif"))
    GifRows();
  if (Wanted("jpeg"))
    JpegRows();
  if (Wanted("pcx"))
    PcxRows();
  if (Wanted("bmp"))
    BmpRows();
  if (Wanted("png"))
    PngRows();
  if (Wanted("webp"))
    WebpRows();
  if (Wanted("fit"))
    FitRows();
  if (Wanted("drag"))
    DragRows();
  if (Wanted("list"))
    ListRows();
  StopQuilvo();
}

// A profiler's run: Quilvo's decode of one picture, over and over; with
// compare, taking turns with its peer and its drawn self.
int Profile(const std::string &name, bool compare) {
  for (const PictureFiles *files : {&Work.big, &Work.hd})
    for (const std::string *file :
         {&files->jpeg, &files->progressiveJpeg, &files->pcx, &files->gif, &files->interlacedGif,
          &files->photoGif, &files->bmp8, &files->bmp24})
      if (*file == name) {
        StartQuilvo(Work, false, WindowWidth, WindowHeight, "c:\\pics");
        std::function<bool()> peer = [] { return true; };
        if (name.find(".jpg") != std::string::npos)
          peer = [&] { return LibjpegDecode(Pic(name), JpegOptions{}); };
        else if (name.find(".gif") != std::string::npos)
          peer = [&] { return GiflibSlurp(Pic(name)); };
        else if (name.find(".bmp") != std::string::npos)
          peer = [&] { return SdlLoadBmp(Pic(name)); };
        Decode decode;
        if (compare)
          decode = CompareDecode(name, files->size, peer);
        else
          decode.quilvo = QuilvoDecodeMs(name, files->size);
        StopQuilvo();
        printf("%s: Quilvo %.2f ms, drawn %.2f ms, peer %.2f ms\n", name.c_str(), decode.quilvo,
               decode.drawn, decode.peer);
        return 0;
      }
  fprintf(stderr, "bench: no picture %s\n", name.c_str());
  return 2;
}

// The machine the figures come from, and how busy it was.
void PrintMachine() {
  std::string model = "unknown processor";
  if (FILE *cpuinfo = fopen("/proc/cpuinfo", "r")) {
    char line[256];
    while (fgets(line, sizeof line, cpuinfo))
      if (strncmp(line, "model name", 10) == 0 && strchr(line, ':')) {
        model = strchr(line, ':') + 2;
        model.erase(model.find_last_not_of("\n ") + 1);
        break;
      }
    fclose(cpuinfo);
  }
  double load = None;
  if (FILE *loadavg = fopen("/proc/loadavg", "r")) {
    if (fscanf(loadavg, "%lf", &load) != 1)
      load = None;
    fclose(loadavg);
  }
  // The cores this process may run on, as nproc counts them.
  cpu_set_t cores;
  int count = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 0;
  printf("Machine: %d cores (nproc), %s; load average %.1f at the end of the run; "
         "%d runs a figure.\n\n",
         count, model.c_str(), load, Reps);
}

void ParseArguments(int argc, char **argv, bool *keep) {
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--reps") == 0 && i + 1 < argc) {
      Reps = std::max(1, atoi(argv[++i]));
    } else if (strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      std::stringstream list(argv[++i]);
      std::string section;
      while (std::getline(list, section, ','))
        Only.insert(section);
    } else if (strcmp(argv[i], "--keep") == 0) {
      *keep = true;
    } else if (strcmp(argv[i], "--inputs") == 0 && i + 1 < argc) {
      InputsRoot = argv[++i];
    } else if ((strcmp(argv[i], "--profile") == 0 || strcmp(argv[i], "--compare") == 0) &&
               i + 1 < argc) {
      ComparePeers = strcmp(argv[i], "--compare") == 0;
      ProfiledPicture = argv[++i];
    } else {
      fprintf(stderr, "usage: quilvo-bench [--reps N] [--only SECTION,...] [--keep] "
                      "[--inputs DIR] [--profile|--compare PICTURE]\n");
      exit(2);
    }
  }
}

} // namespace

int main(int argc, char **argv) {
  double entry = WallMs();
  if (argc == 5 && strcmp(argv[1], "--startup-child") == 0)
    return StartupChild(entry, argv[2], argv[3], argv[4]);
  if (argc == 4 && strcmp(argv[1], "--bare-window-child") == 0)
    return BareWindowChild(atoi(argv[2]), atoi(argv[3]));
  if ((argc == 7 || argc == 8) && strcmp(argv[1], "--memory-child") == 0)
    return MemoryChild(argv[2], argv[3], atoi(argv[4]), atoi(argv[5]), atoi(argv[6]),
                       argc == 8 ? argv[7] : "");
  if (argc == 4 && strcmp(argv[1], "--idle-child") == 0)
    return IdleChild(argv[2], argv[3]);
  bool keep = false;
  ParseArguments(argc, argv, &keep);
  double start = WallMs();
  if (!InputsRoot.empty()) {
    NameInputs(InputsRoot, &Work);
    keep = true;
  } else {
    fprintf(stderr, "bench: making the inputs\n");
    if (!MakeInputs(&Work)) {
      RemoveInputs(Work);
      return 2;
    }
  }
  if (!ProfiledPicture.empty())
    return Profile(ProfiledPicture, ComparePeers);
  fprintf(stderr, "bench: measuring (%d runs a figure)\n", Reps);
  if (Wanted("startup"))
    StartupRows();
  if (Wanted("memory"))
    MemoryRows();
  DecodeSections();
  if (Wanted("pacing"))
    PacingRows();
  if (Wanted("small"))
    SmallGifRows();
  if (Wanted("loop"))
    LoopRows();
  PrintMachine();
  PrintTable(Rows);
  fprintf(stderr, "bench: %.0f s; inputs in %s%s\n", (WallMs() - start) / 1000, Work.root.c_str(),
          keep ? "" : " (removed)");
  if (!keep)
    RemoveInputs(Work);
  // A budget that could not be measured has not been met either.
  for (const Row &row : Rows)
    if (Verdict(row) == "MISS" || Verdict(row) == "n/a")
      return 1;
  return 0;
}
