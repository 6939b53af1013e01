// Windows Help: a help window that shows topic N of a help file. Our help
// files are text: "@title TEXT" names the file's window, "@topic N TITLE"
// starts topic N, and the lines up to the next topic are its text (blank
// lines end paragraphs, "#" at a line's start is a comment). A file is
// looked for in the Windows directory, beside the program, and among the
// files built into the program.
#include "help/help.h"
#include "host/host.h"
#include "kernel/kernel.h"
#include "user/user.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <unistd.h>

namespace help {

namespace {

constexpr int WindowWidth = 520, WindowHeight = 420, Margin = 10;

HWND HelpWindow = 0;
// Owns the topics that ShownTopic points into, so each new assignment to Shown leaves that pointer
// stale until ShowTopic or ResetHelp sets it again.
HelpFile Shown;
const Topic *ShownTopic = nullptr;
// Counted in body text lines, not pixels. PaintHelp multiplies it by the font height.
int ScrollLines = 0;
bool ClassRegistered = false;

// A file that cannot be opened gives the same empty string as an empty one.
std::string ReadHostFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return "";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A help file name, looked up without regard to case in a folder.
bool FindInFolder(const std::string &folder, const std::string &name, std::string *text) {
  // ProgramFolder gives an empty string when it fails, which would otherwise turn the match into a
  // path at the root.
  if (folder.empty())
    return false;
  DIR *dir = opendir(folder.c_str());
  if (!dir)
    return false;
  std::string match;
  while (dirent *e = readdir(dir))
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      // The name is copied here because the directory entry does not outlive closedir.
      match = folder + "/" + e->d_name;
      break;
    }
  closedir(dir);
  // An unreadable match counts as not found, so LoadHelpText goes on to its next folder.
  if (match.empty() || access(match.c_str(), R_OK) != 0)
    return false;
  *text = ReadHostFile(match);
  return true;
}

std::string ProgramFolder() {
  char path[PATH_MAX];
  // One byte is held back because readlink writes no terminating zero; the next lines add it at
  // path[n].
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return "";
  path[n] = 0;
  std::string s = path;
  return s.substr(0, s.rfind('/'));
}

bool LoadHelpText(const std::string &name, std::string *text) {
  // Only the last part of the name counts: "C:\DOCS\APP.HLP" and "C:APP.HLP" both give "APP.HLP".
  // Without a separator, npos + 1 wraps to 0 and the whole name stays.
  std::string base = name.substr(name.find_last_of("\\/:") + 1);
  const std::string folders[] = {kernel::KernelWindowsDirectory(), ProgramFolder(),
                                 ProgramFolder() + "/../share/quilvo"};
  for (const std::string &folder : folders)
    if (FindInFolder(folder, base, text))
      return true;
  size_t size = 0;
  if (const uint8_t *data = kernel::FindEmbeddedFile(base.c_str(), &size)) {
    text->assign(reinterpret_cast<const char *>(data), size);
    return true;
  }
  return false;
}

} // namespace

// Reads line by line, gathering text in paragraph until a blank line, a new topic or the end
// flushes it into the current topic. Text ahead of the first "@topic" has no topic to go to and is
// dropped.
HelpFile ParseHelpFile(const std::string &text) {
  HelpFile file;
  std::istringstream in(text);
  std::string line;
  Topic *topic = nullptr;
  std::string paragraph;
  auto flush = [&] {
    if (topic && !paragraph.empty())
      topic->paragraphs.push_back(paragraph);
    paragraph.clear();
  };
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    // Skipped before the blank-line test, so a comment inside a paragraph does not split it.
    if (line.rfind("#", 0) == 0)
      continue;
    if (line.rfind("@title ", 0) == 0) {
      file.title = line.substr(7);
    } else if (line.rfind("@topic ", 0) == 0) {
      // Must come before push_back, which may move the topics and leave the pointer used by flush
      // dangling.
      flush();
      file.topics.push_back({});
      topic = &file.topics.back();
      std::istringstream header(line.substr(7));
      // "@topic 12 Saving files" gives number 12 and title "Saving files". If no number can be
      // read, number becomes 0 and the title stays empty, as the stream has already failed.
      header >> topic->number;
      std::getline(header >> std::ws, topic->title);
    } else if (line.empty()) {
      flush();
    } else {
      // Source lines are joined with a space, since Wrap breaks them anew for the window's width.
      paragraph += paragraph.empty() ? line : " " + line;
    }
  }
  flush();
  return file;
}

namespace {

// Words of a paragraph into lines no wider than width.
std::vector<std::string> Wrap(HFONT font, const std::string &paragraph, int width) {
  std::vector<std::string> lines;
  std::istringstream words(paragraph);
  std::string word, line;
  while (words >> word) {
    std::string next = line.empty() ? word : line + " " + word;
    // A word wider than the whole line still gets a line of its own, uncut; the test for an empty
    // line also keeps blank lines from being pushed.
    if (!line.empty() && gdi::TextWidth(font, next.c_str(), (int)next.size()) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = next;
    }
  }
  if (!line.empty())
    lines.push_back(line);
  return lines;
}

void PaintHelp(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  gdi::FillRectColor(dc, client, GetSysColor(COLOR_WINDOW));
  HFONT font = gdi::StockFont(ANSI_VAR_FONT);
  SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  int lineHeight = gdi::FontHeight(font);
  // Scrolling moves the starting point above the client area: with a 16 pixel font and 3 lines
  // scrolled, y starts at 10 - 48 = -38.
  int y = Margin - ScrollLines * lineHeight;
  if (ShownTopic) {
    SelectObject(dc, gdi::SystemFont());
    TextOut(dc, Margin, y, ShownTopic->title.c_str(), (int)ShownTopic->title.size());
    y += gdi::FontHeight(gdi::SystemFont()) + lineHeight / 2;
    SelectObject(dc, font);
    for (const std::string &p : ShownTopic->paragraphs) {
      for (const std::string &line : Wrap(font, p, client.right - 2 * Margin)) {
        TextOut(dc, Margin, y, line.c_str(), (int)line.size());
        y += lineHeight;
      }
      y += lineHeight / 2;
    }
  }
  EndPaint(window, &ps);
}

LRESULT CALLBACK HelpWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_PAINT:
    PaintHelp(window);
    return 0;
  case WM_KEYDOWN:
    if (wParam == VK_ESCAPE) {
      DestroyWindow(window);
    } else if (wParam == VK_DOWN || wParam == VK_NEXT) {
      ScrollLines += wParam == VK_DOWN ? 1 : 10;
      InvalidateRect(window, nullptr, TRUE);
    } else if (wParam == VK_UP || wParam == VK_PRIOR) {
      ScrollLines = std::max(0, ScrollLines - (wParam == VK_UP ? 1 : 10));
      InvalidateRect(window, nullptr, TRUE);
    }
    return 0;
  case WM_DESTROY:
    // With the handle cleared, the next ShowTopic creates a new window instead of reusing this
    // one.
    HelpWindow = 0;
    ShownTopic = nullptr;
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Shows the topic in the one help window, creating it or retitling the one still open. A null
// topic, from a file without topics, leaves the text area blank.
void ShowTopic(const Topic *topic) {
  if (!ClassRegistered) {
    user::RegisterBuiltinClass("QuilvoHelp", HelpWndProc, 0);
    ClassRegistered = true;
  }
  ShownTopic = topic;
  ScrollLines = 0;
  std::string title = Shown.title.empty() ? "Help" : Shown.title;
  if (topic && !topic->title.empty())
    title += " - " + topic->title;
  if (!IsWindow(HelpWindow))
    HelpWindow = CreateWindow("QuilvoHelp", title.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, WindowWidth,
                              WindowHeight, 0, 0, 0, nullptr);
  else
    SetWindowText(HelpWindow, title.c_str());
  InvalidateRect(HelpWindow, nullptr, TRUE);
  ShowWindow(HelpWindow, SW_SHOW);
  platform::ReportEvent("help \"" + title + "\"");
}

} // namespace

// Clearing ClassRegistered makes the next ShowTopic register the window class again.
void ResetHelp() {
  HelpWindow = 0;
  ShownTopic = nullptr;
  Shown = {};
  ClassRegistered = false;
}

} // namespace help

BOOL WinHelp(HWND owner, LPCSTR file, UINT command, DWORD data) {
  if (command == HELP_QUIT) {
    if (IsWindow(help::HelpWindow))
      DestroyWindow(help::HelpWindow);
    return TRUE;
  }
  std::string name = file ? file : "";
  std::string text;
  if (name.empty() || !help::LoadHelpText(name, &text)) {
    std::string message = "Cannot find the " + name + " file. The help is not available.";
    MessageBox(owner, message.c_str(), "Help", MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  // Replaced only after the text was loaded, so a failed request leaves an open help window with
  // its old topic.
  help::Shown = help::ParseHelpFile(text);
  const help::Topic *topic = help::Shown.topics.empty() ? nullptr : &help::Shown.topics[0];
  // An unknown number keeps the first topic; when a number occurs twice, the later topic wins
  // because the loop runs on.
  if (command == HELP_CONTEXT)
    for (const help::Topic &t : help::Shown.topics)
      if (t.number == (int)data)
        topic = &t;
  help::ShowTopic(topic);
  return TRUE;
}
