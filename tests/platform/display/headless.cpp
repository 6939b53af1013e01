/*
 * One test drives the headless display backend through two open windows, checking that titles
 * follow the ids Open returns and that waiting yields no input.
 */
#include "display_test.h"

namespace {

TEST(HeadlessBackend, HoldsTitlesByIdAndReportsNoInput) {
  auto backend = display::MakeHeadlessBackend();
  ASSERT_TRUE(backend->Headless());
  display::Surface main, dialog;
  main.Allocate(10, 10, 24);
  dialog.Allocate(5, 5, 24);
  int first = backend->Open(&main, "Main", true);
  int second = backend->Open(&dialog, "Dialog", false);
  EXPECT_NE(first, 0) << "0 stands for no window";
  EXPECT_NE(second, 0);
  EXPECT_NE(first, second);
  backend->SetTitle(second, "Dialog - renamed");
  EXPECT_EQ(backend->Title(first), "Main");
  EXPECT_EQ(backend->Title(second), "Dialog - renamed");
  backend->Close(first);
  // A closed id answers with an empty title, and the other window keeps its own.
  EXPECT_EQ(backend->Title(first), "");
  EXPECT_EQ(backend->Title(second), "Dialog - renamed");
  // Opening after Close matters: only then could a backend that recycles ids hand out the first
  // one.
  EXPECT_NE(backend->Open(&main, "Again", true), first) << "an id is never reused";
  std::vector<display::InputEvent> events;
  backend->Present();
  backend->Wait(0, events);
  backend->Wait(1000, events); // returns at once: a virtual clock never waits
  EXPECT_TRUE(events.empty());
}

} // namespace
