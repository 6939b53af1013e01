// quilvo-script: runs the real program on the headless screen, one command
// a line, from a file or standard input. The script is the program's input:
// whenever the program's queue runs dry, the next lines are carried out, so
// every check sees a fully painted screen.
#include "script.h"

#include "caption.h"
#include "platform.h"
#include "text/characters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace script {

namespace {

using display::InputEvent;

// Carries out a script against a program that runs in this same process. Run reads all lines and
// works through them; a start line calls StartProgram, which returns only when the program's run
// is over. Until then OnIdle moves the same cursor, S.next, and carries out lines whenever the
// program is idle. Input lines fill S.pending or set tick counters, and OnIdle spends these before
// it reads another line. Each line is looked up in Immediate first, then in Feed while the program
// runs or in SetUp otherwise. Failures are counted in S and decide Run's result.
struct Line {
  int number;
  std::string text;
};

struct State {
  // Filled by Run before the first line is carried out and not changed afterwards: OnIdle and
  // RunLine hold references into it.
  std::vector<Line> lines;
  // Shared by Run and OnIdle. It moves on before a line is carried out, so the lines that OnIdle
  // takes during a start begin with the one after it.
  size_t next = 0;
  int failures = 0;
  // Counts the checks that held; those that did not are in failures, together with commands that
  // went wrong.
  int checks = 0;
  std::string tmp;
  // Options and the other set-up values outlive a run, so a second start uses them again unless
  // lines between change them.
  platform::Options options;
  std::vector<std::pair<char, std::string>> drives;
  std::string cwd;
  int width = 800, height = 600;
  bool running = false;
  bool ended = false;
  platform::RunResult result;
  std::deque<InputEvent> pending; // one event per idle, so each is handled before the next
  int ticksLeft = 0;
  bool settling = false;
  // The ticks a settle may still spend.
  int settleLeft = 0;
  bool settleHashed = false; // settleHash holds the screen after the last tick
  uint64_t settleHash = 0;
  int currentLine = 0;
};
State S;

// Replaces $NAME and ${NAME} in one pass; text that a value brings in is not expanded again. A '$'
// with no name after it stays, and the scan goes on with the next character, so "${}" comes out
// unchanged.
std::string Expand(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$') {
      out += text[i];
      continue;
    }
    size_t j = i + 1;
    bool braced = j < text.size() && text[j] == '{';
    if (braced)
      ++j;
    size_t start = j;
    while (j < text.size() && (isalnum((unsigned char)text[j]) || text[j] == '_'))
      ++j;
    std::string name = text.substr(start, j - start);
    if (braced && j < text.size() && text[j] == '}')
      ++j;
    if (name.empty()) {
      out += '$';
      continue;
    }
    // Names that are not set stay as written, for the shell of "sh" lines.
    if (name == "TMP")
      out += S.tmp;
    else if (const char *value = getenv(name.c_str()))
      out += value;
    else
      out += text.substr(i, j - i);
    // The loop's own ++i then lands on j, the first character after the name: for "$TMP/a" that is
    // the slash.
    i = j - 1;
  }
  return out;
}

using Words = std::vector<std::string>;

Words WordsOf(const std::string &text) {
  Words words;
  std::istringstream in(text);
  std::string w;
  while (in >> w)
    words.push_back(w);
  return words;
}

// The rest of a line after its first n words.
std::string RestAfter(const std::string &text, int n) {
  // Works on the text rather than on Words so that spacing inside the rest survives: "echo  a  b"
  // with n = 1 gives "a  b", both blanks kept. With fewer than n words the result is empty.
  size_t i = 0;
  for (int k = 0; k < n; ++k) {
    while (i < text.size() && isspace((unsigned char)text[i]))
      ++i;
    while (i < text.size() && !isspace((unsigned char)text[i]))
      ++i;
  }
  while (i < text.size() && isspace((unsigned char)text[i]))
    ++i;
  return text.substr(i);
}

// Reports and counts, but does not stop the script: the lines after it still run.
void Fail(const std::string &why) {
  ++S.failures;
  std::cout << "FAIL line " << S.currentLine << ": " << why << std::endl;
}

void Pass() {
  ++S.checks;
}

// A check: it held, or it failed for why.
void Check(bool held, const std::string &why) {
  if (held)
    Pass();
  else
    Fail(why);
}

// A check of a text: what shows got where want was expected.
void CheckText(const std::string &what, const std::string &got, const std::string &want) {
  Check(got == want, what + " \"" + got + "\", expected \"" + want + "\"");
}

HWND ViewPane() {
  for (HWND child : platform::ChildWindows(platform::MainWindowHandle()))
    if (platform::WindowClass(child) == "ViewClass")
      return child;
  return 0;
}

// Client coordinates of the main window, of the pane after "view", or of
// the top dialog after "dialog", to the surface of *top.
bool SurfacePoint(const Words &args, size_t &i, int *x, int *y, HWND *top) {
  // On success i ends just past Y, where callers look for further arguments. A pane whose client
  // area starts at 10,20 turns "view 5 5" into 15,25.
  HWND relative = platform::MainWindowHandle();
  *top = relative;
  if (i < args.size() && args[i] == "view") {
    // *top stays the main window here: the pane's coordinates are taken on the main window's
    // surface. A dialog has its own surface, so the branch below changes *top as well.
    relative = ViewPane();
    ++i;
  } else if (i < args.size() && args[i] == "dialog") {
    relative = platform::TopDialog();
    *top = relative;
    ++i;
  }
  if (!relative || i + 2 > args.size())
    return false;
  display::Rect client = platform::ClientOnSurface(relative);
  *x = atoi(args[i].c_str()) + client.left;
  *y = atoi(args[i + 1].c_str()) + client.top;
  i += 2;
  return true;
}

// Expects x and y on the surface of top, as SurfacePoint gives them, and addresses the event to
// the host window of top.
InputEvent Mouse(InputEvent::Type type, HWND top, int x, int y, int button, int mods) {
  InputEvent e;
  e.type = type;
  e.window = platform::HostWindowOf(top);
  e.x = x;
  e.y = y;
  e.button = button;
  e.modifiers = mods;
  return e;
}

struct KeyName {
  const char *name;
  int vk;
};
const KeyName KeyNames[] = {
    {"Down", VK_DOWN},     {"Up", VK_UP},         {"Left", VK_LEFT},     {"Right", VK_RIGHT},
    {"Return", VK_RETURN}, {"Enter", VK_RETURN},  {"Escape", VK_ESCAPE}, {"Delete", VK_DELETE},
    {"F1", VK_F1},         {"F2", VK_F2},         {"F4", VK_F4},         {"F10", VK_F10},
    {"Tab", VK_TAB},       {"Space", VK_SPACE},   {"Back", VK_BACK},     {"Home", VK_HOME},
    {"End", VK_END},       {"Alt", VK_MENU},      {"Shift", VK_SHIFT},   {"Ctrl", VK_CONTROL},
    {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT}, {"Insert", VK_INSERT},
};

// Tries the table first, ignoring case, then a single letter or digit, whose virtual key equals
// its upper-case ASCII code ("a" gives 0x41), then a hexadecimal code such as 0x70. Returns 0 for
// anything else, which Key reports as unknown.
int ParseKey(const std::string &name) {
  for (const KeyName &k : KeyNames)
    if (strcasecmp(k.name, name.c_str()) == 0)
      return k.vk;
  if (name.size() == 1 && isalnum((unsigned char)name[0]))
    return toupper((unsigned char)name[0]);
  if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X'))
    return (int)strtol(name.c_str(), nullptr, 16);
  return 0;
}

// A key pressed and released with the modifiers held; with Alt, Alt goes
// down before it and up after it.
std::vector<InputEvent> KeyEvents(int vk, int mods) {
  InputEvent down;
  down.type = InputEvent::KeyDown;
  down.vk = vk;
  down.modifiers = mods;
  InputEvent up = down;
  up.type = InputEvent::KeyUp;
  if (!(mods & display::ModAlt) || vk == VK_MENU)
    return {down, up};
  InputEvent altDown;
  altDown.type = InputEvent::KeyDown;
  altDown.vk = VK_MENU;
  altDown.modifiers = display::ModAlt;
  InputEvent altUp = altDown;
  altUp.type = InputEvent::KeyUp;
  altUp.modifiers = 0;
  return {altDown, down, up, altUp};
}

void Queue(const std::vector<InputEvent> &events) {
  S.pending.insert(S.pending.end(), events.begin(), events.end());
}

// Strips prefixes from the front in whatever order they come, until none is left: "ctrl+shift+a"
// returns both bits and leaves "a". The prefixes must be in lower case, unlike key names.
int ParseModifiers(std::string *name) {
  int mods = 0;
  for (;;) {
    if (name->rfind("shift+", 0) == 0) {
      mods |= display::ModShift;
      *name = name->substr(6);
    } else if (name->rfind("ctrl+", 0) == 0) {
      mods |= display::ModControl;
      *name = name->substr(5);
    } else if (name->rfind("alt+", 0) == 0) {
      mods |= display::ModAlt;
      *name = name->substr(4);
    } else {
      return mods;
    }
  }
}

// Folds the pixel bytes of the top-level windows into one number, so that Settled can compare two
// screens without keeping a copy. The result depends on the order of the windows as well as on
// their pixels.
uint64_t HashSurfaces() {
  uint64_t hash = 1469598103934665603ull;
  for (HWND top : platform::TopLevelWindows())
    if (const display::Surface *surface = platform::SurfaceOf(top))
      for (uint8_t b : surface->pixels)
        hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

// The window framed in black under its caption bar, over what its surface
// holds (menu bar and client area), as a PNG.
bool SaveCaptionedWindow(HWND window, const std::string &path) {
  const display::Surface *shown = platform::SurfaceOf(window);
  if (!shown)
    return false;
  const int top = CaptionFrame + CaptionHeight;
  const int width = shown->width + 2 * CaptionFrame;
  display::Surface shot; // black until drawn
  shot.Allocate(width, top + shown->height + CaptionFrame, 24);
  HDC dc = CreateCompatibleDC(0);
  HBITMAP caption = CreateCompatibleBitmap(0, width, top);
  bool drawn = dc && caption;
  if (drawn) {
    HGDIOBJ previous = SelectObject(dc, caption);
    DrawCaption(dc, width, platform::WindowText(window).c_str());
    for (int y = 0; y < top; ++y)
      for (int x = 0; x < width; ++x) {
        COLORREF c = GetPixel(dc, x, y);
        uint32_t pixel = display::Pack888(GetRValue(c), GetGValue(c), GetBValue(c));
        memcpy(shot.Row(y) + 4 * (size_t)x, &pixel, 4);
      }
    SelectObject(dc, previous);
  }
  if (caption)
    DeleteObject(caption);
  if (dc)
    DeleteDC(dc);
  if (!drawn)
    return false;
  for (int y = 0; y < shown->height; ++y)
    for (int x = 0; x < shown->width; ++x) {
      display::Rgb c = shown->PixelRgb(x, y);
      uint32_t pixel = display::Pack888(c.r, c.g, c.b);
      memcpy(shot.Row(top + y) + 4 * (size_t)(CaptionFrame + x), &pixel, 4);
    }
  return display::SavePng(shot, {0, 0, shot.width, shot.height}, 1, path);
}

bool SaveShot(const std::string &file, const std::string &what) {
  HWND top = platform::MainWindowHandle();
  if (what == "window")
    return top && SaveCaptionedWindow(top, file);
  // For "main" the area is the client area alone, without the menu bar above it.
  display::Rect area = platform::ClientOnSurface(top);
  if (what == "dialog") {
    top = platform::TopDialog();
    if (const display::Surface *dialog = platform::SurfaceOf(top))
      area = {0, 0, dialog->width, dialog->height};
  } else if (what == "view") {
    HWND view = ViewPane();
    if (!view)
      return false;
    // Only the area changes: top is still the main window, whose surface is the one cut from.
    area = platform::ClientOnSurface(view);
  }
  const display::Surface *surface = platform::SurfaceOf(top);
  return surface && display::SavePng(*surface, area, 1, file);
}

// The label is compared without its '&' marks and without regard to case, so "&Cancel" is found as
// "cancel". The script's text is not stripped, and has to be written without them.
HWND FindButton(HWND dialog, const std::string &text) {
  for (HWND child : platform::ChildWindows(dialog)) {
    if (platform::WindowClass(child) != "BUTTON")
      continue;
    std::string label;
    for (char ch : platform::WindowText(child))
      if (ch != '&')
        label += ch;
    if (strcasecmp(label.c_str(), text.c_str()) == 0)
      return child;
  }
  return 0;
}

// A command of a script: its name, its arguments as the usage shows them
// (those in brackets may be left out), and what carries it out, given the
// line with its $NAMEs expanded and the line's words.
struct Command {
  const char *name;
  // More than help text: LeastArguments counts its words, so adding or removing brackets changes
  // what RunCommand accepts.
  const char *arguments;
  void (*run)(const std::string &line, const Words &args);
};

// The arguments a command cannot do without: those not in brackets.
size_t LeastArguments(const char *arguments) {
  // "[view|dialog] X Y RRGGBB" gives 3. An optional argument must be written without blanks inside
  // its brackets, or its later words would count as required.
  size_t least = 0;
  for (const std::string &word : WordsOf(arguments))
    least += word[0] != '[';
  return least;
}

const Command *FindCommand(const Command *table, size_t count, const std::string &name) {
  for (size_t i = 0; i < count; ++i)
    if (name == table[i].name)
      return &table[i];
  return nullptr;
}

// Carries out the command that names args[at] after checking its
// arguments; false when the table has no such command.
template <size_t N>
bool RunCommand(const Command (&table)[N], const std::string &line, const Words &args, size_t at,
                const char *prefix) {
  const Command *command = at < args.size() ? FindCommand(table, N, args[at]) : nullptr;
  if (!command)
    return false;
  // The words up to and including the command's name come first: "expect pixel" has at = 1 and
  // needs 1 + 1 + 3 = 5 words. Missing arguments still return true, since the command was found
  // and the caller must not report it as unknown too.
  if (args.size() < at + 1 + LeastArguments(command->arguments))
    Fail(std::string(prefix) + command->name + " needs " + command->arguments);
  else
    command->run(line, args);
  return true;
}

// Checks: "expect" and what follows.

void ExpectTitle(const std::string &line, const Words &) {
  HWND main = platform::MainWindowHandle();
  CheckText("title is", main ? platform::WindowText(main) : "(no window)", RestAfter(line, 2));
}

void ExpectPixel(const std::string &, const Words &args) {
  size_t i = 2;
  int x, y;
  HWND top;
  // SurfacePoint leaves i at the colour, so X and Y are args[i - 2] and args[i - 1] whether or not
  // "view" or "dialog" stood before them.
  if (!SurfacePoint(args, i, &x, &y, &top) || i >= args.size()) {
    Fail("expect pixel needs [view|dialog] X Y RRGGBB");
    return;
  }
  unsigned long want = strtoul(args[i].c_str(), nullptr, 16);
  const display::Surface *surface = platform::SurfaceOf(top);
  // PixelRgb answers black for a point outside the surface, so without this test an expected
  // 000000 would hold there.
  if (!surface || x < 0 || y < 0 || x >= surface->width || y >= surface->height) {
    Fail("pixel " + args[i - 2] + "," + args[i - 1] + " lies outside the window");
    return;
  }
  display::Rgb got = surface->PixelRgb(x, y);
  // Packs the parts as the script writes them: red 12, green 34 and blue 56 make 123456.
  unsigned long value = ((unsigned long)got.r << 16) | (got.g << 8) | got.b;
  char text[128];
  snprintf(text, sizeof text, "pixel %s,%s is %06lX, expected %06lX", args[i - 2].c_str(),
           args[i - 1].c_str(), value, want);
  Check(value == want, text);
}

void ExpectFile(const std::string &, const Words &args) {
  struct stat st;
  // lstat looks at a link itself, so a link whose target is gone still exists.
  bool exists = lstat(args[2].c_str(), &st) == 0;
  Check(exists == (args[3] == "exists"), args[2] + (exists ? " exists" : " is missing"));
}

void ExpectDialog(const std::string &line, const Words &) {
  HWND dialog = platform::TopDialog();
  CheckText("dialog is", dialog ? platform::WindowText(dialog) : "(none)", RestAfter(line, 2));
}

// Gives 0 both when no dialog is open and when the dialog has no such control.
HWND TopDialogItem(const std::string &id) {
  HWND dialog = platform::TopDialog();
  return dialog ? GetDlgItem(dialog, atoi(id.c_str())) : 0;
}

// expect item ID TEXT: what control ID of the top dialog shows
void ExpectItem(const std::string &line, const Words &args) {
  HWND control = TopDialogItem(args[2]);
  CheckText("item " + args[2] + " shows", control ? platform::ControlText(control) : "(no control)",
            RestAfter(line, 3));
}

// expect checked ID yes|no: a check box or radio button of the top dialog
void ExpectChecked(const std::string &, const Words &args) {
  bool checked = platform::ControlChecked(TopDialogItem(args[2]));
  Check(checked == (args[3] == "yes"),
        "button " + args[2] + (checked ? " is checked" : " is not checked"));
}

void ExpectNoDialog(const std::string &, const Words &) {
  HWND dialog = platform::TopDialog();
  Check(!dialog, "dialog \"" + platform::WindowText(dialog) + "\" is open");
}

void ExpectExit(const std::string &, const Words &args) {
  // The status is known only once RunProgram has returned, so this check belongs after the line
  // that ends the program; while it still runs, the check fails.
  int want = atoi(args[2].c_str());
  if (!S.ended)
    Fail("the program is still running");
  else if (S.result.status != want)
    Fail("exit status " + std::to_string(S.result.status) + ", expected " + args[2]);
  else
    Pass();
}

// expect line FILE N TEXT: line N (from 1) of FILE is TEXT
void ExpectLine(const std::string &line, const Words &args) {
  std::ifstream in(args[2]);
  std::string text;
  int want = atoi(args[3].c_str());
  // An N of 0, or one that is no number, never enters the loop and is reported as a missing line.
  for (int n = 1; n <= want && std::getline(in, text); ++n)
    if (n == want) {
      // Lets files with DOS line ends compare equal to the script's text.
      if (!text.empty() && text.back() == '\r')
        text.pop_back();
      CheckText("line " + args[3] + " of " + args[2] + " is", text, RestAfter(line, 4));
      return;
    }
  Fail(args[2] + " has no line " + args[3]);
}

// expect clock MS: the virtual clock has moved MS milliseconds since start
void ExpectClock(const std::string &, const Words &args) {
  // Compared as text, so the script must write the number plainly: "0100" does not match 100.
  std::string now = std::to_string(platform::Now());
  Check(now == args[2], "the clock reads " + now + " ms, expected " + args[2]);
}

// expect cursor arrow|sizewe: the pointer's shape the program last set
void ExpectCursor(const std::string &, const Words &args) {
  HCURSOR want = LoadCursor(0, args[2] == "sizewe" ? IDC_SIZEWE : IDC_ARROW);
  Check(GetCursor() == want, "the pointer is not the " + args[2]);
}

void ExpectRunning(const std::string &, const Words &) {
  Check(S.running && !S.ended, "the program has ended");
}

const Command Checks[] = {
    {"title", "[TEXT]", ExpectTitle},
    {"pixel", "[view|dialog] X Y RRGGBB", ExpectPixel},
    {"file", "PATH exists|missing", ExpectFile},
    {"dialog", "[TITLE]", ExpectDialog},
    {"item", "ID [TEXT]", ExpectItem},
    {"checked", "ID yes|no", ExpectChecked},
    {"nodialog", "", ExpectNoDialog},
    {"exit", "N", ExpectExit},
    {"line", "FILE N [TEXT]", ExpectLine},
    {"clock", "MS", ExpectClock},
    {"running", "", ExpectRunning},
    {"cursor", "arrow|sizewe", ExpectCursor},
};

void Expect(const std::string &line, const Words &args) {
  if (!RunCommand(Checks, line, args, 1, "expect "))
    Fail("unknown check: " + args[1]);
}

void Shot(const std::string &, const Words &args) {
  std::string what = args.size() >= 3 ? args[2] : "main";
  if (what != "main" && what != "view" && what != "dialog" && what != "window")
    Fail("shot " + args[1] + " of what? main, view, dialog or window");
  else if (!SaveShot(args[1], what))
    Fail("cannot write shot " + args[1]);
}

void Echo(const std::string &line, const Words &) {
  std::cout << RestAfter(line, 1) << std::endl;
}

void MakeDirectory(const std::string &, const Words &args) {
  platform::MakeDirectories(args[1]);
}

void WriteFile(const std::string &line, const Words &args) {
  platform::MakeDirectories(args[1].substr(0, args[1].rfind('/')));
  std::ofstream(args[1], std::ios::binary) << RestAfter(line, 2) << '\n';
}

void Shell(const std::string &line, const Words &) {
  // The cd takes place in the child shell, so the working directory of this process, which the
  // program shares, stays as it is.
  std::string command = "cd '" + S.tmp + "' && " + RestAfter(line, 1);
  if (system(command.c_str()) != 0)
    Fail("command failed: " + RestAfter(line, 1));
}

// Checks, and lines that do not feed the program: they may stand anywhere.
const Command Immediate[] = {
    {"expect", "WHAT [ARGUMENTS]", Expect},
    {"shot", "FILE.png [main|view|dialog|window]", Shot},
    {"echo", "[TEXT]", Echo},
    {"mkdir", "DIR", MakeDirectory},
    {"write", "FILE [TEXT]", WriteFile},
    {"sh", "COMMAND", Shell},
};

// Declared early because Start in the SetUp table needs it, while its body needs OnIdle, which
// reaches the tables through RunLine.
void StartProgram(const std::string &tail);

// Lines before start: how the program will run.

void SetWindowsDirectory(const std::string &, const Words &args) {
  S.options.windowsDirectory = args[1];
}

void MapDrive(const std::string &, const Words &args) {
  S.drives.push_back({(char)tolower((unsigned char)args[1][0]), args[2]});
}

void SetStartDirectory(const std::string &line, const Words &) {
  S.cwd = RestAfter(line, 1);
}

void SetDepth(const std::string &, const Words &args) {
  S.options.depth = atoi(args[1].c_str());
}

void SetSize(const std::string &, const Words &args) {
  S.width = atoi(args[1].c_str());
  S.height = atoi(args[2].c_str());
}

void SetClock(const std::string &, const Words &args) {
  if (args[1] == "real" || args[1] == "virtual")
    S.options.virtualClock = args[1] == "virtual";
  else
    Fail("clock " + args[1] + "? virtual or real");
}

void Start(const std::string &line, const Words &) {
  StartProgram(RestAfter(line, 1));
}

const Command SetUp[] = {
    {"windir", "DIR", SetWindowsDirectory},
    {"drive", "LETTER DIR", MapDrive},
    {"cwd", "PATH", SetStartDirectory},
    {"depth", "8|16|24", SetDepth},
    {"size", "W H", SetSize},
    {"clock", "virtual|real", SetClock},
    {"start", "[TAIL]", Start},
};

// Input lines: each queues events or moves the clock, and the program runs.

void Key(const std::string &, const Words &args) {
  std::string name = args[1];
  int mods = ParseModifiers(&name);
  int vk = ParseKey(name);
  if (!vk) {
    Fail("unknown key " + args[1]);
    return;
  }
  int count = args.size() >= 3 ? std::max(1, atoi(args[2].c_str())) : 1;
  for (int k = 0; k < count; ++k)
    Queue(KeyEvents(vk, mods));
}

void Type(const std::string &line, const Words &) {
  Queue(TypingEvents(RestAfter(line, 1)));
}

void Click(const std::string &, const Words &args) {
  size_t i = 1;
  int x, y;
  HWND top;
  if (!SurfacePoint(args, i, &x, &y, &top)) {
    Fail("no window to click");
    return;
  }
  // Three commands share this function, and the command's own name selects the button and the
  // number of clicks.
  int button = args[0] == "rclick" ? 2 : 1;
  S.pending.push_back(Mouse(InputEvent::MouseMove, top, x, y, 0, 0));
  int clicks = args[0] == "dblclick" ? 2 : 1;
  // A single click has to stand alone, however close the previous click line was.
  if (clicks == 1)
    platform::ForgetLastClick();
  for (int k = 0; k < clicks; ++k) {
    S.pending.push_back(Mouse(InputEvent::MouseDown, top, x, y, button, 0));
    S.pending.push_back(Mouse(InputEvent::MouseUp, top, x, y, button, 0));
  }
}

void Drag(const std::string &, const Words &args) {
  size_t i = 1;
  int x1, y1, x2, y2;
  HWND top;
  if (!SurfacePoint(args, i, &x1, &y1, &top)) {
    Fail("no window to drag in");
    return;
  }
  Words second;
  if (args[1] == "view")
    second.push_back("view");
  second.insert(second.end(), args.begin() + i, args.end());
  size_t j = 0;
  if (!SurfacePoint(second, j, &x2, &y2, &top)) {
    Fail("drag needs X1 Y1 X2 Y2");
    return;
  }
  std::string how = j < second.size() ? second[j] : "";
  int mods = how == "shift" ? display::ModShift : how == "ctrl" ? display::ModControl : 0;
  platform::ForgetLastClick();
  S.pending.push_back(Mouse(InputEvent::MouseMove, top, x1, y1, 0, mods));
  S.pending.push_back(Mouse(InputEvent::MouseDown, top, x1, y1, 1, mods));
  // The right button goes down after the left and comes up before it, so its press lies wholly
  // within the left button's drag.
  if (how == "right")
    S.pending.push_back(Mouse(InputEvent::MouseDown, top, x1, y1, 2, mods));
  // Multiplying before dividing makes the last step land exactly on the end point: from 10 to 50
  // the moves go to 15, 20 and so on up to 50.
  const int steps = 8;
  for (int k = 1; k <= steps; ++k)
    S.pending.push_back(Mouse(InputEvent::MouseMove, top, x1 + (x2 - x1) * k / steps,
                              y1 + (y2 - y1) * k / steps, 0, mods));
  if (how == "right")
    S.pending.push_back(Mouse(InputEvent::MouseUp, top, x2, y2, 2, mods));
  S.pending.push_back(Mouse(InputEvent::MouseUp, top, x2, y2, 1, mods));
}

void Move(const std::string &, const Words &args) {
  size_t i = 1;
  int x, y;
  HWND top;
  if (SurfacePoint(args, i, &x, &y, &top))
    S.pending.push_back(Mouse(InputEvent::MouseMove, top, x, y, 0, 0));
}

// wheel [view] X Y NOTCHES [shift]: the wheel turned away from the user
// (NOTCHES > 0) or towards (< 0), the pointer at X Y.
void Wheel(const std::string &, const Words &args) {
  size_t i = 1;
  int x, y;
  HWND top;
  if (!SurfacePoint(args, i, &x, &y, &top) || i >= args.size()) {
    Fail("wheel needs X Y NOTCHES");
    return;
  }
  int mods = i + 1 < args.size() && args[i + 1] == "shift" ? display::ModShift : 0;
  S.pending.push_back(Mouse(InputEvent::MouseMove, top, x, y, 0, mods));
  InputEvent e = Mouse(InputEvent::Wheel, top, x, y, 0, mods);
  e.wheel = atoi(args[i].c_str()) * WHEEL_DELTA;
  S.pending.push_back(e);
}

// drop PATH...: files dropped on the main window from a file manager.
void Drop(const std::string &, const Words &args) {
  InputEvent e;
  e.type = InputEvent::Dropped;
  e.window = platform::HostWindowOf(platform::MainWindowHandle());
  e.files.assign(args.begin() + 1, args.end());
  S.pending.push_back(e);
}

void Menu(const std::string &, const Words &args) {
  // Goes to the program's own message queue instead of S.pending and opens no menu. The last
  // argument is 0, as in a WM_COMMAND that comes from a menu.
  PostMessage(platform::MainWindowHandle(), WM_COMMAND, (WPARAM)atoi(args[1].c_str()), 0);
}

void Button(const std::string &line, const Words &) {
  HWND dialog = platform::TopDialog();
  HWND button = dialog ? FindButton(dialog, RestAfter(line, 1)) : 0;
  if (!button) {
    Fail("no button \"" + RestAfter(line, 1) + "\"");
    return;
  }
  // Clicks the middle of the button through the mouse events a user would cause: a button from
  // 10,20 to 70,40 is hit at 40,30.
  display::Rect r = platform::ClientOnSurface(button);
  int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  platform::ForgetLastClick();
  S.pending.push_back(Mouse(InputEvent::MouseMove, dialog, x, y, 0, 0));
  S.pending.push_back(Mouse(InputEvent::MouseDown, dialog, x, y, 1, 0));
  S.pending.push_back(Mouse(InputEvent::MouseUp, dialog, x, y, 1, 0));
}

// The host resizes the whole surface: the client area and the menu bar
// above it, where a top-level window's client area starts.
void Resize(const std::string &, const Words &args) {
  HWND main = platform::MainWindowHandle();
  InputEvent e;
  e.type = InputEvent::Resized;
  e.window = platform::HostWindowOf(main);
  e.width = atoi(args[1].c_str());
  // The script's H is the client height alone: when the client area starts at row 20, "resize 400
  // 300" sends a height of 320.
  e.height = atoi(args[2].c_str()) + platform::ClientOnSurface(main).top;
  S.pending.push_back(e);
}

void Close(const std::string &, const Words &args) {
  InputEvent e;
  e.type = InputEvent::Close;
  e.window = platform::HostWindowOf(platform::MainWindowHandle());
  if (HWND dialog = platform::TopDialog(); dialog && args.size() >= 2 && args[1] == "dialog")
    e.window = platform::HostWindowOf(dialog);
  S.pending.push_back(e);
}

void Ticks(const std::string &, const Words &args) {
  // Only sets the count; OnIdle spends one at each idle moment, and no further line is read until
  // it reaches 0.
  S.ticksLeft = atoi(args[1].c_str());
}

void Settle(const std::string &, const Words &args) {
  S.settling = true;
  S.settleLeft = args.size() >= 2 ? atoi(args[1].c_str()) : 100000;
  // Forgets the screen of an earlier settle, so that the first comparison is between two screens
  // of this one.
  S.settleHashed = false;
}

void Wait(const std::string &, const Words &args) {
  // Moves the clock at once. As this is a Feed command, OnIdle then hands control back, and the
  // program can act on the new time before the next line.
  platform::AdvanceClock((uint32_t)atoi(args[1].c_str()));
}

const Command Feed[] = {
    {"key", "NAME [COUNT]", Key},
    {"type", "[TEXT]", Type},
    {"click", "[view|dialog] X Y", Click},
    {"dblclick", "[view|dialog] X Y", Click},
    {"rclick", "[view|dialog] X Y", Click},
    {"drag", "[view|dialog] X1 Y1 X2 Y2 [shift|ctrl|right]", Drag},
    {"move", "[view|dialog] X Y", Move},
    {"wheel", "[view] X Y NOTCHES [shift]", Wheel},
    {"drop", "PATH [PATH...]", Drop},
    {"menu", "ID", Menu},
    {"button", "TEXT", Button},
    {"resize", "W H", Resize},
    {"close", "[dialog]", Close},
    {"ticks", "N", Ticks},
    {"settle", "[N]", Settle},
    {"wait", "MS", Wait},
};

// One timer period (1 ms): the virtual clock moves on at once, and a timer
// that falls due then delivers its tick; on the real clock the loop waits.
// The clock moves whether or not a timer runs: the program runs its timer
// only while a picture decodes.
platform::Idle NextTick() {
  if (!platform::VirtualClock())
    return platform::Idle::Wait;
  platform::AdvanceClock(1);
  return platform::Idle::Continue;
}

// OnIdle calls RunLine, and RunLine leads back to OnIdle through a start line, so one of them has
// to be declared ahead.
bool RunLine(const Line &line, bool inProgram);

// True once no decode runs and the last tick changed no pixel. A picture's
// file is open exactly while its reader or its timer-driven decode runs
// (Escape, a new selection and the end of the decode close it), so an open
// file means more rows are coming even when a tick draws none on screen,
// as when rows below the pane's bottom edge are decoded.
bool Settled() {
  if (platform::OpenFileCount() > 0) {
    // A hash taken before or during a decode must not count. After the file closes, one call
    // stores the hash and returns false, and only the next one, a tick later, can find the screen
    // unchanged.
    S.settleHashed = false;
    return false;
  }
  uint64_t now = HashSurfaces();
  bool unchanged = S.settleHashed && now == S.settleHash;
  S.settleHash = now;
  S.settleHashed = true;
  return unchanged;
}

// Runs at every idle moment of the program: feeds the next event or tick,
// or carries out the next lines. Continue hands control back to the loop.
platform::Idle OnIdle() {
  if (!S.pending.empty()) {
    InputEvent e = S.pending.front();
    S.pending.pop_front();
    platform::FeedInput(e);
    return platform::Idle::Continue;
  }
  if (S.settling) {
    if (!Settled() && S.settleLeft-- > 0)
      return NextTick();
    S.settling = false;
  }
  if (S.ticksLeft > 0) {
    --S.ticksLeft;
    return NextTick();
  }
  while (S.next < S.lines.size()) {
    const Line &line = S.lines[S.next++];
    if (RunLine(line, true))
      return platform::Idle::Continue;
    if (S.ended)
      break;
  }
  return platform::Idle::Abandon;
}

void WriteDriveMap(const std::string &windir) {
  // Without drive lines an existing system.ini is left untouched.
  if (S.drives.empty())
    return;
  std::string path = windir + "/system.ini";
  std::ifstream in(path);
  std::string kept, text;
  bool inDrives = false;
  while (std::getline(in, text)) {
    // A section lasts until the next line that starts with '[', so this drops the old drive
    // entries wherever they stand and keeps the other sections. The new section is added at the
    // end.
    if (!text.empty() && text[0] == '[')
      inDrives = strncasecmp(text.c_str(), "[drives]", 8) == 0;
    if (!inDrives)
      kept += text + "\n";
  }
  kept += "[drives]\n";
  for (auto &[letter, dir] : S.drives)
    kept += std::string(1, letter) + "=" + dir + "\n";
  std::ofstream(path) << kept;
}

void ChangeToStartDirectory() {
  if (S.cwd.empty())
    return;
  std::string dos = S.cwd;
  // A path that starts with a letter and a colon is taken as a DOS path; others are host paths and
  // need a mapped drive that contains them.
  if (!(dos.size() >= 2 && isalpha((unsigned char)dos[0]) && dos[1] == ':'))
    dos = platform::DosPathOf(S.cwd);
  if (dos.size() < 2) {
    Fail("cwd " + S.cwd + " lies on no drive");
    return;
  }
  // _chdrive counts drives from 1 for A, so "c:" gives 3. The drive is changed first, then the
  // directory on it.
  if (_chdrive(tolower((unsigned char)dos[0]) - 'a' + 1) != 0 || _chdir(dos.c_str()) != 0)
    Fail("cannot change to " + S.cwd);
}

void StartProgram(const std::string &tail) {
  if (S.running) {
    Fail("start while the program runs");
    return;
  }
  // A copy, so that the backend and the default Windows directory set below do not end up among
  // the script's own settings.
  platform::Options options = S.options;
  options.backend = "headless";
  if (options.windowsDirectory.empty())
    options.windowsDirectory = S.tmp + "/windows";
  mkdir(options.windowsDirectory.c_str(), 0755);
  // Written before platform::Start so that the drive map is in place when the platform comes up;
  // the start directory, which depends on the drives, follows after it.
  WriteDriveMap(options.windowsDirectory);
  platform::SetDefaultClientSize(S.width, S.height);
  platform::Start(options);
  ChangeToStartDirectory();
  platform::SetIdleHook(OnIdle);
  platform::SetEventSink([](const std::string &event) { std::cout << event << std::endl; });
  S.running = true;
  S.ended = false;
  // An earlier program may have ended with events or ticks still waiting, and they must not reach
  // this one.
  S.pending.clear();
  S.ticksLeft = 0;
  S.settling = false;
  // Returns only when the program ends or is abandoned. The script lines in between are carried
  // out inside this call, by OnIdle.
  S.result = platform::RunProgram(tail);
  S.running = false;
  S.ended = true;
  if (!S.result.abandoned && !S.result.exited)
    std::cout << "exit " << S.result.status << std::endl;
  platform::Stop();
}

// One line; true when it handed work to the running program.
bool RunLine(const Line &line, bool inProgram) {
  // Fail reports this number, so it is set before anything can go wrong.
  S.currentLine = line.number;
  std::string text = Expand(line.text);
  Words args = WordsOf(text);
  // Tested after expansion, so a line that expands to nothing is skipped like a blank one.
  if (args.empty() || args[0][0] == '#')
    return false;
  // Tried first, so checks work before, during and after the run. They return false because they
  // leave the program nothing to handle.
  if (RunCommand(Immediate, text, args, 0, ""))
    return false;
  if (inProgram && !S.ended) {
    // Start is a known command in the wrong place, so it gets its own message instead of
    // "unknown".
    if (args[0] == "start")
      Fail("start while the program runs");
    else if (!FindCommand(Feed, std::size(Feed), args[0]))
      Fail("unknown or misplaced command: " + args[0]);
    else if (!platform::MainWindowHandle())
      Fail("no main window for " + args[0]);
    else
      return RunCommand(Feed, text, args, 0, "");
    return false;
  }
  if (RunCommand(SetUp, text, args, 0, ""))
    return false;
  // The name is looked up only to choose the message: input after the end of the program is a
  // different mistake from a misspelt command.
  if (S.ended && FindCommand(Feed, std::size(Feed), args[0]))
    Fail("the program has ended");
  else
    Fail("unknown or misplaced command: " + args[0]);
  return false;
}

} // namespace

std::vector<InputEvent> TypingEvents(const std::string &text) {
  std::vector<InputEvent> events;
  for (size_t at = 0; at < text.size();) {
    size_t length = characters::At(text, at).length;
    int vk;
    bool shift;
    if (length == 1 && platform::KeyForCharacter(text[at], &vk, &shift)) {
      for (const InputEvent &e : KeyEvents(vk, shift ? display::ModShift : 0))
        events.push_back(e);
    } else {
      InputEvent e;
      e.type = InputEvent::Text;
      e.text = text.substr(at, length);
      events.push_back(e);
    }
    at += length;
  }
  return events;
}

int Run(std::istream &in) {
  S = State{};
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    if (!text.empty() && text.back() == '\r')
      text.pop_back();
    S.lines.push_back({number, text});
  }
  char pattern[] = "/tmp/quilvo-script-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::cerr << "quilvo-script: cannot make a temporary folder" << std::endl;
    return 2;
  }
  S.tmp = pattern;
  setenv("TMP", S.tmp.c_str(), 1);
  // The run's trash is its own: a file deleted in $TMP goes to
  // $TMP/.local/share/Trash, never to the trash of whoever runs the script.
  setenv("XDG_DATA_HOME", (S.tmp + "/.local/share").c_str(), 1);
  // The clock is virtual unless the script asks for the real one: the script
  // then delivers each tick, and no outcome depends on the machine.
  S.options.virtualClock = true;
  while (S.next < S.lines.size())
    RunLine(S.lines[S.next++], false);
  std::cout << S.checks << " passed, " << S.failures << " failed" << std::endl;
  if (!getenv("QUILVO_KEEP_TMP")) {
    std::string command = "chmod -R u+rwx '" + S.tmp + "' 2>/dev/null; rm -rf '" + S.tmp + "'";
    if (system(command.c_str()) != 0)
      std::cerr << "quilvo-script: could not remove " << S.tmp << std::endl;
  }
  return S.failures ? 1 : 0;
}

} // namespace script
