// GetOpenFileName (open.cpp), played through the dialog's own loop: what
// its lists show, what OK makes of what was typed, what the caller gets,
// and the folders it leaves current.
#include "commdlg/commdlg.h"
#include "recorder.h"
#include "user/listbox.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace recorder;

using namespace commdlg;

const char PictureFilter[] = "Pictures\0*.gif;*.jpg\0All files\0*.*\0";

std::vector<std::string> Items(HWND dialog, int id) {
  HWND list = GetDlgItem(dialog, id);
  std::vector<std::string> items;
  for (int i = 0; i < user::ListCount(list); ++i)
    items.push_back(user::ListText(list, i));
  return items;
}

std::string TextOf(HWND dialog, int id) {
  char text[300] = "";
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

std::string CurrentDirectory() {
  char buffer[_MAX_PATH];
  return _getdcwd(0, buffer, sizeof buffer) ? buffer : "";
}

// What the dialog showed when a step looked.
struct Shown {
  std::vector<std::string> files, directories;
  std::string path, name;
};

class OpenDialog : public PlatformTest {
protected:
  using Step = std::function<void(HWND dialog)>;

  void SetUp() override {
    PlatformTest::SetUp();
    MakeDir("pics");
    MakeDir("pics/sub");
    for (const char *name : {"pics/Cat.GIF", "pics/dog.jpg", "pics/notes.txt", "pics/sub/x.gif"})
      Write(name, "x");
    ASSERT_EQ(_chdir("c:\\pics"), 0);
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = PictureFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    platform::SetEventSink([this](const std::string &e) { events.push_back(e); });
  }
  void TearDown() override {
    platform::SetIdleHook(nullptr);
    platform::SetEventSink(nullptr);
    PlatformTest::TearDown();
  }

  // Runs the dialog, taking one step each time its loop (or that of a box
  // it shows) waits; -1 when the steps ran out with the dialog still up.
  int Run(const std::vector<Step> &steps) {
    size_t next = 0;
    platform::SetIdleHook([&] {
      if (next == steps.size())
        return platform::Idle::Abandon;
      steps[next++](GetActiveWindow());
      return platform::Idle::Continue;
    });
    try {
      return GetOpenFileName(&ofn);
    } catch (const platform::RunAbandoned &) {
      return -1;
    }
  }

  static Step Type(const std::string &text) {
    return [text](HWND dialog) { SetDlgItemText(dialog, FileNameBox, text.c_str()); };
  }
  static Step Press(int id) {
    return [id](HWND dialog) { PostMessage(dialog, WM_COMMAND, (WPARAM)id, 0); };
  }
  // A message box over the dialog is answered; the dialog is left alone.
  static Step AnswerAnyBox() {
    return [](HWND active) {
      if (!GetDlgItem(active, FileNameBox))
        HostKey(VK_RETURN);
    };
  }
  Step Look(Shown *shown) {
    return [shown](HWND dialog) {
      *shown = {Items(dialog, FileList), Items(dialog, DirectoryList), TextOf(dialog, PathLabel),
                TextOf(dialog, FileNameBox)};
    };
  }
  std::vector<std::string> MessageBoxes() const {
    std::vector<std::string> boxes;
    for (const std::string &e : events)
      if (e.rfind("messagebox", 0) == 0)
        boxes.push_back(e);
    return boxes;
  }

  OPENFILENAME ofn{};
  char file[300] = "";
  char title[64] = "";
  std::vector<std::string> events;
};

// The files of the chosen type in a list, the path from the root down with
// the folders below it in the other, and the pattern in the name box; the
// type box changes the pattern.
TEST_F(OpenDialog, TheListsShowTheFilesOfTheTypeAndTheFoldersOfThePath) {
  Shown first, all;
  EXPECT_EQ(Run({Look(&first),
                 [](HWND dialog) {
                   HWND types = GetDlgItem(dialog, TypeBox);
                   SetFocus(types);
                   SendMessage(types, WM_KEYDOWN, VK_DOWN, 0);
                 },
                 Look(&all), Press(IDCANCEL)}),
            FALSE);
  EXPECT_EQ(first.files, (std::vector<std::string>{"Cat.GIF", "dog.jpg"}));
  EXPECT_EQ(first.directories, (std::vector<std::string>{"c:\\", "  pics", "    sub"}));
  EXPECT_EQ(first.path, "c:\\pics");
  EXPECT_EQ(first.name, "*.gif;*.jpg");
  EXPECT_EQ(all.files, (std::vector<std::string>{"Cat.GIF", "dog.jpg", "notes.txt"}));
  EXPECT_EQ(all.name, "*.*");
}

TEST_F(OpenDialog, OkOnANameGivesItsWholePathAndItsFolderStaysCurrent) {
  EXPECT_EQ(Run({Type("sub"), Press(IDOK), Type("x.gif"), Press(IDOK)}), TRUE);
  EXPECT_STREQ(file, "c:\\pics\\sub\\x.gif");
  EXPECT_STREQ(title, "x.gif");
  EXPECT_EQ(ofn.nFileOffset, 12u);
  EXPECT_EQ(ofn.nFileExtension, 14u);
  EXPECT_EQ(CurrentDirectory(), "c:\\pics\\sub");
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(OpenDialog, ADoubleClickOnAFileOpensIt) {
  EXPECT_EQ(Run({[](HWND dialog) {
              SendMessage(GetDlgItem(dialog, FileList), WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
            }}),
            TRUE);
  EXPECT_STREQ(file, "c:\\pics\\Cat.GIF");
}

// OK lists a pattern, enters a folder, and refuses a name that names no
// file, a folder that is not there and a path too long to be one, with a
// box that says why; the dialog stays up for another try.
TEST_F(OpenDialog, WhatOkDoesWithWhatWasTyped) {
  std::string tooLong(5000, 'a');
  struct Case {
    const char *name;
    std::string typed;
    std::string box; // "" for none
    std::vector<std::string> files;
    std::string path;
  } cases[] = {
      {"a pattern", "*.txt", "", {"notes.txt"}, "c:\\pics"},
      {"a folder", "sub", "", {"x.gif"}, "c:\\pics\\sub"},
      {"a missing file",
       "missing.gif",
       "messagebox \"Open\": missing.gif\nFile not found.\nPlease verify the correct filename was "
       "given.",
       {"Cat.GIF", "dog.jpg"},
       "c:\\pics"},
      {"a missing folder",
       "nowhere\\x.gif",
       "messagebox \"Open\": c:\\pics\\nowhere\nPath not found.\nPlease verify the correct path "
       "was given.",
       {"Cat.GIF", "dog.jpg"},
       "c:\\pics"},
      {"a path too long",
       tooLong,
       "messagebox \"Open\": The path is too long.",
       {"Cat.GIF", "dog.jpg"},
       "c:\\pics"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    ASSERT_EQ(_chdir("c:\\pics"), 0);
    Shown shown;
    EXPECT_EQ(Run({Type(c.typed), Press(IDOK), AnswerAnyBox(), Look(&shown), Press(IDCANCEL)}),
              FALSE);
    EXPECT_EQ(MessageBoxes(),
              c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
    EXPECT_EQ(shown.files, c.files);
    EXPECT_EQ(shown.path, c.path);
    EXPECT_EQ(CurrentDirectory(), "c:\\pics") << "Cancel puts the folder back";
  }
}

// A caller's buffer too small for the path: the dialog says so and gives
// nothing, rather than a cut path that would name another file.
TEST_F(OpenDialog, ABufferTooSmallForThePathGetsNothing) {
  ofn.nMaxFile = 10;
  memset(file, '#', sizeof file - 1);
  EXPECT_EQ(Run({Type("dog.jpg"), Press(IDOK), AnswerAnyBox(), Press(IDCANCEL)}), FALSE);
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{"messagebox \"Open\": The path is too long."});
  EXPECT_EQ(std::string(file, 10), std::string(10, '#'));
}

// With OFN_NOCHANGEDIR the folders are put back even after OK.
TEST_F(OpenDialog, NoChangeDirPutsTheFolderBackAfterOk) {
  ofn.Flags |= OFN_NOCHANGEDIR;
  EXPECT_EQ(Run({Type("sub\\x.gif"), Press(IDOK)}), TRUE);
  EXPECT_STREQ(file, "c:\\pics\\sub\\x.gif");
  EXPECT_EQ(CurrentDirectory(), "c:\\pics");
}

} // namespace
