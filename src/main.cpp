// The quilvo executable: joins its arguments into the command tail and hands
// it to the program. Only a sole --help or --version is answered here, and a
// tail that names a folder: the program lists the folder it starts in, so
// the launcher starts it there with an empty tail (its first entry
// selected), as the desktop entry does for a picture's folder.
#include "platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char Usage[] = "usage: quilvo [FOLDER | FILE]\n"
                     "       quilvo --help | --version\n"
                     "Quilvo shows the pictures of a folder as you browse it: BMP, PCX, GIF and\n"
                     "JPEG pictures, and the icons of program and icon files.\n"
                     "FOLDER is the folder to list at start-up (else the current one); FILE\n"
                     "names a file to select and show.\n"
                     "Settings: quilvo.ini and system.ini in $QUILVO_WINDIR, or\n"
                     "$XDG_CONFIG_HOME/quilvo (~/.config/quilvo). See quilvo(1).\n";

bool IsFolder(const std::string &path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string WorkingDirectory() {
  char *cwd = getcwd(nullptr, 0);
  std::string here = cwd ? cwd : "";
  free(cwd);
  return here;
}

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
  bool folder = IsFolder(tail);
  if (folder && chdir(tail.c_str()) != 0) {
    fprintf(stderr, "quilvo: cannot enter %s: %s\n", tail.c_str(), strerror(errno));
    return 1;
  }
  platform::Start({});
  if (folder && platform::DosPathOf(WorkingDirectory()).empty())
    fprintf(stderr, "quilvo: %s lies on no drive of the [drives] in %s/system.ini\n", tail.c_str(),
            platform::WindowsDirectory().c_str());
  platform::RunResult result = platform::RunProgram(folder ? "" : tail);
  platform::Stop();
  return result.status;
}
