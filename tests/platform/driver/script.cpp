// quilvo-script's interpreter on small scripts: what it reports for lines
// it cannot carry out, and that checks see the program it runs.
#include "script.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

struct Outcome {
  int status;
  std::string output;
};

Outcome RunScript(const std::string &text) {
  std::istringstream in(text);
  testing::internal::CaptureStdout();
  int status = script::Run(in);
  return {status, testing::internal::GetCapturedStdout()};
}

TEST(Script, EachLineItCannotCarryOutIsAFailureOfItsOwn) {
  struct Case {
    const char *name;
    const char *line;
    const char *report; // the line's failure
  } cases[] = {
      {"a command without its arguments", "drive c", "FAIL line 1: drive needs LETTER DIR"},
      {"a check without its arguments", "expect file /x", "FAIL line 1: expect file needs PATH"},
      {"an unknown check", "expect colour red", "FAIL line 1: unknown check: colour"},
      {"an unknown command", "frobnicate 3", "FAIL line 1: unknown or misplaced command: frob"},
      {"input before start", "key Down", "FAIL line 1: unknown or misplaced command: key"},
      {"a clock that is neither", "clock fast", "FAIL line 1: clock fast? virtual or real"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = RunScript(std::string(c.line) + "\necho done\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.output.find(c.report), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("done\n0 passed, 1 failed"), std::string::npos) << o.output;
  }
}

TEST(Script, ChecksSeeTheProgramAndInputAfterItsEndIsRefused) {
  Outcome o = RunScript(R"(# comments and blank lines are passed over

sh mkdir -p c
drive c $TMP/c
cwd c:\
start
expect running
expect title c:\
expect nodialog
key
menu 40001
expect exit 0
key Down
)");
  EXPECT_EQ(o.status, 1) << o.output;
  EXPECT_NE(o.output.find("FAIL line 10: key needs NAME [COUNT]"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("FAIL line 13: the program has ended"), std::string::npos) << o.output;
  EXPECT_NE(o.output.find("4 passed, 2 failed"), std::string::npos) << o.output;
}

} // namespace
