// Cursors: the host draws the pointer, so a cursor is only a name for one of
// the host's shapes: the arrow, and the left-right arrows of a divider.
#include "user/user.h"

namespace user {

namespace {
// Fixed values below the handle table's range, like the stock objects.
constexpr HCURSOR ArrowCursor = 0x00F0;
constexpr HCURSOR SizeWECursor = 0x00F1;

HCURSOR CurrentCursor = ArrowCursor;
} // namespace

void ResetCursor() {
  CurrentCursor = ArrowCursor;
}

} // namespace user

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
  if (instance != 0)
    return 0;
  if (name == IDC_ARROW)
    return user::ArrowCursor;
  if (name == IDC_SIZEWE)
    return user::SizeWECursor;
  return 0;
}

// A window class without a cursor leaves the pointer as it is; so does 0.
HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = user::CurrentCursor;
  if (cursor != user::ArrowCursor && cursor != user::SizeWECursor)
    return previous;
  user::CurrentCursor = cursor;
  if (previous != cursor && user::Backend())
    user::Backend()->SetPointer(cursor == user::SizeWECursor ? display::Pointer::SizeWE
                                                             : display::Pointer::Arrow);
  return previous;
}

HCURSOR GetCursor() {
  return user::CurrentCursor;
}
