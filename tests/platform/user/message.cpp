// The queue (message.cpp): what comes first, sent and posted messages,
// paints, timers, the quit message, the characters of keys, and the wait
// that moves the virtual clock, by the messages a recording window
// procedure sees.
#include "recorder.h"

#include <gtest/gtest-spi.h>

#include <string>
#include <vector>

namespace {

using namespace recorder;

class Queue : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Log.clear();
    RegisterRecorder("Recorder");
  }
  void TearDown() override {
    platform::SetIdleHook(nullptr);
    PlatformTest::TearDown();
  }
  HWND MakeShown(int width = 100, int height = 100) {
    HWND w = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, width, height, 0, 0, 0, 0);
    ShowWindow(w, SW_SHOW);
    Drain();
    Log.clear();
    return w;
  }
};

std::vector<HWND> PaintedInOrder() {
  std::vector<HWND> painted;
  for (const Seen &s : Log)
    if (s.message == WM_PAINT)
      painted.push_back(s.window);
  return painted;
}

// SendMessage calls the procedure at once and returns its result;
// PostMessage queues, and the loop delivers in the order posted.
TEST_F(Queue, SentMessagesArriveAtOncePostedOnesThroughTheLoop) {
  HWND w = MakeShown();
  EXPECT_EQ(SendMessage(w, WM_GETTEXTLENGTH, 0, 0), 0);
  EXPECT_TRUE(PostMessage(w, WM_USER + 1, 1, 2));
  EXPECT_TRUE(PostMessage(w, WM_USER + 2, 3, 4));
  EXPECT_SEQUENCE(Sequence({{w, WM_GETTEXTLENGTH, sent}}));
  Log.clear();
  Drain();
  EXPECT_SEQUENCE(Sequence({{w, WM_USER + 1, posted | wparam | lparam, 1, 2},
                            {w, WM_USER + 2, posted | wparam | lparam, 3, 4}}));
}

// The check of a sequence itself: an optional row may be missing; a row
// missing, a message that came otherwise and one more than expected fail,
// and a failure shows both sequences in hex.
TEST_F(Queue, ASequenceCheckFailsOnEveryDifferenceAndShowsBoth) {
  HWND w = MakeShown();
  PostMessage(w, WM_USER + 1, 0x1234, 0);
  PostMessage(w, WM_USER + 2, 0, 0);
  Drain();
  EXPECT_SEQUENCE(Sequence({{w, WM_USER + 1, posted | wparam, 0x1234},
                            {w, WM_USER + 3, posted | optional},
                            {w, WM_USER + 2, posted}}));
  const std::string window = "{window " + Hex(w);
  EXPECT_NONFATAL_FAILURE(
      EXPECT_SEQUENCE(
          Sequence({{w, WM_USER + 1, posted}, {w, WM_USER + 3, posted}, {w, WM_USER + 2, posted}})),
      "row 2 " + window + ", message 0x0403, posted, wParam any, lParam any} is not message 2 " +
          window + ", message 0x0402, posted");
  EXPECT_NONFATAL_FAILURE(
      EXPECT_SEQUENCE(Sequence({{w, WM_USER + 1, sent}, {w, WM_USER + 2, posted}})),
      "row 1 " + window + ", message 0x0401, sent");
  EXPECT_NONFATAL_FAILURE(EXPECT_SEQUENCE(Sequence({{w, WM_USER + 1, posted | wparam, 0x1235}})),
                          "wParam 0x1234");
  Log.clear();
  PostMessage(w, WM_USER + 2, 0, 0);
  PostMessage(w, WM_USER + 2, 0, 0);
  Drain();
  EXPECT_NONFATAL_FAILURE(EXPECT_SEQUENCE(Sequence({{w, WM_USER + 2, posted}})),
                          "message 2 " + window +
                              ", message 0x0402, posted, wParam 0x0000, lParam 0x0000} was not "
                              "expected\nexpected:\n  " +
                              window +
                              ", message 0x0402, posted, wParam any, lParam any}\nseen:\n");
}

TEST_F(Queue, PostedMessagesComeBeforePaintAndPaintBeforeTimers) {
  HWND w = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, 0);
  ShowWindow(w, SW_SHOW);
  SetTimer(w, 7, 1, nullptr);
  platform::AdvanceClock(5);
  PostMessage(w, WM_USER + 1, 0, 0);
  Log.clear();
  Drain();
  // One timer message however long the timer was due: ticks never queue up.
  EXPECT_SEQUENCE(Sequence({{w, WM_USER + 1, posted},
                            {w, WM_PAINT, posted},
                            {w, WM_TIMER, posted | wparam | lparam, 7, 0}}));
}

// A paint whose update area asks to be erased: the default handling of
// WM_PAINT (BeginPaint) sends WM_ERASEBKGND.
TEST_F(Queue, BeginPaintErasesOnlyWhatAskedToBeErased) {
  HWND w = MakeShown();
  InvalidateRect(w, nullptr, TRUE);
  Drain();
  EXPECT_SEQUENCE(Sequence({{w, WM_PAINT, posted}, {w, WM_ERASEBKGND, sent | defwinproc}}));
  Log.clear();
  InvalidateRect(w, nullptr, FALSE);
  Drain();
  EXPECT_SEQUENCE(Sequence({{w, WM_PAINT, posted}}));
  EXPECT_TRUE(Only({WM_ERASEBKGND}).empty());
}

TEST_F(Queue, ChildrenPaintBeforeTheirParent) {
  HWND parent = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, 0, 0, 0, 0);
  HWND child = CreateWindow("Recorder", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent, 0, 0, 0);
  ShowWindow(parent, SW_SHOW);
  Log.clear();
  Drain();
  EXPECT_SEQUENCE(Sequence({{child, WM_PAINT, posted}, {parent, WM_PAINT, posted}}));
}

// Which windows get WM_PAINT, and in what order, whatever the order of the
// calls that gave them an update area: top-level windows by their handles,
// a window under a hidden one not at all, an area emptied again not at
// all, and an area given again after a paint once more.
TEST_F(Queue, PaintGoesToTheWindowsWithAnUpdateAreaTopLevelsInHandleOrder) {
  auto topLevel = [] {
    HWND w = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, 0);
    ShowWindow(w, SW_SHOW);
    return w;
  };
  HWND first = topLevel(), second = topLevel();
  ASSERT_LT(first, second);
  HWND hidden = CreateWindow("Recorder", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, 0);
  HWND underHidden =
      CreateWindow("Recorder", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, hidden, 0, 0, 0);
  HWND gone = topLevel();
  Drain();

  Log.clear();
  InvalidateRect(underHidden, nullptr, FALSE);
  InvalidateRect(second, nullptr, FALSE);
  InvalidateRect(gone, nullptr, FALSE);
  InvalidateRect(first, nullptr, FALSE);
  DestroyWindow(gone);
  Drain();
  EXPECT_EQ(PaintedInOrder(), (std::vector<HWND>{first, second}));

  Log.clear();
  InvalidateRect(second, nullptr, FALSE);
  ValidateRect(second, nullptr);
  Drain();
  EXPECT_TRUE(PaintedInOrder().empty()) << "an area emptied before the loop came to it";

  Log.clear();
  InvalidateRect(first, nullptr, FALSE);
  Drain();
  InvalidateRect(first, nullptr, FALSE);
  InvalidateRect(first, nullptr, FALSE);
  Drain();
  EXPECT_EQ(PaintedInOrder(), (std::vector<HWND>{first, first})) << "once for each time it was due";

  Log.clear();
  ShowWindow(hidden, SW_SHOW);
  Drain();
  std::vector<HWND> painted = PaintedInOrder();
  ASSERT_FALSE(painted.empty());
  EXPECT_EQ(painted.front(), underHidden) << "its area kept while its parent was hidden";
}

TEST_F(Queue, ValidatingPartOfTheUpdateAreaKeepsItsPaint) {
  HWND w = MakeShown();
  RECT area{10, 10, 40, 40};
  struct Case {
    const char *name;
    RECT validated;
    bool painted;
  } cases[] = {
      {"a part of it", {10, 10, 20, 40}, true},
      {"beside it", {50, 50, 60, 60}, true},
      {"exactly it", {10, 10, 40, 40}, false},
      {"more than it", {0, 0, 100, 100}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    InvalidateRect(w, &area, FALSE);
    ValidateRect(w, &c.validated);
    Log.clear();
    Drain();
    EXPECT_EQ(PaintedInOrder().size(), c.painted ? 1u : 0u);
  }
  InvalidateRect(w, &area, FALSE);
  ValidateRect(w, nullptr); // the whole window
  Log.clear();
  Drain();
  EXPECT_TRUE(PaintedInOrder().empty());
}

std::vector<std::pair<UINT, DWORD>> TimerCalls; // the id and the time of each call

void CALLBACK CountTicks(HWND, UINT, UINT id, DWORD time) {
  TimerCalls.push_back({id, time});
}

// A timer falls due once per interval after the last tick, whatever time
// went by; one with a procedure calls it instead of the window's; a killed
// one is gone.
TEST_F(Queue, ATimerTicksOncePerIntervalUntilItIsKilled) {
  HWND w = MakeShown();
  TimerCalls.clear();
  SetTimer(w, 1, 10, nullptr);
  SetTimer(w, 2, 10, CountTicks);
  platform::AdvanceClock(35);
  Drain();
  EXPECT_SEQUENCE(Sequence({{w, WM_TIMER, posted | wparam | lparam, 1, 0}}));
  ASSERT_EQ(TimerCalls.size(), 1u);
  EXPECT_EQ(TimerCalls[0], std::make_pair((UINT)2, (DWORD)35));
  Log.clear();
  platform::AdvanceClock(9);
  Drain();
  EXPECT_TRUE(Only({WM_TIMER}).empty()) << "due 10 ms after the last tick, not before";
  platform::AdvanceClock(1);
  Drain();
  EXPECT_EQ(Only({WM_TIMER}).size(), 1u);
  EXPECT_TRUE(KillTimer(w, 1));
  EXPECT_FALSE(KillTimer(w, 1));
  Log.clear();
  platform::AdvanceClock(100);
  Drain();
  EXPECT_TRUE(Only({WM_TIMER}).empty());
  EXPECT_EQ(TimerCalls.size(), 3u);
}

// With nothing to deliver, the loop on the virtual clock moves the clock
// to the next timer that falls due, and ends the run when none is left.
TEST_F(Queue, AWaitMovesTheVirtualClockToTheNextTimer) {
  HWND w = MakeShown();
  SetTimer(w, 1, 25, nullptr);
  SetTimer(w, 2, 40, nullptr);
  uint32_t start = platform::Now();
  EXPECT_TRUE(platform::AdvanceToNextTimer());
  EXPECT_EQ(platform::Now() - start, 25u);
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, (UINT)WM_TIMER);
  EXPECT_EQ(msg.wParam, 1);
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0)); // waits: the clock moves to the second timer
  EXPECT_EQ(msg.wParam, 2);
  EXPECT_EQ(platform::Now() - start, 40u);
  KillTimer(w, 1);
  KillTimer(w, 2);
  EXPECT_FALSE(platform::AdvanceToNextTimer());
  EXPECT_THROW(GetMessage(&msg, 0, 0, 0), platform::RunAbandoned) << "nothing can ever come";
}

// The quit message comes once the posted messages are delivered, and it
// ends the loop with its code.
TEST_F(Queue, QuitComesAfterThePostedMessages) {
  HWND w = MakeShown();
  PostQuitMessage(3);
  PostMessage(w, WM_USER, 0, 0);
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, (UINT)WM_USER);
  EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.message, (UINT)WM_QUIT);
  EXPECT_EQ(msg.wParam, 3);
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << "it comes once";
}

// The character of a key comes right after its key, before what was
// already waiting; keys that type nothing make none.
TEST_F(Queue, TranslateMessagePutsAKeysCharacterFirst) {
  HWND w = MakeShown();
  PostMessage(w, WM_KEYDOWN, 'A', 1);
  PostMessage(w, WM_USER, 0, 0);
  PostMessage(w, WM_KEYDOWN, VK_F2, 1);
  Drain();
  EXPECT_SEQUENCE(Sequence({{w, WM_KEYDOWN, posted | wparam, 'A'},
                            {w, WM_CHAR, posted | wparam | lparam, 'a', 1},
                            {w, WM_USER, posted},
                            {w, WM_KEYDOWN, posted | wparam, VK_F2}}));
}

} // namespace
