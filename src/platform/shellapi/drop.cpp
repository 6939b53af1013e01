// Files dropped from a file manager: DragAcceptFiles marks a window, USER
// posts it WM_DROPFILES with the drop's record (user/user.h says its
// layout), and the window reads the paths with DragQueryFile.
#include "user/user.h"
#include "win16.h"

#include <cstring>

namespace {

// The record's files, bounded by its block: a record cut short lists only
// the paths that end inside it.
template <typename Visit> void ForEachDroppedFile(HDROP drop, Visit visit) {
  auto *start = static_cast<const char *>(GlobalLock(drop));
  if (!start)
    return;
  DWORD size = GlobalSize(drop);
  WORD count = 0;
  if (size >= sizeof count)
    memcpy(&count, start, sizeof count);
  const char *at = start + sizeof count, *end = start + size;
  for (UINT index = 0; index < count && at < end; ++index) {
    const char *zero = static_cast<const char *>(memchr(at, 0, (size_t)(end - at)));
    if (!zero || !visit(index, at, (UINT)(zero - at)))
      break;
    at = zero + 1;
  }
  GlobalUnlock(drop);
}

} // namespace

void DragAcceptFiles(HWND window, BOOL accept) {
  if (user::Window *w = user::GetWindow(window))
    w->acceptsFiles = accept != FALSE;
}

UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size) {
  UINT result = 0;
  ForEachDroppedFile(drop, [&](UINT at, const char *path, UINT length) {
    if (index == 0xFFFF) {
      result = at + 1;
      return true;
    }
    if (at != index)
      return true;
    // A path that does not fit is not cut: it would name another file.
    if (buffer && length < size) {
      memcpy(buffer, path, length + 1);
      result = length;
    } else if (buffer && size > 0) {
      buffer[0] = 0;
    }
    return false;
  });
  return result;
}

void DragFinish(HDROP drop) {
  GlobalFree(drop);
}
