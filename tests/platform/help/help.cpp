// Windows Help (help.cpp): how a help file's text is read into topics, and
// which topic WinHelp shows, in which window, for each command.
#include "help/help.h"
#include "recorder.h"

#include <string>
#include <vector>

namespace {

using namespace recorder;

TEST(HelpFile, TitleTopicsAndParagraphs) {
  struct Case {
    const char *name;
    std::string text;
    std::string title;
    std::vector<help::Topic> topics;
  } cases[] = {
      {"a title and two topics",
       "@title Quilvo Help\n@topic 1 Contents\nFirst line\nof a paragraph.\n\nAnother.\n"
       "@topic 7 Keys\nArrows move.\n",
       "Quilvo Help",
       {{1, "Contents", {"First line of a paragraph.", "Another."}},
        {7, "Keys", {"Arrows move."}}}},
      {"comments, CR LF lines and text before the first topic",
       "before\r\n# a comment\r\n@topic 2 Two\r\n# another\r\nText\r\n\r\n\r\nMore\r\n",
       "",
       {{2, "Two", {"Text", "More"}}}},
      {"no topics", "@title Empty\n", "Empty", {}},
      {"a topic line without a number or title", "@topic \nText\n", "", {{0, "", {"Text"}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    help::HelpFile file = help::ParseHelpFile(c.text);
    EXPECT_EQ(file.title, c.title);
    ASSERT_EQ(file.topics.size(), c.topics.size());
    for (size_t i = 0; i < c.topics.size(); ++i) {
      EXPECT_EQ(file.topics[i].number, c.topics[i].number);
      EXPECT_EQ(file.topics[i].title, c.topics[i].title);
      EXPECT_EQ(file.topics[i].paragraphs, c.topics[i].paragraphs);
    }
  }
}

class WinHelpTest : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    testsupport::WriteFile(windir + "/TEST.HLP",
                           "@title Test Help\n@topic 1 Contents\nHello.\n@topic 5 Keys\nKeys.\n");
    platform::SetEventSink([this](const std::string &e) { events.push_back(e); });
  }
  void TearDown() override {
    platform::SetIdleHook(nullptr);
    platform::SetEventSink(nullptr);
    PlatformTest::TearDown();
  }
  // The help window, if one is up.
  HWND HelpWindow() {
    for (HWND top : platform::TopLevelWindows())
      if (platform::WindowClass(top) == "QuilvoHelp" && IsWindowVisible(top))
        return top;
    return 0;
  }
  std::vector<std::string> events;
};

// The topic of the context asked for, else the first; one window, its
// title naming the file's title and the topic's; HELP_QUIT closes it. The
// file is looked for without regard to case.
TEST_F(WinHelpTest, WinHelpShowsTheTopicOfTheContextInOneWindow) {
  struct Case {
    const char *name;
    UINT command;
    DWORD data;
    const char *title;
  } cases[] = {
      {"the context of topic 5", HELP_CONTEXT, 5, "Test Help - Keys"},
      {"a context no topic has", HELP_CONTEXT, 9, "Test Help - Contents"},
      {"the index", HELP_INDEX, 0, "Test Help - Contents"},
  };
  HWND window = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    EXPECT_TRUE(WinHelp(0, "c:\\somewhere\\test.hlp", c.command, c.data));
    HWND shown = HelpWindow();
    ASSERT_NE(shown, 0);
    EXPECT_TRUE(!window || shown == window) << "the same window shows the next topic";
    window = shown;
    EXPECT_EQ(platform::WindowText(shown), c.title);
    EXPECT_EQ(events, std::vector<std::string>{std::string("help \"") + c.title + "\""});
  }
  EXPECT_TRUE(WinHelp(0, "TEST.HLP", HELP_QUIT, 0));
  EXPECT_FALSE(IsWindow(window));
}

// A file that is nowhere is said so in a box, and nothing else shows.
TEST_F(WinHelpTest, AMissingFileIsSaidSo) {
  platform::SetIdleHook([] {
    HostKey(VK_RETURN);
    return platform::Idle::Continue;
  });
  EXPECT_FALSE(WinHelp(0, "NOWHERE.HLP", HELP_CONTEXT, 1));
  EXPECT_EQ(events, std::vector<std::string>{"messagebox \"Help\": Cannot find the NOWHERE.HLP "
                                             "file. The help is not available."});
  EXPECT_EQ(HelpWindow(), 0);
}

} // namespace
