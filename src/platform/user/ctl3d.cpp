// The 3-D control library's three calls. Our dialogs always wear the 3-D
// grey of the period (DESIGN: the look only), so there is nothing to switch.
#include "win16.h"

BOOL Ctl3dRegister(HINSTANCE) {
  return TRUE;
}
BOOL Ctl3dAutoSubclass(HINSTANCE) {
  return TRUE;
}
BOOL Ctl3dUnregister(HINSTANCE) {
  return TRUE;
}
