// The program of a layer's link check (CMakeLists.txt): it links one
// library whole with the libraries that library may call, and is never run.
// A call from the library to a layer above it finds no definition there,
// and the link fails.
#include "win16.h"

// The control calls the program's entry, which the program brings; the
// checks of the control and of the driver stand in for it. The program's
// own check finds its WinMain first.
[[gnu::weak]] int PASCAL WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return 0;
}

int main() {
  return 0;
}
