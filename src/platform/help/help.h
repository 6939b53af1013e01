// The help viewer's internal interface.
#pragma once

#include <string>
#include <vector>

namespace help {

struct Topic {
  int number = 0;
  std::string title;
  std::vector<std::string> paragraphs;
};

struct HelpFile {
  std::string title;
  std::vector<Topic> topics;
};

HelpFile ParseHelpFile(const std::string &text);
void ResetHelp();

} // namespace help
