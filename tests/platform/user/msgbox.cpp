// Message boxes: sized to their widest line, a line too long for a box of
// reasonable width broken between words, and the owner active again with
// its focus when the box ends.
#include "recorder.h"

#include <string>

namespace {

using namespace recorder;

class MessageBoxes : public PlatformTest {
protected:
  void TearDown() override {
    platform::SetIdleHook(nullptr);
    PlatformTest::TearDown();
  }
  // Shows the box and, while it is up, measures it: the box's width and
  // the height of its text; then presses Return.
  int Show(HWND owner, const char *text, int *width, int *textHeight) {
    platform::SetIdleHook([&] {
      if (user::Window *box = user::GetWindow(GetActiveWindow()); box && box->dialog) {
        *width = box->surface.width;
        for (HWND c : box->children)
          if (user::Window *w = user::GetWindow(c); w && w->windowClass->name == "STATIC")
            *textHeight = w->rect.Height();
      }
      HostKey(VK_RETURN);
      return platform::Idle::Continue;
    });
    return MessageBox(owner, text, "Note", MB_OK);
  }
};

TEST_F(MessageBoxes, TheBoxFitsItsWidestLineAndBreaksALongOne) {
  HFONT font = gdi::SystemFont();
  int line = gdi::FontHeight(font);
  std::string longText;
  for (int i = 0; i < 40; ++i)
    longText += "word ";
  struct Case {
    const char *name;
    std::string text;
    const char *widest;
    int lines;
  } cases[] = {
      {"one line", "Really delete this file?", "Really delete this file?", 1},
      {"lines of their own", "a.gif\nFile not found.\nPlease verify the name.",
       "Please verify the name.", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int width = 0, height = 0;
    EXPECT_EQ(Show(0, c.text.c_str(), &width, &height), IDOK);
    int widest = gdi::TextWidth(font, c.widest, -1);
    EXPECT_GE(width, widest + 2 * 16);
    EXPECT_LE(width, widest + 2 * 16 + 8) << "wider than its widest line";
    EXPECT_EQ(height, c.lines * line);
  }
  int width = 0, height = 0;
  Show(0, longText.c_str(), &width, &height);
  EXPECT_LT(width, gdi::TextWidth(font, longText.c_str(), -1));
  EXPECT_LE(width, 480 + 2 * 16 + 8);
  EXPECT_GE(height, 2 * line) << "the long line was not broken";
}

TEST_F(MessageBoxes, TheOwnerIsActiveWithItsFocusWhenTheBoxEnds) {
  auto [owner, control] = ShowFocusedOwner();
  int width = 0, height = 0;
  EXPECT_EQ(Show(owner, "Done.", &width, &height), IDOK);
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(GetFocus(), control);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

} // namespace
