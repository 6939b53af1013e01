// The session behind every fuzz target and the regression test: the
// platform started headless on a virtual clock with a Windows directory and
// a drive c: of its own, and the program brought up to its message loop as
// WinMain brings it up. Pictures and programs reach their readers the way
// the user's files do (a file on the drive, SelectedPath, ShowSelectedFile,
// timer ticks); DIBs go to SetDIBitsToDevice from global blocks, as the
// program hands them over; quilvo.ini is read and written by the program's
// own preferences; names become a folder the program lists and walks.
// Message boxes are answered with OK, as the user would close them.
//
// Besides the sanitizers, each run checks what they cannot see: the decode
// ends within the ticks its picture can need, every file is closed and no
// icon is left behind afterwards, a fatal exit is one of the program's own,
// and the drive holds exactly the input file (or names), unchanged.
#include "harness.h"

#include "browser/browser.h"
#include "image/image.h"
#include "image/jpeg.h"
#include "kernel/handles.h"
#include "platform.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "win16.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fuzzing {

namespace {

// Rows are 16-bit, and the slowest decode (an interlaced GIF) makes one row
// a tick; a decode still running after this many ticks never ends.
constexpr int MaxTicks = 40000;
// A message box that is still there after this many answers does not close.
constexpr int MaxAnswers = 100;
// The main window's client size: a pane of about 130 x 190 pixels beside
// the list, so drawing costs little whatever a picture claims.
constexpr int ClientWidth = 440;
constexpr int ClientHeight = 220;

struct Session {
  bool running = false;
  int depth = 0;
  std::string root, windir, driveC;
  std::vector<std::string> events;
  int answers = 0;
  int baseIcons = 0, baseGlobals = 0, basePalettes = 0;
};
Session S;

struct ReaderInfo {
  Reader reader;
  const char *folder;
  const char *fileName;
  std::string_view magic;         // the first bytes that make IdentifyFile choose the reader
  std::string_view magicAt8 = {}; // and those from byte 8 on (WebP's after the RIFF size)
};
const ReaderInfo Readers[] = {
    {Reader::Bmp, "bmp", "input.bmp", "BM"},
    {Reader::Pcx, "pcx", "input.pcx", std::string_view("\x0A\x05", 2)},
    {Reader::Gif, "gif", "input.gif", "GIF"},
    {Reader::Jpeg, "jpeg", "input.jpg", "\xFF\xD8"},
    {Reader::Ico, "ico", "input.ico", std::string_view("\0\0\1\0", 4)},
    {Reader::Program, "program", "input.exe", "MZ"},
    {Reader::Dib, "dib", "", ""},
    {Reader::Profile, "profile", "quilvo.ini", ""},
    {Reader::Names, "names", "", ""},
    {Reader::Png, "png", "input.png", std::string_view("\x89PNG\r\n\x1A\n", 8)},
    {Reader::Webp, "webp", "input.webp", "RIFF", "WEBP"},
    {Reader::Exif, "exif", "", ""},
};

const ReaderInfo &InfoOf(Reader reader) {
  for (const ReaderInfo &info : Readers)
    if (info.reader == reader)
      return info;
  return Readers[0];
}

// Every fatal message box a picture file can bring: "title": text.
const char *const FatalMessages[] = {
    "messagebox \"ERROR!\": Image not compressed!",
    "messagebox \"FATAL ERROR!\": Image not a GIF file!",
    "messagebox \"FATAL ERROR!\": Unknown version number!",
    "messagebox \"FATAL ERROR!\": No global colormap!",
};

uint32_t Hash(const uint8_t *data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i)
    h = (h ^ data[i]) * 16777619u;
  return h;
}

bool WriteHostFile(const std::string &path, const std::string &bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == (ssize_t)bytes.size();
  return close(fd) == 0 && ok;
}

bool ReadHostFile(const std::string &path, std::string *bytes) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  bytes->clear();
  char chunk[65536];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0)
    bytes->append(chunk, (size_t)got);
  close(fd);
  return got == 0;
}

std::vector<std::string> FolderNames(const std::string &folder) {
  std::vector<std::string> names;
  if (DIR *dir = opendir(folder.c_str())) {
    while (dirent *entry = readdir(dir))
      if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
        names.push_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// On a memory file system when there is one: the profile writes sync.
std::string MakeRoot() {
  for (const char *base : {"/dev/shm", "/tmp"}) {
    std::string pattern = std::string(base) + "/quilvo-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()))
      return pattern;
  }
  return "";
}

// The library's messages would flood the fuzzer's output; they are still
// formatted, as the standard routine formats them, and then dropped.
void FormatAndDropMessage(j_common_ptr decoder) {
  char text[JMSG_LENGTH_MAX];
  (*decoder->err->format_message)(decoder, text);
}

platform::Idle AnswerMessageBoxes() {
  HWND active = GetActiveWindow();
  if (!active || active == MainWindow || ++S.answers > MaxAnswers)
    return platform::Idle::Abandon; // nothing to answer: the run is stuck
  PostMessage(active, WM_COMMAND, IDOK, 0);
  return platform::Idle::Continue;
}

void StopProgram() {
  platform::SetIdleHook(nullptr);
  platform::SetEventSink(nullptr);
  ResetProgram();
  platform::Stop();
  S.running = false;
}

bool StartSession(int depth) {
  if (S.root.empty()) {
    S.root = MakeRoot();
    if (S.root.empty())
      return false;
    S.windir = S.root + "/windows";
    S.driveC = S.root + "/c";
    mkdir(S.windir.c_str(), 0755);
    mkdir(S.driveC.c_str(), 0755);
    WriteHostFile(S.windir + "/system.ini", "[drives]\nc=" + S.driveC + "\n");
  }
  if (S.running)
    StopProgram();
  platform::Options options;
  options.windowsDirectory = S.windir;
  options.backend = "headless";
  options.depth = depth;
  options.virtualClock = true;
  platform::Start(options);
  _chdrive(3);
  _chdir("c:\\");
  ResetProgram();
  platform::SetEventSink([](const std::string &event) { S.events.push_back(event); });
  platform::SetIdleHook(AnswerMessageBoxes);
  platform::SetDefaultClientSize(ClientWidth, ClientHeight);
  StartProgram(0xFF, "", SW_SHOWNORMAL);
  JpegErrorManager.pub.output_message = FormatAndDropMessage;
  S.running = MainWindow != 0;
  S.depth = depth;
  S.baseIcons = kernel::CountHandles(kernel::HandleKind::Icon);
  S.baseGlobals = kernel::CountHandles(kernel::HandleKind::Global);
  S.basePalettes = kernel::CountHandles(kernel::HandleKind::Palette);
  return S.running;
}

// Empties drive c: but for the file of this run; folders the runs made
// are empty.
void ClearDrive(const std::string &keep) {
  for (const std::string &name : FolderNames(S.driveC)) {
    std::string path = S.driveC + "/" + name;
    if (name != keep && unlink(path.c_str()) != 0)
      rmdir(path.c_str());
  }
}

// A JPEG input begins with one byte that is not the file's: the display
// depth and the preferences that steer the decode. Mutations seldom touch
// it, so the session seldom has to start anew at another depth.
enum : uint8_t {
  JpegDepthBits = 0x03, // 8, 16, 24, 24 (DepthOfBits)
  JpegDitherShift = 2,  // two bits: DitherMode 0 to 3
  JpegTwoPass = 0x10,
  JpegSlowDct = 0x20,
  JpegFancyUp = 0x40,
};

void ChoosePreferences(uint8_t options) {
  DitherMode = (uint16_t)(options >> JpegDitherShift & 3);
  TwoPassFlag = (options & JpegTwoPass) ? 0xFFFF : 0;
  SlowDctFlag = (options & JpegSlowDct) ? 0xFFFF : 0;
  FancyUpFlag = (options & JpegFancyUp) ? 0xFFFF : 0;
}

// The two depth bits of a first byte, as the DIB and JPEG inputs hold them.
int DepthOfBits(uint8_t bits) {
  static const int depths[] = {8, 16, 24, 24};
  return depths[bits];
}

// What the run left that it must not: open files, icons or blocks that
// were not released.
std::string LeftOver() {
  if (int files = kernel::CountHandles(kernel::HandleKind::File))
    return std::to_string(files) + " file(s) left open";
  if (JpegFile != nullptr)
    return "the JPEG stream was left open";
  if (kernel::CountHandles(kernel::HandleKind::Icon) != S.baseIcons)
    return "an icon was not destroyed";
  if (kernel::CountHandles(kernel::HandleKind::Global) != S.baseGlobals)
    return "a global block was not freed";
  if (kernel::CountHandles(kernel::HandleKind::Palette) > S.basePalettes + 1)
    return "a palette was not deleted";
  return "";
}

bool DecodeRunning() {
  for (size_t i = 0; i < ReaderCount; ++i)
    if (::Readers[i].active && *::Readers[i].active)
      return true;
  return false;
}

void RunDecode(Outcome *outcome) {
  int ticks = 0;
  while (DecodeRunning() && ticks < MaxTicks) {
    SendMessage(MainWindow, WM_TIMER, DecodeTimer, 0);
    ++ticks;
  }
  if (DecodeRunning())
    outcome->fault = "the decode did not end in " + std::to_string(MaxTicks) + " ticks";
}

// A drag in the pane and a repaint: the picture drawn again at an offset.
void DragPicture() {
  SendMessage(ViewWindow, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 60));
  SendMessage(ViewWindow, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(23, 37));
  PaintView();
}

void CheckFatalExit(const std::string &message, Outcome *outcome) {
  for (const char *known : FatalMessages)
    if (message == known)
      return;
  outcome->fault = "a fatal exit without its message box: \"" + message + "\"";
}

Outcome ShowPicture(const ReaderInfo &info, const uint8_t *data, size_t size) {
  Outcome outcome;
  int depth = InputDepth(info.reader, data, size);
  uint8_t options = 0;
  if (info.reader == Reader::Jpeg && size > 0)
    options = data[0], ++data, --size;
  if ((!S.running || S.depth != depth) && !StartSession(depth)) {
    outcome.fault = "the program did not start";
    return outcome;
  }
  std::string bytes(reinterpret_cast<const char *>(data), size);
  bytes.replace(0, std::min(bytes.size(), info.magic.size()), info.magic);
  if (bytes.size() > 8)
    bytes.replace(8, std::min(bytes.size() - 8, info.magicAt8.size()), info.magicAt8);
  std::string path = S.driveC + "/" + info.fileName;
  ClearDrive(info.fileName);
  if (!WriteHostFile(path, bytes)) {
    outcome.fault = "cannot write " + path;
    return outcome;
  }
  ChoosePreferences(options); // the start of a session loads them from quilvo.ini
  S.events.clear();
  S.answers = 0;
  try {
    wsnprintf(SelectedPath, PathSize, "c:\\%s", info.fileName);
    ShowSelectedFile();
    RunDecode(&outcome);
    if (outcome.fault.empty())
      DragPicture();
    // Fitted and 1:1 both, whichever the picture started in.
    for (int i = 0; i < 2 && outcome.fault.empty(); ++i) {
      SendMessage(MainWindow, WM_KEYDOWN, 'Z', 0);
      RunDecode(&outcome);
      PaintView();
    }
  } catch (const platform::ProgramExit &exit) {
    outcome.exited = true;
    for (const std::string &event : S.events)
      if (event.rfind("messagebox", 0) == 0)
        outcome.message = event;
    CheckFatalExit(outcome.message, &outcome);
    if (exit.status != 0 && outcome.fault.empty())
      outcome.fault = "a fatal exit with status " + std::to_string(exit.status);
  } catch (const platform::RunAbandoned &) {
    outcome.fault = "a modal loop waited with nothing to answer";
  }
  if (outcome.fault.empty() && !outcome.exited)
    outcome.fault = LeftOver();
  std::string after;
  if (outcome.fault.empty() && (!ReadHostFile(path, &after) || after != bytes))
    outcome.fault = "the input file was changed";
  if (outcome.fault.empty() && FolderNames(S.driveC) != std::vector<std::string>{info.fileName})
    outcome.fault = "the drive holds other files than the input";
  if (outcome.exited)
    StopProgram(); // that program has ended; the next input starts another
  return outcome;
}

// ---- SetDIBitsToDevice ----

// The call's arguments, then the BITMAPINFO, then the bits.
struct DibCall {
  uint8_t flags = 0;
  int16_t x = 0, y = 0, width = 0, height = 0, srcX = 0, srcY = 0;
  uint16_t startScan = 0, scanLines = 0, infoBytes = 0;
};
constexpr size_t DibCallBytes = 1 + 6 * 2 + 3 * 2;
enum : uint8_t {
  DepthBits = 0x03,     // 8, 16, 24, 24 (DepthOfBits)
  PaletteColors = 0x04, // DIB_PAL_COLORS
  OneBlock = 0x08,      // header and bits in one block, as the program keeps them
  MemoryDc = 0x10,      // into a bitmap instead of the pane
  OwnPalette = 0x20,    // one of two logical palettes selected and realized first
  SecondPalette = 0x40, // which one
  Stretch = 0x80,       // StretchDIBits, startScan and scanLines the source's size
};

DibCall ReadDibCall(const uint8_t *data) {
  auto word = [&](int i) { return (uint16_t)(data[1 + 2 * i] | data[2 + 2 * i] << 8); };
  DibCall call;
  call.flags = data[0];
  call.x = (int16_t)word(0), call.y = (int16_t)word(1);
  call.width = (int16_t)word(2), call.height = (int16_t)word(3);
  call.srcX = (int16_t)word(4), call.srcY = (int16_t)word(5);
  call.startScan = word(6), call.scanLines = word(7), call.infoBytes = word(8);
  return call;
}

HGLOBAL BlockOf(const uint8_t *data, size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (DWORD)size);
  if (block && size)
    memcpy(GlobalLock(block), data, size);
  return block;
}

// Few palettes, so the platform's per-palette tables of direct colours at 8
// bits are made once each and not for every input.
HPALETTE MakePalette(bool second) {
  PaletteRecordType record = {0x300, 256, {}};
  uint8_t salt = second ? 0x5A : 0;
  for (int i = 0; i < 256; ++i)
    record.palPalEntry[i] = {(BYTE)(i * 37 ^ salt), (BYTE)(i * 91), (BYTE)(i * 13 ^ salt), 0};
  return CreatePalette(reinterpret_cast<const LOGPALETTE *>(&record));
}

Outcome DrawDib(const uint8_t *data, size_t size) {
  Outcome outcome;
  if (size < DibCallBytes)
    return outcome;
  DibCall call = ReadDibCall(data);
  int depth = DepthOfBits(call.flags & DepthBits);
  if ((!S.running || S.depth != depth) && !StartSession(depth)) {
    outcome.fault = "the platform did not start";
    return outcome;
  }
  data += DibCallBytes, size -= DibCallBytes;
  size_t infoBytes = std::min<size_t>(call.infoBytes, size);
  HGLOBAL info = BlockOf(data, (call.flags & OneBlock) ? size : infoBytes);
  HGLOBAL bits = (call.flags & OneBlock) ? 0 : BlockOf(data + infoBytes, size - infoBytes);
  auto *infoPtr = static_cast<uint8_t *>(GlobalLock(info));
  const uint8_t *bitsPtr = bits ? static_cast<uint8_t *>(GlobalLock(bits)) : infoPtr + infoBytes;

  HDC dc = ViewDC;
  HBITMAP bitmap = 0, keptBitmap = 0;
  if (call.flags & MemoryDc) {
    dc = CreateCompatibleDC(ViewDC);
    bitmap = CreateCompatibleBitmap(ViewDC, 61, 47);
    keptBitmap = SelectObject(dc, bitmap);
  }
  HPALETTE palette = 0, keptPalette = 0;
  if (call.flags & OwnPalette) {
    palette = MakePalette(call.flags & SecondPalette);
    keptPalette = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  UINT colorUse = (call.flags & PaletteColors) ? DIB_PAL_COLORS : DIB_RGB_COLORS;
  auto *bitmapInfo = reinterpret_cast<const BITMAPINFO *>(infoPtr);
  int lines = 0;
  if (call.flags & Stretch) {
    // Sides the session's screen can take in a moment: a halftone stretch
    // reads every source pixel of what it draws.
    int width = call.width % 512, height = call.height % 512;
    int srcWidth = call.startScan % 2048, srcHeight = call.scanLines % 2048;
    SetStretchBltMode(dc, (call.flags & SecondPalette) ? COLORONCOLOR : HALFTONE);
    lines = StretchDIBits(dc, call.x, call.y, width, height, call.srcX, call.srcY, srcWidth,
                          srcHeight, bitsPtr, bitmapInfo, colorUse, SRCCOPY);
    if (lines < 0 || lines > srcHeight)
      outcome.fault = "StretchDIBits reported " + std::to_string(lines) + " of " +
                      std::to_string(srcHeight) + " scan lines";
    SetStretchBltMode(dc, HALFTONE);
  } else {
    lines = SetDIBitsToDevice(dc, call.x, call.y, call.width, call.height, call.srcX, call.srcY,
                              call.startScan, call.scanLines, bitsPtr, bitmapInfo, colorUse);
  }
  if (!(call.flags & Stretch) && (lines < 0 || lines > call.scanLines))
    outcome.fault = "SetDIBitsToDevice reported " + std::to_string(lines) + " of " +
                    std::to_string(call.scanLines) + " scan lines";
  if (palette) {
    SelectPalette(dc, keptPalette, FALSE);
    DeleteObject(palette);
  }
  if (bitmap) {
    SelectObject(dc, keptBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  GlobalUnlock(info);
  GlobalFree(info);
  if (bits) {
    GlobalUnlock(bits);
    GlobalFree(bits);
  }
  if (outcome.fault.empty())
    outcome.fault = LeftOver();
  return outcome;
}

// ---- quilvo.ini ----

const char *const PreferenceKeys[] = {"DitherMode",  "SortMode",    "IdentifyFlag",
                                      "FancyUpFlag", "SlowDctFlag", "TwoPassFlag",
                                      "ListWidth",   "TrashFlag",   "FitFlag"};
uint16_t *const PreferenceValues[] = {&DitherMode,  &SortMode,    &IdentifyFlag,
                                      &FancyUpFlag, &SlowDctFlag, &TwoPassFlag,
                                      &ListWidth,   &TrashFlag,   &FitFlag};
constexpr int PreferenceCount = sizeof PreferenceKeys / sizeof *PreferenceKeys;

std::string_view TrimBlanks(std::string_view text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos)
    return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

std::string_view LineContent(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  return line;
}

std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(LineContent(text.substr(start, end - start)));
    start = end;
  }
  return lines;
}

// A line a write of the keys may change: "key = value" for one of them.
bool IsPreferenceLine(std::string_view line) {
  std::string_view text = TrimBlanks(line);
  size_t equals = text.find('=');
  if (text.empty() || text[0] == ';' || text[0] == '[' || equals == std::string_view::npos)
    return false;
  std::string_view key = TrimBlanks(text.substr(0, equals));
  for (const char *name : PreferenceKeys)
    if (key.size() == strlen(name) && strncasecmp(key.data(), name, key.size()) == 0)
      return true;
  return false;
}

// Every other line of the old file is still there, in its order.
bool KeepsOtherLines(std::string_view before, std::string_view after) {
  std::vector<std::string_view> now = LinesOf(after);
  size_t at = 0;
  for (std::string_view line : LinesOf(before)) {
    if (IsPreferenceLine(line))
      continue;
    while (at < now.size() && now[at] != line)
      ++at;
    if (at == now.size())
      return false;
    ++at;
  }
  return true;
}

// The name lists of the file (sections; keys of [Prefs]) into a buffer of a
// size from the input, with a guard after it that must stay untouched.
std::string CheckNameLists(uint32_t h) {
  constexpr int Guard = 16;
  char buffer[256 + Guard];
  int size = (int)(h % 256);
  for (LPCSTR section : {(LPCSTR) nullptr, (LPCSTR) "Prefs"}) {
    memset(buffer, 0x5A, sizeof buffer);
    int got = GetPrivateProfileString(section, nullptr, "", buffer, size, "quilvo.ini");
    if (got < 0 || (size > 0 && got > size - 1) || (size == 0 && got != 0))
      return "GetPrivateProfileString gave " + std::to_string(got) + " for a buffer of " +
             std::to_string(size);
    for (int i = size; i < (int)sizeof buffer; ++i)
      if (buffer[i] != 0x5A)
        return "GetPrivateProfileString wrote past its buffer of " + std::to_string(size);
  }
  return "";
}

Outcome ReadProfile(const uint8_t *data, size_t size) {
  Outcome outcome;
  if (!S.running && !StartSession(24)) {
    outcome.fault = "the program did not start";
    return outcome;
  }
  std::string path = S.windir + "/quilvo.ini";
  std::string before(reinterpret_cast<const char *>(data), size);
  if (!WriteHostFile(path, before)) {
    outcome.fault = "cannot write " + path;
    return outcome;
  }
  uint32_t h = Hash(data, size);
  LoadPreferences();
  outcome.fault = CheckNameLists(h);
  if (!outcome.fault.empty())
    return outcome;
  uint16_t saved[PreferenceCount];
  for (int i = 0; i < PreferenceCount; ++i)
    saved[i] = *PreferenceValues[i] = (uint16_t)(h >> (3 * i) & 7) * 9361u;
  SavePreferences();
  std::string after;
  ReadHostFile(path, &after);
  bool refused = before.find('\0') != std::string::npos;
  if (refused && after != before)
    outcome.fault = "a file that is no profile was changed";
  if (!refused && !KeepsOtherLines(before, after))
    outcome.fault = "a line of the old file was lost";
  LoadPreferences();
  for (int i = 0; i < PreferenceCount && !refused && outcome.fault.empty(); ++i)
    if (*PreferenceValues[i] != saved[i])
      outcome.fault = std::string(PreferenceKeys[i]) + " reads back as " +
                      std::to_string(*PreferenceValues[i]) + ", written " +
                      std::to_string(saved[i]);
  // The platform's font cache may stand beside the profiles; nothing else.
  std::vector<std::string> left = FolderNames(S.windir);
  std::erase(left, "fonts.cache");
  if (outcome.fault.empty() && left != std::vector<std::string>{"quilvo.ini", "system.ini"})
    outcome.fault = "the write left other files in the Windows directory";
  unlink(path.c_str());
  return outcome;
}

// ---- the names of a folder ----

// One byte of settings, then the names, each ended by a '/' (the one byte,
// with the zero byte, that no name holds).
enum : uint8_t {
  NamesIdentify = 0x01,    // IdentifyFlag
  NamesSortShift = 1,      // three bits: SortMode 0 to 7
  NamesDirectories = 0x10, // every other name a folder
  NamesPictures = 0x20,    // files hold a GIF instead of nothing
};
constexpr size_t MaxNames = 64;
constexpr size_t MaxNameBytes = 255;

std::vector<std::string> NamesOf(const uint8_t *data, size_t size) {
  std::vector<std::string> names;
  std::string name;
  // Cut first: two long names that start alike are one name on the disk.
  auto take = [&] {
    name.resize(std::min(name.size(), MaxNameBytes));
    if (!name.empty() && name != "." && name != ".." && names.size() < MaxNames &&
        std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
    name.clear();
  };
  for (size_t i = 0; i < size; ++i)
    if (data[i] == '/')
      take();
    else if (data[i] != 0)
      name += (char)data[i];
  take();
  return names;
}

// A GIF of one row, as small as one can be.
const char TinyGif[] = "GIF89a\1\0\1\0\x80\0\0\0\0\0\xFF\xFF\xFF,\0\0\0\0\1\0\1\0\0\2\2D\1\0;";

void KeyDown(WORD key, int times) {
  for (int i = 0; i < times; ++i)
    SendMessage(MainWindow, WM_KEYDOWN, key, 0);
}

Outcome WalkNames(const uint8_t *data, size_t size) {
  Outcome outcome;
  if ((!S.running || S.depth != 24) && !StartSession(24)) {
    outcome.fault = "the program did not start";
    return outcome;
  }
  uint8_t settings = size > 0 ? data[0] : 0;
  std::vector<std::string> names =
      size > 0 ? NamesOf(data + 1, size - 1) : std::vector<std::string>{};
  ClearDrive("");
  for (size_t i = 0; i < names.size(); ++i) {
    std::string path = S.driveC + "/" + names[i];
    bool folder = (settings & NamesDirectories) && i % 2 == 1;
    bool made = folder ? mkdir(path.c_str(), 0755) == 0
                       : WriteHostFile(path, (settings & NamesPictures)
                                                 ? std::string(TinyGif, sizeof TinyGif - 1)
                                                 : std::string());
    if (!made) // longer than the host takes, say
      names.erase(names.begin() + (long)i--);
  }
  std::sort(names.begin(), names.end());
  IdentifyFlag = (settings & NamesIdentify) ? 1 : 0;
  SortMode = (uint16_t)(settings >> NamesSortShift & 7);
  S.events.clear();
  S.answers = 0;
  try {
    _chdir("c:\\");
    ReloadList();
    KeyDown(VK_DOWN, 3);
    KeyDown(VK_RIGHT, 2);
    KeyDown(VK_UP, 1);
    KeyDown(VK_LEFT, 1);
    RunDecode(&outcome);
    for (int32_t i = 0; i < EntryCount && outcome.fault.empty(); ++i)
      if (FindEntryByDiskName(EntryTable[i].name) != i)
        outcome.fault = "an entry is not found by its own name on disk";
    // Into whatever folder is selected, and back.
    KeyDown(VK_RETURN, 1);
    _chdir("c:\\");
    ReloadList();
    SendMessage(MainWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(ClientWidth - 150, 30));
    RunDecode(&outcome);
  } catch (const platform::ProgramExit &) {
    outcome.fault = "the program ended";
  } catch (const platform::RunAbandoned &) {
    outcome.fault = "a modal loop waited with nothing to answer";
  }
  if (outcome.fault.empty())
    outcome.fault = LeftOver();
  if (outcome.fault.empty() && FolderNames(S.driveC) != names)
    outcome.fault = "the names on the drive changed";
  _chdir("c:\\");
  return outcome;
}

} // namespace

const char *ReaderFolder(Reader reader) {
  return InfoOf(reader).folder;
}

bool ReaderOfFolder(const std::string &folder, Reader *reader) {
  for (const ReaderInfo &info : Readers)
    if (folder == info.folder) {
      *reader = info.reader;
      return true;
    }
  return false;
}

// The other readers draw through SetDIBitsToDevice, which the DIB target
// takes through every depth; they run at the default one.
int InputDepth(Reader reader, const uint8_t *data, size_t size) {
  if (reader == Reader::Dib && size > 0)
    return DepthOfBits(data[0] & DepthBits);
  if (reader == Reader::Jpeg && size > 0)
    return DepthOfBits(data[0] & JpegDepthBits);
  return 24;
}

// The orientation an EXIF block gives, read as a TIFF structure and as a
// JPEG's APP1 segment: one of the eight, whatever the bytes.
Outcome ReadOrientation(const uint8_t *data, size_t size) {
  Outcome outcome;
  int16_t orientations[] = {ExifOrientation(data, (uint32_t)size),
                            App1Orientation(data, (uint32_t)size)};
  for (int16_t orientation : orientations)
    if (orientation < 1 || orientation > 8)
      outcome.fault = "an orientation of " + std::to_string(orientation);
  return outcome;
}

Outcome RunInput(Reader reader, const uint8_t *data, size_t size) {
  size = std::min(size, MaxInputBytes);
  switch (reader) {
  case Reader::Dib:
    return DrawDib(data, size);
  case Reader::Profile:
    return ReadProfile(data, size);
  case Reader::Names:
    return WalkNames(data, size);
  case Reader::Exif:
    return ReadOrientation(data, size);
  default:
    return ShowPicture(InfoOf(reader), data, size);
  }
}

void EndSession() {
  if (S.running)
    StopProgram();
  RemoveSessionFolders();
  S = Session{};
}

void RemoveSessionFolders() {
  if (!S.root.empty()) {
    std::string command = "chmod -R u+rwx '" + S.root + "' 2>/dev/null; rm -rf '" + S.root + "'";
    if (system(command.c_str()) != 0)
      fprintf(stderr, "could not remove %s\n", S.root.c_str());
  }
}

} // namespace fuzzing
