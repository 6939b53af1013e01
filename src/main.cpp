// The quilvo executable: joins its arguments into the command tail and hands
// it to the program. Only a sole --help or --version is answered here.
#include "platform.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char Usage[] = "usage: quilvo [PATH]\n"
                     "       quilvo --help | --version\n"
                     "Quilvo shows the pictures of a folder as you browse it: BMP, PCX, GIF and\n"
                     "JPEG pictures, and the icons of program and icon files.\n"
                     "PATH names a file to select and show at start-up.\n"
                     "Settings: quilvo.ini and system.ini in $QUILVO_WINDIR, or\n"
                     "$XDG_CONFIG_HOME/quilvo (~/.config/quilvo).\n";

} // namespace

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "--help") == 0) {
    fputs(Usage, stdout);
    return 0;
  }
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    puts("Quilvo " QUILVO_VERSION);
    return 0;
  }
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1)
      tail += ' ';
    tail += argv[i];
  }
  platform::Start({});
  platform::RunResult result = platform::RunProgram(tail);
  platform::Stop();
  return result.status;
}
