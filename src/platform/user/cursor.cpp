// Cursors: the host draws the pointer, so a cursor is only a name. The
// arrow is the one cursor the program asks for.
#include "win16.h"

namespace {
// A fixed value below the handle table's range, like the stock objects.
constexpr HCURSOR ArrowCursor = 0x00F0;
} // namespace

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  if (instance == 0 && name == IDC_ARROW)
    return ArrowCursor;
  return 0;
}
