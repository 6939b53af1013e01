// quilvo-script: runs the real program on the headless screen, one command
// a line, from a file or standard input. The script is the program's input:
// whenever the program's queue runs dry, the next lines are carried out, so
// every check sees a fully painted screen.
#include "script.h"

#include "caption.h"
#include "kernel/handles.h"
#include "kernel/kernel.h"
#include "platform.h"
#include "user/listbox.h"
#include "user/user.h"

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

struct Line {
  int number;
  std::string text;
};

struct State {
  std::vector<Line> lines;
  size_t next = 0;
  int failures = 0;
  int checks = 0;
  std::string tmp;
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
  int settleLeft = 0;
  bool settleHashed = false; // settleHash holds the screen after the last tick
  uint64_t settleHash = 0;
  int currentLine = 0;
};
State S;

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
    i = j - 1;
  }
  return out;
}

std::vector<std::string> Words(const std::string &text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string w;
  while (in >> w)
    words.push_back(w);
  return words;
}

// The rest of a line after its first n words.
std::string RestAfter(const std::string &text, int n) {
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

void Fail(const std::string &why) {
  ++S.failures;
  std::cout << "FAIL line " << S.currentLine << ": " << why << std::endl;
}

void Pass() {
  ++S.checks;
}

user::Window *MainWindow() {
  static user::Window *found;
  found = nullptr;
  kernel::ForEachHandle(kernel::HandleKind::Window, [](uint16_t, void *object) {
    auto *w = static_cast<user::Window *>(object);
    if (!w->destroyed && user::IsTopLevel(w) && !w->owner && !found)
      found = w;
  });
  return found;
}

// The newest visible top-level window other than the main window: a
// dialog, a message box or the help window.
user::Window *TopDialog() {
  static user::Window *found, *main;
  found = nullptr;
  main = MainWindow();
  kernel::ForEachHandle(kernel::HandleKind::Window, [](uint16_t, void *object) {
    auto *w = static_cast<user::Window *>(object);
    if (!w->destroyed && user::IsTopLevel(w) && w != main && w->visible &&
        (!found || w->handle > found->handle))
      found = w;
  });
  return found;
}

user::Window *ViewPane() {
  user::Window *main = MainWindow();
  if (!main)
    return nullptr;
  for (HWND c : main->children)
    if (user::Window *w = user::GetWindow(c); w && w->windowClass->name == "ViewClass")
      return w;
  return nullptr;
}

// Client coordinates of the main window, or of the pane after "view", to
// the main window's surface.
bool SurfacePoint(std::vector<std::string> &args, size_t &i, int *x, int *y, user::Window **top) {
  user::Window *relative = MainWindow();
  *top = relative;
  if (i < args.size() && args[i] == "view") {
    relative = ViewPane();
    ++i;
  } else if (i < args.size() && args[i] == "dialog") {
    relative = TopDialog();
    *top = relative;
    ++i;
  }
  if (!relative || i + 2 > args.size())
    return false;
  display::Rect client = user::ClientRectOnSurface(relative);
  *x = atoi(args[i].c_str()) + client.left;
  *y = atoi(args[i + 1].c_str()) + client.top;
  i += 2;
  return true;
}

InputEvent Mouse(InputEvent::Type type, user::Window *top, int x, int y, int button, int mods) {
  InputEvent e;
  e.type = type;
  e.window = top->backendId;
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

void QueueKey(int vk, int mods) {
  InputEvent down;
  down.type = InputEvent::KeyDown;
  down.vk = vk;
  down.modifiers = mods;
  InputEvent up = down;
  up.type = InputEvent::KeyUp;
  if (mods & display::ModAlt && vk != VK_MENU) {
    InputEvent alt;
    alt.type = InputEvent::KeyDown;
    alt.vk = VK_MENU;
    alt.modifiers = display::ModAlt;
    S.pending.push_back(alt);
  }
  S.pending.push_back(down);
  S.pending.push_back(up);
  if (mods & display::ModAlt && vk != VK_MENU) {
    InputEvent alt;
    alt.type = InputEvent::KeyUp;
    alt.vk = VK_MENU;
    alt.modifiers = 0;
    S.pending.push_back(alt);
  }
}

void QueueText(const std::string &text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = (unsigned char)text[i];
    int vk;
    bool shift;
    if (c < 0x80 && user::KeyForCharacter((char)c, &vk, &shift)) {
      QueueKey(vk, shift ? display::ModShift : 0);
      continue;
    }
    size_t j = i + 1;
    while (j < text.size() && ((unsigned char)text[j] & 0xC0) == 0x80)
      ++j;
    InputEvent e;
    e.type = InputEvent::Text;
    e.text = text.substr(i, j - i);
    S.pending.push_back(e);
    i = j - 1;
  }
}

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

uint64_t HashSurfaces() {
  static uint64_t hash;
  hash = 1469598103934665603ull;
  kernel::ForEachHandle(kernel::HandleKind::Window, [](uint16_t, void *object) {
    auto *w = static_cast<user::Window *>(object);
    if (w->destroyed || !user::IsTopLevel(w))
      return;
    for (uint8_t b : w->surface.pixels)
      hash = (hash ^ b) * 1099511628211ull;
  });
  return hash;
}

bool SaveShot(const std::string &file, const std::string &what) {
  user::Window *top = MainWindow();
  display::Rect area;
  if (what == "window")
    return top && SaveCaptionedWindow(*top, file);
  if (what == "dialog") {
    top = TopDialog();
    if (!top)
      return false;
    area = {0, 0, top->surface.width, top->surface.height};
  } else if (what == "view") {
    user::Window *view = ViewPane();
    if (!top || !view)
      return false;
    area = user::ClientRectOnSurface(view);
  } else {
    if (!top)
      return false;
    area = user::ClientRectOnSurface(top);
  }
  return display::SavePng(top->surface, area, 1, file);
}

bool CheckPixel(std::vector<std::string> &args) {
  size_t i = 2;
  int x, y;
  user::Window *top;
  if (!SurfacePoint(args, i, &x, &y, &top) || i >= args.size()) {
    Fail("expect pixel needs [view|dialog] X Y RRGGBB");
    return false;
  }
  unsigned long want = strtoul(args[i].c_str(), nullptr, 16);
  if (x < 0 || y < 0 || x >= top->surface.width || y >= top->surface.height) {
    Fail("pixel " + args[i - 2] + "," + args[i - 1] + " lies outside the window");
    return false;
  }
  display::Rgb got = top->surface.PixelRgb(x, y);
  unsigned long value = ((unsigned long)got.r << 16) | (got.g << 8) | got.b;
  if (value != want) {
    char text[128];
    snprintf(text, sizeof text, "pixel %s,%s is %06lX, expected %06lX", args[i - 2].c_str(),
             args[i - 1].c_str(), value, want);
    Fail(text);
    return false;
  }
  Pass();
  return true;
}

user::Window *FindButton(user::Window *dialog, const std::string &text) {
  for (HWND c : dialog->children) {
    user::Window *w = user::GetWindow(c);
    if (!w || w->windowClass->name != "BUTTON")
      continue;
    std::string label;
    for (char ch : w->text)
      if (ch != '&')
        label += ch;
    if (strcasecmp(label.c_str(), text.c_str()) == 0)
      return w;
  }
  return nullptr;
}

void Expect(const std::string &line, std::vector<std::string> &args) {
  if (args.size() < 2) {
    Fail("expect what?");
    return;
  }
  const std::string &what = args[1];
  if (what == "title") {
    std::string want = RestAfter(line, 2);
    user::Window *main = MainWindow();
    std::string got = main ? main->text : "(no window)";
    if (got == want)
      Pass();
    else
      Fail("title is \"" + got + "\", expected \"" + want + "\"");
  } else if (what == "pixel") {
    CheckPixel(args);
  } else if (what == "file" && args.size() >= 4) {
    struct stat st;
    bool exists = lstat(args[2].c_str(), &st) == 0;
    bool want = args[3] == "exists";
    if (exists == want)
      Pass();
    else
      Fail(args[2] + (exists ? " exists" : " is missing"));
  } else if (what == "dialog") {
    std::string want = RestAfter(line, 2);
    user::Window *dialog = TopDialog();
    std::string got = dialog ? dialog->text : "(none)";
    if (got == want)
      Pass();
    else
      Fail("dialog is \"" + got + "\", expected \"" + want + "\"");
  } else if (what == "item" && args.size() >= 3) {
    // expect item ID TEXT: what control ID of the top dialog shows
    user::Window *dialog = TopDialog();
    HWND control = dialog ? GetDlgItem(dialog->handle, atoi(args[2].c_str())) : 0;
    user::Window *w = user::GetWindow(control);
    std::string want = RestAfter(line, 3);
    std::string got = "(no control)";
    if (w && (w->windowClass->name == "LISTBOX" || w->windowClass->name == "COMBOBOX"))
      got = user::ListText(control, user::ListSelection(control));
    else if (w)
      got = w->text;
    if (got == want)
      Pass();
    else
      Fail("item " + args[2] + " shows \"" + got + "\", expected \"" + want + "\"");
  } else if (what == "checked" && args.size() >= 4) {
    // expect checked ID yes|no: a check box or radio button of the top dialog
    user::Window *dialog = TopDialog();
    UINT state = dialog ? IsDlgButtonChecked(dialog->handle, atoi(args[2].c_str())) : 0;
    bool want = args[3] == "yes";
    if ((state != 0) == want)
      Pass();
    else
      Fail("button " + args[2] + (state ? " is checked" : " is not checked"));
  } else if (what == "nodialog") {
    if (user::Window *dialog = TopDialog())
      Fail("dialog \"" + dialog->text + "\" is open");
    else
      Pass();
  } else if (what == "exit" && args.size() >= 3) {
    int want = atoi(args[2].c_str());
    if (!S.ended)
      Fail("the program is still running");
    else if (S.result.status != want)
      Fail("exit status " + std::to_string(S.result.status) + ", expected " + args[2]);
    else
      Pass();
  } else if (what == "line" && args.size() >= 4) {
    // expect line FILE N TEXT: line N (from 1) of FILE is TEXT
    std::ifstream in(args[2]);
    std::string text;
    int want = atoi(args[3].c_str());
    for (int n = 1; n <= want && std::getline(in, text); ++n)
      if (n == want) {
        if (!text.empty() && text.back() == '\r')
          text.pop_back();
        std::string expected = RestAfter(line, 4);
        if (text == expected)
          Pass();
        else
          Fail("line " + args[3] + " of " + args[2] + " is \"" + text + "\", expected \"" +
               expected + "\"");
        return;
      }
    Fail(args[2] + " has no line " + args[3]);
  } else if (what == "clock" && args.size() >= 3) {
    // expect clock MS: the virtual clock has moved MS milliseconds since start
    uint32_t now = platform::Now();
    if (std::to_string(now) == args[2])
      Pass();
    else
      Fail("the clock reads " + std::to_string(now) + " ms, expected " + args[2]);
  } else if (what == "running") {
    if (S.running && !S.ended)
      Pass();
    else
      Fail("the program has ended");
  } else {
    Fail("unknown check: " + what);
  }
}

void MakeDirectories(const std::string &path) {
  for (size_t i = 1; i <= path.size(); ++i)
    if (i == path.size() || path[i] == '/')
      mkdir(path.substr(0, i).c_str(), 0755);
}

// Set-up lines and checks that do not feed the program.
bool Immediate(const std::string &line, std::vector<std::string> &args) {
  const std::string &cmd = args[0];
  if (cmd == "expect") {
    Expect(line, args);
  } else if (cmd == "shot" && args.size() >= 2) {
    std::string what = args.size() >= 3 ? args[2] : "main";
    if (what != "main" && what != "view" && what != "dialog" && what != "window")
      Fail("shot " + args[1] + " of what? main, view, dialog or window");
    else if (!SaveShot(args[1], what))
      Fail("cannot write shot " + args[1]);
  } else if (cmd == "echo") {
    std::cout << RestAfter(line, 1) << std::endl;
  } else if (cmd == "mkdir" && args.size() >= 2) {
    MakeDirectories(args[1]);
  } else if (cmd == "write" && args.size() >= 2) {
    MakeDirectories(args[1].substr(0, args[1].rfind('/')));
    std::ofstream(args[1], std::ios::binary) << RestAfter(line, 2) << '\n';
  } else if (cmd == "sh") {
    std::string command = "cd '" + S.tmp + "' && " + RestAfter(line, 1);
    if (system(command.c_str()) != 0)
      Fail("command failed: " + RestAfter(line, 1));
  } else {
    return false;
  }
  return true;
}

void StartProgram(const std::string &tail);

// Lines before start: how the program will run.
bool SetUp(const std::string &line, std::vector<std::string> &args) {
  const std::string &cmd = args[0];
  if (cmd == "windir" && args.size() >= 2)
    S.options.windowsDirectory = args[1];
  else if (cmd == "drive" && args.size() >= 3)
    S.drives.push_back({(char)tolower((unsigned char)args[1][0]), args[2]});
  else if (cmd == "cwd" && args.size() >= 2)
    S.cwd = RestAfter(line, 1);
  else if (cmd == "depth" && args.size() >= 2)
    S.options.depth = atoi(args[1].c_str());
  else if (cmd == "size" && args.size() >= 3) {
    S.width = atoi(args[1].c_str());
    S.height = atoi(args[2].c_str());
  } else if (cmd == "clock" && args.size() >= 2 && (args[1] == "real" || args[1] == "virtual"))
    S.options.virtualClock = args[1] == "virtual";
  else if (cmd == "start")
    StartProgram(RestAfter(line, 1));
  else
    return false;
  return true;
}

// Input lines: each queues events or moves the clock, and the program runs.
bool Feed(const std::string &line, std::vector<std::string> &args) {
  const std::string &cmd = args[0];
  user::Window *main = MainWindow();
  if (!main)
    return false;
  if (cmd == "key" && args.size() >= 2) {
    std::string name = args[1];
    int mods = ParseModifiers(&name);
    int vk = ParseKey(name);
    if (!vk) {
      Fail("unknown key " + args[1]);
      return true;
    }
    int count = args.size() >= 3 ? std::max(1, atoi(args[2].c_str())) : 1;
    for (int k = 0; k < count; ++k)
      QueueKey(vk, mods);
  } else if (cmd == "type") {
    QueueText(RestAfter(line, 1));
  } else if ((cmd == "click" || cmd == "dblclick" || cmd == "rclick") && args.size() >= 3) {
    size_t i = 1;
    int x, y;
    user::Window *top;
    if (!SurfacePoint(args, i, &x, &y, &top)) {
      Fail("no window to click");
      return true;
    }
    int button = cmd == "rclick" ? 2 : 1;
    S.pending.push_back(Mouse(InputEvent::MouseMove, top, x, y, 0, 0));
    int clicks = cmd == "dblclick" ? 2 : 1;
    if (clicks == 1)
      user::ForgetLastClick();
    for (int k = 0; k < clicks; ++k) {
      S.pending.push_back(Mouse(InputEvent::MouseDown, top, x, y, button, 0));
      S.pending.push_back(Mouse(InputEvent::MouseUp, top, x, y, button, 0));
    }
  } else if (cmd == "drag" && args.size() >= 5) {
    size_t i = 1;
    int x1, y1, x2, y2;
    user::Window *top;
    if (!SurfacePoint(args, i, &x1, &y1, &top)) {
      Fail("no window to drag in");
      return true;
    }
    std::vector<std::string> second;
    if (args[1] == "view")
      second.push_back("view");
    second.insert(second.end(), args.begin() + i, args.end());
    size_t j = 0;
    if (!SurfacePoint(second, j, &x2, &y2, &top)) {
      Fail("drag needs X1 Y1 X2 Y2");
      return true;
    }
    std::string how = j < second.size() ? second[j] : "";
    int mods = how == "shift" ? display::ModShift : how == "ctrl" ? display::ModControl : 0;
    user::ForgetLastClick();
    S.pending.push_back(Mouse(InputEvent::MouseMove, top, x1, y1, 0, mods));
    S.pending.push_back(Mouse(InputEvent::MouseDown, top, x1, y1, 1, mods));
    if (how == "right")
      S.pending.push_back(Mouse(InputEvent::MouseDown, top, x1, y1, 2, mods));
    const int steps = 8;
    for (int k = 1; k <= steps; ++k)
      S.pending.push_back(Mouse(InputEvent::MouseMove, top, x1 + (x2 - x1) * k / steps,
                                y1 + (y2 - y1) * k / steps, 0, mods));
    if (how == "right")
      S.pending.push_back(Mouse(InputEvent::MouseUp, top, x2, y2, 2, mods));
    S.pending.push_back(Mouse(InputEvent::MouseUp, top, x2, y2, 1, mods));
  } else if (cmd == "move" && args.size() >= 3) {
    size_t i = 1;
    int x, y;
    user::Window *top;
    if (SurfacePoint(args, i, &x, &y, &top))
      S.pending.push_back(Mouse(InputEvent::MouseMove, top, x, y, 0, 0));
  } else if (cmd == "menu" && args.size() >= 2) {
    PostMessage(main->handle, WM_COMMAND, (WPARAM)atoi(args[1].c_str()), 0);
  } else if (cmd == "button" && args.size() >= 2) {
    user::Window *dialog = TopDialog();
    user::Window *button = dialog ? FindButton(dialog, RestAfter(line, 1)) : nullptr;
    if (!button) {
      Fail("no button \"" + RestAfter(line, 1) + "\"");
      return true;
    }
    display::Rect r = user::ClientRectOnSurface(button);
    int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    user::ForgetLastClick();
    S.pending.push_back(Mouse(InputEvent::MouseMove, dialog, x, y, 0, 0));
    S.pending.push_back(Mouse(InputEvent::MouseDown, dialog, x, y, 1, 0));
    S.pending.push_back(Mouse(InputEvent::MouseUp, dialog, x, y, 1, 0));
  } else if (cmd == "resize" && args.size() >= 3) {
    InputEvent e;
    e.type = InputEvent::Resized;
    e.window = main->backendId;
    e.width = atoi(args[1].c_str());
    e.height = atoi(args[2].c_str()) + main->menuBarHeight;
    S.pending.push_back(e);
  } else if (cmd == "close") {
    InputEvent e;
    e.type = InputEvent::Close;
    e.window = main->backendId;
    if (user::Window *dialog = TopDialog(); dialog && args.size() >= 2 && args[1] == "dialog")
      e.window = dialog->backendId;
    S.pending.push_back(e);
  } else if (cmd == "ticks" && args.size() >= 2) {
    S.ticksLeft = atoi(args[1].c_str());
  } else if (cmd == "settle") {
    S.settling = true;
    S.settleLeft = args.size() >= 2 ? atoi(args[1].c_str()) : 100000;
    S.settleHashed = false;
  } else if (cmd == "wait" && args.size() >= 2) {
    platform::AdvanceClock((uint32_t)atoi(args[1].c_str()));
  } else {
    return false;
  }
  return true;
}

// Lets the next timer tick come: the virtual clock moves to it at once, and
// on the real clock the loop waits for it. False when no timer runs.
bool NextTick(platform::Idle *how) {
  if (!platform::VirtualClock()) {
    *how = platform::Idle::Wait;
    return true;
  }
  *how = platform::Idle::Continue;
  return platform::AdvanceToNextTimer();
}

bool RunLine(const Line &line, bool inProgram);

// True once no decode runs and the last tick changed no pixel. A picture's
// file is open exactly while its reader or its timer-driven decode runs
// (Escape, a new selection and the end of the decode close it), so an open
// file means more rows are coming even when a tick draws none on screen,
// as when rows below the pane's bottom edge are decoded.
bool Settled() {
  if (kernel::OpenFileCount() > 0) {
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
    user::HandleInputEvent(e);
    return platform::Idle::Continue;
  }
  platform::Idle tick;
  if (S.settling) {
    if (!Settled() && S.settleLeft-- > 0 && NextTick(&tick))
      return tick;
    S.settling = false;
  }
  if (S.ticksLeft > 0) {
    --S.ticksLeft;
    if (NextTick(&tick))
      return tick;
    S.ticksLeft = 0;
    Fail("no timer runs");
    return platform::Idle::Continue;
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
  if (S.drives.empty())
    return;
  std::string path = windir + "/system.ini";
  std::ifstream in(path);
  std::string kept, text;
  bool inDrives = false;
  while (std::getline(in, text)) {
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
  if (!(dos.size() >= 2 && isalpha((unsigned char)dos[0]) && dos[1] == ':'))
    dos = kernel::ToDosPath(S.cwd);
  if (dos.size() < 2) {
    Fail("cwd " + S.cwd + " lies on no drive");
    return;
  }
  if (_chdrive(tolower((unsigned char)dos[0]) - 'a' + 1) != 0 || _chdir(dos.c_str()) != 0)
    Fail("cannot change to " + S.cwd);
}

void StartProgram(const std::string &tail) {
  if (S.running) {
    Fail("start while the program runs");
    return;
  }
  platform::Options options = S.options;
  options.backend = "headless";
  if (options.windowsDirectory.empty())
    options.windowsDirectory = S.tmp + "/windows";
  mkdir(options.windowsDirectory.c_str(), 0755);
  WriteDriveMap(options.windowsDirectory);
  platform::SetDefaultClientSize(S.width, S.height);
  platform::Start(options);
  ChangeToStartDirectory();
  platform::SetIdleHook(OnIdle);
  platform::SetEventSink([](const std::string &event) { std::cout << event << std::endl; });
  S.running = true;
  S.ended = false;
  S.pending.clear();
  S.ticksLeft = 0;
  S.settling = false;
  S.result = platform::RunProgram(tail);
  S.running = false;
  S.ended = true;
  if (!S.result.abandoned && !S.result.exited)
    std::cout << "exit " << S.result.status << std::endl;
  platform::Stop();
}

// One line; true when it handed work to the running program.
bool RunLine(const Line &line, bool inProgram) {
  S.currentLine = line.number;
  std::string text = Expand(line.text);
  std::vector<std::string> args = Words(text);
  if (args.empty() || args[0][0] == '#')
    return false;
  if (Immediate(text, args))
    return false;
  if (inProgram && !S.ended) {
    if (args[0] == "start") {
      Fail("start while the program runs");
      return false;
    }
    if (Feed(text, args))
      return true;
    Fail("unknown or misplaced command: " + args[0]);
    return false;
  }
  if (SetUp(text, args))
    return false;
  if (S.ended &&
      (args[0] == "key" || args[0] == "click" || args[0] == "ticks" || args[0] == "menu")) {
    Fail("the program has ended");
    return false;
  }
  Fail("unknown or misplaced command: " + args[0]);
  return false;
}

} // namespace

int Run(std::istream &in) {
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
