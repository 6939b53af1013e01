// Files dropped from a file manager: WM_DROPFILES to the window that
// accepts them (or its nearest ancestor that does), and the paths read back
// whole with DragQueryFile, or not at all.
#include "test_support.h"

#include "platform.h"
#include "user/user.h"
#include "win16.h"

#include <string>
#include <vector>

namespace {

// Shared by the window procedure, which cannot reach the fixture, and the tests. Being global it
// outlives each test, so SetUp clears it.
std::vector<std::pair<HWND, HDROP>> Drops;

// Records the drop without calling DragFinish, so the handle stays readable after dispatch and the
// test decides when to release it.
LRESULT CALLBACK Catcher(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DROPFILES)
    Drops.push_back({window, wParam});
  return DefWindowProc(window, message, wParam, lParam);
}

class DropTest : public PlatformTest {
protected:
  void SetUp() override {
    PlatformTest::SetUp();
    Drops.clear();
    user::RegisterBuiltinClass("Catcher", Catcher, 0);
    top = CreateWindow("Catcher", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, 0, 0, 0, 0);
    // Starts at the parent's client origin with the parent's full size, so the drop point lies
    // over the child, not bare parent.
    child = CreateWindow("Catcher", "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 300, top, 0, 0, 0);
    ShowWindow(top, SW_SHOW);
  }

  // Feeds one drop event in at top's backend window, then empties the message queue, so Catcher
  // has run before the caller looks at Drops.
  void Drop(const std::vector<std::string> &files) {
    display::InputEvent e;
    e.type = display::InputEvent::Dropped;
    e.window = user::GetWindow(top)->backendId;
    e.x = 10;
    e.y = 30;
    e.files = files;
    user::HandleInputEvent(e);
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
      DispatchMessage(&msg);
  }

  HWND top = 0, child = 0;
};

TEST_F(DropTest, TheAcceptingWindowReadsEachPathWhole) {
  Drop({"/tmp/a.gif"});
  EXPECT_TRUE(Drops.empty()) << "no window accepts files yet";
  DragAcceptFiles(top, TRUE);
  // 5 + 300 + 4 = 309 characters: fits the 512-byte buffer below but not the 64-byte one.
  std::string longPath = "/tmp/" + std::string(300, 'n') + ".jpg";
  Drop({"/tmp/pics/one.jpg", longPath});
  ASSERT_EQ(Drops.size(), 1u);
  EXPECT_EQ(Drops[0].first, top) << "the pointer was over its child, which does not accept";
  HDROP drop = Drops[0].second;
  EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 2u);
  char buffer[512];
  EXPECT_EQ(DragQueryFile(drop, 0, buffer, sizeof buffer), 17u);
  EXPECT_STREQ(buffer, "/tmp/pics/one.jpg");
  EXPECT_EQ(DragQueryFile(drop, 1, buffer, sizeof buffer), longPath.size());
  // Starts non-empty, so the empty string expected below proves that the refused call cleared the
  // buffer.
  char small[64] = "x";
  EXPECT_EQ(DragQueryFile(drop, 1, small, sizeof small), 0u) << "a path is never cut";
  EXPECT_STREQ(small, "");
  EXPECT_EQ(DragQueryFile(drop, 2, buffer, sizeof buffer), 0u);
  DragFinish(drop);
  EXPECT_EQ(DragQueryFile(drop, 0xFFFF, nullptr, 0), 0u) << "a finished drop is gone";
  DragAcceptFiles(top, FALSE);
  Drop({"/tmp/a.gif"});
  // Still the one entry from the earlier drop, as Drops is not cleared within a test.
  EXPECT_EQ(Drops.size(), 1u);
}

} // namespace
