// The SDL backend in a real X server: Xvfb, started here and ended here.
// Pixels come back through ImageMagick's import, titles and input through
// xdotool; every wait for the server is bounded and retried.
#include "display_test.h"
#include "test_support.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using display::InputEvent;

// A command's standard output, without the final newline.
std::string Output(const std::string &command) {
  // popen hands the command to the shell, so redirections and variable prefixes work in it. If the
  // pipe cannot be opened the result is empty, which the polling loops treat as "not there yet"
  // and try again.
  std::string out;
  if (FILE *pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, n);
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
    out.pop_back();
  return out;
}

// An environment variable, put back as it was when this goes.
struct SavedVariable {
  const char *name;
  std::string value;
  bool set;
  // set keeps an unset variable apart from an empty one. The value is copied because the pointer
  // from getenv need not survive a later setenv, while name stays a bare pointer and must outlive
  // this object; the callers pass literals.
  explicit SavedVariable(const char *n) : name(n), set(getenv(n) != nullptr) {
    if (set)
      value = getenv(n);
  }
  ~SavedVariable() {
    if (set)
      setenv(name, value.c_str(), 1);
    else
      unsetenv(name);
  }
};

TEST(SdlBackend, IsNullWithoutAHostDisplay) {
  // Both are saved before either is removed, and the destructors restore them even when the check
  // fails. The local named display does not hide the namespace, since a name before :: is not
  // looked up among variables.
  SavedVariable display("DISPLAY"), wayland("WAYLAND_DISPLAY");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(display::MakeSdlBackend(1), nullptr);
}

// One X server for the tests of this file. Xvfb chooses a free display
// itself and writes its number to -displayfd once it accepts clients.
class Xvfb : public ::testing::Test {
protected:
  // Runs once, before the first test. Each early return leaves server at zero or below, or stops
  // it, and SetUp then skips every test with skipReason. The environment is changed only after the
  // server has reported its number.
  static void SetUpTestSuite() {
    for (const char *tool : {"Xvfb", "xdotool", "import"})
      if (!testsupport::HaveCommand(tool)) {
        skipReason = std::string(tool) + " is not installed";
        return;
      }
    int fds[2];
    if (pipe(fds) != 0)
      return;
    server = fork();
    // The child does not come back from RunServer, so what follows runs in the parent alone.
    if (server == 0)
      RunServer(fds[0], fds[1]);
    // The parent must drop its own copy of the write end. Otherwise a child that dies early would
    // not cause an end of file, and the loop below would sit out its whole timeout.
    close(fds[1]);
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    // Reads byte by byte up to the newline, with a limit of 10 seconds for each byte. A server on
    // display 99 sends "99" and a newline; the newline is cut off below and DISPLAY becomes ":99".
    while (server > 0 && number.find('\n') == std::string::npos && poll(&ready, 1, 10000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1)
        break;
      number += c;
    }
    close(fds[0]);
    if (server <= 0 || number.find('\n') == std::string::npos) {
      skipReason = "Xvfb did not start";
      // The child may still be running after a timeout, so it is ended and reaped here too.
      StopServer();
      return;
    }
    number.pop_back();
    // On the heap because they must last from here to TearDownTestSuite. They are made before the
    // setenv calls below, or they would save the changed values.
    savedDisplay = new SavedVariable("DISPLAY");
    savedWayland = new SavedVariable("WAYLAND_DISPLAY");
    savedDriver = new SavedVariable("SDL_VIDEODRIVER");
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // With the Wayland variable gone and the x11 driver forced, SDL connects to this server and
    // not to the desktop the tests were started from.
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }

  // In the child: the server, which dies with the test program even when
  // that is killed before it can end the server itself.
  [[noreturn]] static void RunServer(int readEnd, int writeEnd) {
    // This request stays in force across execlp, so it applies to the server program itself.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(readEnd);
    int null = open("/dev/null", O_WRONLY);
    // Only standard output and standard error are silenced. writeEnd stays open through execlp,
    // because pipe makes descriptors without close-on-exec, and the server needs it for
    // -displayfd.
    dup2(null, 1);
    dup2(null, 2);
    std::string fd = std::to_string(writeEnd);
    // The screen size is part of the tests: the expected window positions below are worked out
    // from 640 x 480. With -noreset the server keeps its state when its last client leaves, which
    // can happen between tests.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
           "tcp", "-noreset", (char *)nullptr);
    // Reached only when execlp fails. _exit skips the exit handlers and buffered output inherited
    // from the test program, and closing the pipe tells the parent at once that no number will
    // come.
    _exit(127);
  }

  static void TearDownTestSuite() {
    StopServer();
    // These are null when the suite was skipped, and deleting null does nothing. Otherwise each
    // delete puts its variable back.
    delete savedDisplay;
    delete savedWayland;
    delete savedDriver;
    savedDisplay = savedWayland = savedDriver = nullptr;
  }

  static void StopServer() {
    // The test matters for kill: -1, left by a failed fork, would signal every process this user
    // may signal, and 0 the test program's own process group.
    if (server > 0) {
      kill(server, SIGTERM);
      // Waits for the server to end, so that no zombie is left.
      waitpid(server, nullptr, 0);
    }
    server = 0;
  }

  void SetUp() override {
    if (server <= 0)
      GTEST_SKIP() << skipReason;
    dir = testsupport::MakeTempDir("quilvo-sdl");
    ASSERT_FALSE(dir.empty());
    FillHardwarePalette();
  }
  void TearDown() override {
    // Runs after a skipped SetUp as well, when backend is null and dir is still empty; hence the
    // check before the folder is removed.
    backend.reset();
    if (!dir.empty())
      testsupport::RemoveTree(dir);
  }

  void Start(int scale) {
    backend = display::MakeSdlBackend(scale);
    ASSERT_NE(backend, nullptr);
    ASSERT_FALSE(backend->Headless());
  }

  // Lets the backend take the server's events for a moment.
  void Pump(std::vector<InputEvent> *into = nullptr) {
    // Present comes first so that pending drawing goes out before the wait. Events are appended to
    // into, so a caller can gather them over several calls; without into they are dropped.
    // FindWindow and AwaitPicture pump that way, so an event that arrives during them cannot be
    // awaited afterwards.
    std::vector<InputEvent> events;
    backend->Present();
    backend->Wait(50, events);
    if (into)
      into->insert(into->end(), events.begin(), events.end());
  }

  // The X window of the backend's window titled title, once it is mapped.
  std::string FindWindow(const std::string &title) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      Pump();
      // xdotool takes the name as a regular expression, so it is anchored: a bare "Quilvo popup"
      // would also match "Quilvo popup owner". The title also stands inside single quotes for the
      // shell, so titles passed here must avoid quotes and pattern characters.
      std::string id = Output("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null");
      // Several matches come one to a line; the first is used.
      if (!id.empty())
        return id.substr(0, id.find('\n'));
    }
    return "";
  }

  // What the screen shows where the window is (a covered window's own
  // contents are undefined without backing store, the screen's are not).
  bool Screenshot(const std::string &window, Picture *picture) {
    std::string geometry = Output("xdotool getwindowgeometry --shell " + window + " 2>/dev/null");
    int x, y, width, height;
    // The skipped window number does not count towards the result, so 4 means that all four values
    // were read. A space in the format also matches the newlines between the fields.
    if (sscanf(geometry.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &width,
               &height) != 4)
      return false;
    std::string path = dir + "/screen.png";
    // Without this, a failed import could leave the previous shot in place to be read as the new
    // one.
    remove(path.c_str());
    char crop[96];
    // A window of 46 by 34 at 297,223 gives "46x34+297+223".
    snprintf(crop, sizeof crop, "%dx%d+%d+%d", width, height, x, y);
    return testsupport::Run("import -silent -window root -crop " + std::string(crop) +
                            " png:" + path + " 2>/dev/null") &&
           ReadPng(path, picture);
  }

  // Waits until the window shows want (width x height); the last
  // difference otherwise.
  std::string AwaitPicture(const std::string &window, const std::vector<uint8_t> &want, int width,
                           int height) {
    std::string difference = "no screenshot";
    for (int attempt = 0; attempt < 50; ++attempt) {
      Pump();
      Picture shot;
      if (!Screenshot(window, &shot))
        continue;
      // The size is compared first because FirstDifference sees only byte counts: 30 by 20 and 20
      // by 30 pixels both make 1800 bytes.
      if (shot.width != width || shot.height != height) {
        difference =
            "screenshot is " + std::to_string(shot.width) + "x" + std::to_string(shot.height);
        continue;
      }
      difference = FirstDifference(shot.rgb, want, width);
      if (difference.empty())
        return "";
    }
    return difference;
  }

  // Pumps until an event matching found arrives; what arrived meanwhile is
  // left in events.
  template <typename Match> bool AwaitEvent(std::vector<InputEvent> &events, Match found) {
    for (int attempt = 0; attempt < 60; ++attempt) {
      // The whole list is searched after each pump, older events included. A caller that needs a
      // new event must therefore clear the list first.
      Pump(&events);
      for (const InputEvent &e : events)
        if (found(e))
          return true;
    }
    return false;
  }

  static pid_t server;
  static std::string skipReason;
  static SavedVariable *savedDisplay, *savedWayland, *savedDriver;
  std::string dir;
  std::unique_ptr<display::Backend> backend;
};

pid_t Xvfb::server = 0;
// This text stands when pipe fails, since that path returns without setting a reason.
std::string Xvfb::skipReason = "Xvfb did not start";
SavedVariable *Xvfb::savedDisplay = nullptr;
SavedVariable *Xvfb::savedWayland = nullptr;
SavedVariable *Xvfb::savedDriver = nullptr;

TEST_F(Xvfb, PresentShowsTheSurfaceAtItsScaleWithoutSmoothing) {
  struct Case {
    const char *name;
    int depth, scale;
  } cases[] = {
      {"24-bit scale 1", 24, 1}, {"24-bit scale 2", 24, 2}, {"16-bit scale 1", 16, 1},
      {"16-bit scale 2", 16, 2}, {"8-bit scale 1", 8, 1},   {"8-bit scale 3", 8, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.scale);
    display::Surface s = PatternSurface(23, 17, c.depth);
    std::string title = "Quilvo shot " + std::to_string(c.depth) + "x" + std::to_string(c.scale);
    int id = backend->Open(&s, title, true);
    std::string window = FindWindow(title);
    ASSERT_FALSE(window.empty()) << "no mapped window titled " << title;
    std::vector<uint8_t> want = Enlarge(ToRgb(s, {0, 0, 23, 17}), 23, 17, c.scale);
    EXPECT_EQ(AwaitPicture(window, want, 23 * c.scale, 17 * c.scale), "");

    // A drawing call bumps writes: the next present shows it.
    PutRaw(s, 5, 4, c.depth == 8 ? 1 : c.depth == 16 ? 0x7FFF : 0x00FFFFFF);
    ++s.writes;
    want = Enlarge(ToRgb(s, {0, 0, 23, 17}), 23, 17, c.scale);
    EXPECT_EQ(AwaitPicture(window, want, 23 * c.scale, 17 * c.scale), "");
    backend->Close(id);
    // The backend was given the address of s, so it goes before s leaves scope. The next case
    // starts a new one at its own scale.
    backend.reset();
  }
}

TEST_F(Xvfb, AWindowUncoveredIsPresentedAgain) {
  Start(1);
  display::Surface below = PatternSurface(30, 20, 24);
  backend->Open(&below, "Quilvo below", true);
  std::string window = FindWindow("Quilvo below");
  ASSERT_FALSE(window.empty());
  std::vector<uint8_t> want = ToRgb(below, {0, 0, 30, 20});
  ASSERT_EQ(AwaitPicture(window, want, 30, 20), "");

  // Without a window manager SDL centres both windows: the larger covers.
  display::Surface cover;
  cover.Allocate(40, 30, 24);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      PutRaw(cover, x, y, 0x00FF8000);
  int coverId = backend->Open(&cover, "Quilvo cover", true);
  ASSERT_FALSE(FindWindow("Quilvo cover").empty());
  // Centred on the screen, the 30 by 20 window lies at 305,230 and the 40 by 30 cover at 300,225,
  // so the cover reaches 5 pixels past it on each side. It has one colour, so any 30 by 20 part of
  // it serves as the expected picture.
  std::vector<uint8_t> covered = ToRgb(cover, {0, 0, 30, 20});
  // Screenshot crops the root window, so asking for the lower window returns what lies on top of
  // it. Without this step the last check could pass with nothing ever covered.
  ASSERT_EQ(AwaitPicture(window, covered, 30, 20), "") << "the cover does not cover";
  backend->Close(coverId);
  EXPECT_EQ(AwaitPicture(window, want, 30, 20), "") << "nothing drew, yet the window must show";
}

TEST_F(Xvfb, TitlesReachTheHostAsUtf8) {
  Start(1);
  display::Surface s = PatternSurface(8, 8, 24);
  int id = backend->Open(&s, "Quilvo title test", true);
  // The window is looked up once by its first title; its X id stays valid while the title changes.
  std::string window = FindWindow("Quilvo title test");
  ASSERT_FALSE(window.empty());
  struct Case {
    const char *name;
    std::string title, host;
  } cases[] = {
      {"plain", "c:\\pictures\\cat.gif - Quilvo", "c:\\pictures\\cat.gif - Quilvo"},
      {"UTF-8 stays", "caf\xC3\xA9.jpg", "caf\xC3\xA9.jpg"},
      {"Windows-1252 byte", "caf\xE9.jpg", "caf\xC3\xA9.jpg"},
      {"Windows-1252 euro", "\x80 5", "\xE2\x82\xAC 5"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The byte E9 in "caf\xE9.jpg" is not valid UTF-8 there, so it has to be read as Windows-1252
    // and reach the host as C3 A9. Title must still return the single byte.
    backend->SetTitle(id, c.title);
    EXPECT_EQ(backend->Title(id), c.title) << "the program gets its own bytes back";
    std::string host;
    // The host learns of the title some time after SetTitle, so it is asked again until it matches
    // or the attempts run out.
    for (int attempt = 0; attempt < 50 && host != c.host; ++attempt) {
      Pump();
      host = Output("LC_ALL=C.UTF-8 xdotool getwindowname " + window + " 2>/dev/null");
    }
    EXPECT_EQ(host, c.host);
  }
}

TEST_F(Xvfb, KeysArriveAsVirtualKeysWithTheirModifiers) {
  Start(1);
  display::Surface s = PatternSurface(40, 30, 24);
  backend->Open(&s, "Quilvo key test", true);
  std::string window = FindWindow("Quilvo key test");
  ASSERT_FALSE(window.empty());
  // No window manager runs here to hand out the keyboard focus, and xdotool key types into
  // whichever window has it.
  testsupport::Run("xdotool windowfocus --sync " + window + " 2>/dev/null");
  struct Case {
    const char *name, *keys;
    int vk, modifiers;
    const char *text; // the Text event the key also makes, if any
  } cases[] = {
      {"letter", "a", 'A', 0, "a"},
      {"digit", "7", '7', 0, "7"},
      {"shifted letter", "shift+b", 'B', display::ModShift, "B"},
      {"control", "ctrl+Home", 0x24, display::ModControl, nullptr},
      {"alt", "alt+F4", 0x73, display::ModAlt, nullptr},
      {"return", "Return", 0x0D, 0, nullptr},
      {"escape", "Escape", 0x1B, 0, nullptr},
      {"function key", "F12", 0x7B, 0, nullptr},
      {"arrow", "Left", 0x25, 0, nullptr},
      {"page down", "Next", 0x22, 0, nullptr},
      {"delete", "Delete", 0x2E, 0, nullptr},
      {"backspace", "BackSpace", 0x08, 0, nullptr},
      {"punctuation", "period", 0xBE, 0, "."},
      {"keypad plus", "KP_Add", 0x6B, 0, "+"},
      {"keypad 4 without Num Lock", "KP_Left", 0x25, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<InputEvent> events;
    ASSERT_TRUE(testsupport::Run(std::string("xdotool key ") + c.keys));
    // The key-up ends the sequence, so the key-down and its text are already in the list when it
    // is found. Modifier keys may add events of their own; the comparison with vk passes over
    // them.
    bool released = AwaitEvent(
        events, [&](const InputEvent &e) { return e.type == InputEvent::KeyUp && e.vk == c.vk; });
    ASSERT_TRUE(released) << "no key-up of vk " << c.vk;
    bool down = false, typed = false;
    for (const InputEvent &e : events) {
      EXPECT_NE(e.window, 0);
      if (e.type == InputEvent::KeyDown && e.vk == c.vk) {
        down = true;
        EXPECT_EQ(e.modifiers, c.modifiers);
      }
      if (e.type == InputEvent::Text)
        typed = typed || (c.text && e.text == c.text);
    }
    EXPECT_TRUE(down);
    EXPECT_EQ(typed, c.text != nullptr);
  }
}

TEST_F(Xvfb, MouseCoordinatesAreSurfacePixels) {
  Start(2);
  display::Surface s = PatternSurface(50, 40, 24);
  int id = backend->Open(&s, "Quilvo mouse test", true);
  std::string window = FindWindow("Quilvo mouse test");
  ASSERT_FALSE(window.empty());
  // x and y are host pixels, halved at scale 2 with the remainder dropped: 21,41 is surface pixel
  // 10,20, and 99,79 is 49,39, the last pixel of the 50 by 40 surface. X numbers the middle button
  // 2 and the right one 3, while the backend's events use 3 and 2.
  struct Case {
    const char *name;
    int x, y, xButton, button;
  } cases[] = {
      {"left", 21, 41, 1, 1},
      {"right", 60, 10, 3, 2},
      {"middle", 99, 79, 2, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<InputEvent> events;
    ASSERT_TRUE(testsupport::Run("xdotool mousemove --window " + window + " " +
                                 std::to_string(c.x) + " " + std::to_string(c.y) + " click " +
                                 std::to_string(c.xButton)));
    // The release comes last of move, press and release, so once it is found the other two can be
    // checked in the same list.
    auto isUp = [&](const InputEvent &e) { return e.type == InputEvent::MouseUp; };
    ASSERT_TRUE(AwaitEvent(events, isUp));
    bool moved = false, pressed = false;
    for (const InputEvent &e : events) {
      EXPECT_EQ(e.window, id);
      if (e.type == InputEvent::MouseMove && e.x == c.x / 2 && e.y == c.y / 2)
        moved = true;
      if (e.type == InputEvent::MouseDown) {
        pressed = true;
        EXPECT_EQ(e.button, c.button);
        EXPECT_EQ(e.x, c.x / 2);
        EXPECT_EQ(e.y, c.y / 2);
      }
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(pressed);
  }
}

TEST_F(Xvfb, WindowSizeFollowsTheSurfaceAndReportsOnlyTheHostsResizes) {
  Start(2);
  display::Surface s = PatternSurface(20, 10, 24);
  int id = backend->Open(&s, "Quilvo size test", true);
  std::string window = FindWindow("Quilvo size test");
  ASSERT_FALSE(window.empty());

  // Two resizes before the host confirms either: the first confirmation
  // arrives when the surface already has the second size.
  s.Resize(25, 12);
  backend->SurfaceResized(id);
  s.Resize(30, 16);
  backend->SurfaceResized(id);
  std::vector<uint8_t> want = Enlarge(ToRgb(s, {0, 0, 30, 16}), 30, 16, 2);
  EXPECT_EQ(AwaitPicture(window, want, 60, 32), "");
  std::vector<InputEvent> events;
  // Extra rounds give late confirmations from the server time to arrive.
  for (int i = 0; i < 5; ++i)
    Pump(&events);
  for (const InputEvent &e : events)
    EXPECT_NE(e.type, InputEvent::Resized) << "our own resize came back as the user's";

  ASSERT_TRUE(testsupport::Run("xdotool windowsize " + window + " 81 40"));
  // Nothing has been pumped since the command ran, so clearing here drops only events from before
  // the host's resize.
  events.clear();
  ASSERT_TRUE(
      AwaitEvent(events, [](const InputEvent &e) { return e.type == InputEvent::Resized; }));
  for (const InputEvent &e : events)
    if (e.type == InputEvent::Resized) {
      EXPECT_EQ(e.window, id);
      // 81 host pixels at scale 2 make 40 whole surface pixels, the odd one being dropped; 40 make
      // 20.
      EXPECT_EQ(e.width, 40);
      EXPECT_EQ(e.height, 20);
    }
}

// Where the host's windows appear on the 640 x 480 screen, which has no
// window manager: inside it, centred, and with the top-left corner (the
// caption and the menu bar) on it when the window is larger.
TEST_F(Xvfb, WindowsArePlacedInsideTheScreenAtEveryScale) {
  // Half the free space goes on each side, and a negative result becomes 0. 200 by 300 at scale 2
  // is 400 by 600 on the screen: x is (640 - 400) / 2 = 120, while y would be (480 - 600) / 2 =
  // -60 and is held at 0.
  struct Case {
    const char *name;
    int scale, width, height;
    int x, y;
  } cases[] = {
      {"centred", 1, 200, 100, 220, 190},
      {"centred at scale 2", 2, 150, 100, 170, 140},
      {"too tall at scale 2: its top stays on the screen", 2, 200, 300, 120, 0},
      {"larger both ways", 3, 400, 300, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.scale);
    display::Surface s = PatternSurface(c.width, c.height, 24);
    int id = backend->Open(&s, "Quilvo place test", false);
    backend->SetVisible(id, true);
    std::string window = FindWindow("Quilvo place test");
    ASSERT_FALSE(window.empty());
    std::string geometry = Output("xdotool getwindowgeometry --shell " + window);
    // If the output cannot be parsed these stay at -1, which no case expects.
    int x = -1, y = -1;
    sscanf(geometry.c_str(), "WINDOW=%*d X=%d Y=%d", &x, &y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    backend.reset();
  }
}

TEST_F(Xvfb, DialogsAreOfTheDialogKindAndTransientForTheirOwner) {
  if (!testsupport::HaveCommand("xprop"))
    GTEST_SKIP() << "xprop is not installed";
  Start(1);
  display::Surface main = PatternSurface(300, 200, 24), dialog = PatternSurface(100, 60, 24);
  int mainId = backend->Open(&main, "Quilvo owner", true);
  std::string mainWindow = FindWindow("Quilvo owner");
  int dialogId =
      backend->Open(&dialog, "Quilvo dialog", false, {display::WindowRole::Dialog, mainId});
  backend->SetVisible(dialogId, true);
  std::string dialogWindow = FindWindow("Quilvo dialog");
  ASSERT_FALSE(dialogWindow.empty());
  std::string type = Output("xprop -id " + dialogWindow + " _NET_WM_WINDOW_TYPE");
  EXPECT_NE(type.find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << type;
  std::string transient = Output("xprop -id " + dialogWindow + " WM_TRANSIENT_FOR");
  char hex[32];
  // xdotool prints window ids in decimal and xprop in hexadecimal: 2097158 must be looked for as
  // 0x200006.
  snprintf(hex, sizeof hex, "0x%lx", strtoul(mainWindow.c_str(), nullptr, 10));
  EXPECT_NE(transient.find(hex), std::string::npos) << transient;
  std::string mainType = Output("xprop -id " + mainWindow + " _NET_WM_WINDOW_TYPE");
  EXPECT_NE(mainType.find("_NET_WM_WINDOW_TYPE_NORMAL"), std::string::npos) << mainType;
  // Centred over its owner.
  int mx, my, dx, dy;
  sscanf(Output("xdotool getwindowgeometry --shell " + mainWindow).c_str(), "WINDOW=%*d X=%d Y=%d",
         &mx, &my);
  sscanf(Output("xdotool getwindowgeometry --shell " + dialogWindow).c_str(),
         "WINDOW=%*d X=%d Y=%d", &dx, &dy);
  // Half the difference in size: (300 - 100) / 2 = 100 across and (200 - 60) / 2 = 70 down.
  EXPECT_EQ(dx, mx + 100);
  EXPECT_EQ(dy, my + 70);
}

TEST_F(Xvfb, ASizableWindowHasItsLeastSizeAtItsScale) {
  if (!testsupport::HaveCommand("xprop"))
    GTEST_SKIP() << "xprop is not installed";
  Start(2);
  display::Surface s = PatternSurface(200, 150, 24);
  int id = backend->Open(&s, "Quilvo least size", true);
  backend->SetResizable(id, true);
  // Given in surface pixels; the host's hint must hold them times the scale, 320 by 240.
  backend->SetMinimumSize(id, 160, 120);
  std::string window = FindWindow("Quilvo least size");
  ASSERT_FALSE(window.empty());
  std::string hints;
  for (int attempt = 0; attempt < 50 && hints.find("minimum size: 320 by 240") == std::string::npos;
       ++attempt) {
    Pump();
    hints = Output("xprop -id " + window + " WM_NORMAL_HINTS");
  }
  EXPECT_NE(hints.find("minimum size: 320 by 240"), std::string::npos) << hints;
}

TEST_F(Xvfb, APopupListOpensBelowItsPointOrAboveWhenThereIsNoRoom) {
  Start(1);
  display::Surface main = PatternSurface(300, 400, 24), list = PatternSurface(80, 120, 24);
  int mainId = backend->Open(&main, "Quilvo popup owner", true);
  std::string mainWindow = FindWindow("Quilvo popup owner");
  int mx, my;
  sscanf(Output("xdotool getwindowgeometry --shell " + mainWindow).c_str(), "WINDOW=%*d X=%d Y=%d",
         &mx, &my);
  // The 400 high owner is centred, so my is 40. A list at 40 + 50 = 90 ends at 210 and fits. At 40
  // + 380 = 420 it would end at 540, past the screen's 480, so its bottom edge goes to 40 + 360 =
  // 400 and its top to 280.
  struct Case {
    const char *name;
    int below, above;
    int y; // on the screen
  } cases[] = {
      {"room below", 50, 30, my + 50},
      {"no room below: above", 380, 360, my + 360 - 120},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int id = backend->Open(&list, "Quilvo popup", false, {display::WindowRole::PopupList, mainId});
    backend->PlacePopup(id, 10, c.below, c.above);
    backend->SetVisible(id, true);
    std::string window = FindWindow("Quilvo popup");
    ASSERT_FALSE(window.empty());
    int x = -1, y = -1;
    sscanf(Output("xdotool getwindowgeometry --shell " + window).c_str(), "WINDOW=%*d X=%d Y=%d",
           &x, &y);
    EXPECT_EQ(x, mx + 10);
    EXPECT_EQ(y, c.y);
    // Closed before the next round, which opens a window with the same title and must not find
    // this one.
    backend->Close(id);
  }
}

TEST_F(Xvfb, TheHostsFocusArrivesAsActivationAndActivateTakesIt) {
  Start(1);
  display::Surface a = PatternSurface(60, 40, 24), b = PatternSurface(60, 40, 24);
  int idA = backend->Open(&a, "Quilvo focus a", true);
  int idB = backend->Open(&b, "Quilvo focus b", true);
  std::string windowA = FindWindow("Quilvo focus a"), windowB = FindWindow("Quilvo focus b");
  ASSERT_FALSE(windowA.empty());
  ASSERT_FALSE(windowB.empty());
  std::vector<InputEvent> events;
  testsupport::Run("xdotool windowfocus --sync " + windowA + " 2>/dev/null");
  EXPECT_TRUE(AwaitEvent(events, [&](const InputEvent &e) {
    return e.type == InputEvent::Activated && e.window == idA;
  }));
  // Drops what came with A's activation, so the events checked below belong to the move from A to
  // B.
  events.clear();
  testsupport::Run("xdotool windowfocus --sync " + windowB + " 2>/dev/null");
  EXPECT_TRUE(AwaitEvent(events, [&](const InputEvent &e) {
    return e.type == InputEvent::Activated && e.window == idB;
  }));
  bool lostA = false;
  for (const InputEvent &e : events)
    lostA = lostA || (e.type == InputEvent::Deactivated && e.window == idA);
  EXPECT_TRUE(lostA);
  // The window system activates A: the host's focus follows.
  backend->Activate(idA);
  std::string focused;
  // The focus change takes effect in the server later, so it is polled. Both ids come from xdotool
  // in the same form and can be compared as text.
  for (int attempt = 0; attempt < 50 && focused != windowA; ++attempt) {
    Pump();
    focused = Output("xdotool getwindowfocus 2>/dev/null");
  }
  EXPECT_EQ(focused, windowA);
}

} // namespace
