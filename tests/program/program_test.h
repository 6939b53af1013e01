// The fixture of the program's unit tests: the platform of PlatformTest,
// an entry table as the main window allocates it, entries made by hand,
// the program started up to its message loop, and answers for the modal
// dialogs the program opens.
#pragma once

#include "test_support.h"

#include "browser/browser.h"
#include "image/image.h"
#include "settings/settings.h"
#include "shell/shell.h"

#include "platform.h"
#include "win16.h"

#include <set>
#include <string>
#include <vector>

// Pixels by place.
using Ink = std::set<std::pair<int, int>>;

class ProgramTest : public PlatformTest {
protected:
  void TearDown() override {
    platform::SetIdleHook(nullptr);
    PlatformTest::TearDown();
  }

  // The entry table as the main window allocates it.
  void UseEntryTable() { ASSERT_TRUE(AllocateEntryTable()); }

  // Appends an entry as a scan would make it; the group follows the kind.
  FileEntry &AddEntry(const std::string &name, int16_t kind = Other, int32_t size = 0) {
    FileEntry &entry = *NewEntry();
    ++EntryCount;
    SetEntryName(&entry, name.c_str());
    entry.kind = kind;
    entry.group = kind == Parent ? 2 : kind == Directory ? 1 : 0;
    entry.size = size;
    return entry;
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < EntryCount; ++i)
      names.push_back(EntryTable[i].name);
    return names;
  }

  // Brings the program up as WinMain does, without running its loop; the
  // test then sends it messages.
  void StartMain(const std::string &commandTail = "", int width = 640, int height = 480) {
    platform::SetDefaultClientSize(width, height);
    StartProgram(0xFF, commandTail.c_str(), SW_SHOWNORMAL);
    ASSERT_NE(MainWindow, 0);
  }

  // Everything the queue holds, handled as the program's own loop does.
  void RunQueue() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      if (FilterRenameKey(&msg))
        continue;
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  void Press(int vk, int modifiers = 0, int times = 1) {
    for (int i = 0; i < times; ++i)
      testsupport::PressHostKey(vk, modifiers, [this] { RunQueue(); });
  }
  void Type(const std::string &text) {
    testsupport::TypeHostText(text, [this] { RunQueue(); });
  }

  // The pixels of one colour in a DC's rectangle, relative to a point.
  static Ink InkIn(HDC dc, const RECT &area, COLORREF ink, int originX, int originY) {
    Ink found;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if (GetPixel(dc, x, y) == ink)
          found.insert({x - originX, y - originY});
    return found;
  }

  // A text in the list font, black on white with its cell's top-left at
  // 0, 0, as far as it shows in width x height pixels.
  static Ink InkOfListText(const std::string &text, int width, int height) {
    HDC dc = CreateCompatibleDC(MainDC);
    HBITMAP bitmap = CreateCompatibleBitmap(MainDC, width, height);
    HGDIOBJ keptBitmap = SelectObject(dc, bitmap);
    HGDIOBJ keptFont = SelectObject(dc, ListFont);
    RECT all{0, 0, (int16_t)width, (int16_t)height};
    FillRect(dc, &all, GetStockObject(WHITE_BRUSH));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOut(dc, 0, 0, text.c_str(), (int)text.size());
    Ink ink = InkIn(dc, all, RGB(0, 0, 0), 0, 0);
    SelectObject(dc, keptFont);
    SelectObject(dc, keptBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return ink;
  }

  std::string Title() const {
    char text[PathSize] = "";
    GetWindowText(MainWindow, text, sizeof text);
    return text;
  }

  std::string CurrentDirectory() const {
    char directory[PathSize] = "";
    _getdcwd(0, directory, sizeof directory);
    return directory;
  }

  // While a modal dialog waits, posts the command `id` to it (the button of
  // that id). Also counts the dialogs answered.
  void AnswerDialogsWith(WORD id) {
    answered = 0;
    platform::SetIdleHook([this, id] {
      HWND active = GetActiveWindow();
      if (active && active != MainWindow) {
        ++answered;
        PostMessage(active, WM_COMMAND, id, 0);
        return platform::Idle::Continue;
      }
      return platform::Idle::Abandon; // nothing to answer: the test is stuck
    });
  }

  int answered = 0;
};
