// The table behind every 16-bit handle. A handle names a slot and the kind of
// object in it; a stale handle or one of the wrong kind finds nothing, so no
// caller ever dereferences a freed object. Values are handed out round-robin,
// so a freed value comes back only after the other 65,000 were used.
#pragma once

#include <cstdint>

namespace kernel {

enum class HandleKind : uint8_t {
  Free,
  Window,
  DC,
  Brush,
  Pen,
  Font,
  Bitmap,
  Palette,
  Global,
  File,
  Icon,
  Cursor,
  Menu,
  Instance,
};

// Values below this are never handed out: they stand for system-colour
// brushes (COLOR_xxx + 1) in a window class, and for stock objects.
constexpr uint16_t FirstDynamicHandle = 0x0100;

uint16_t AllocHandle(HandleKind kind, void *object);
void *LookupHandle(uint16_t handle, HandleKind kind);
HandleKind KindOfHandle(uint16_t handle);
void FreeHandle(uint16_t handle);
// Calls visit for every live handle of a kind (teardown, leak checks).
void ForEachHandle(HandleKind kind, void (*visit)(uint16_t handle, void *object));
int CountHandles(HandleKind kind);
void ResetHandles();

template <typename T> T *Lookup(uint16_t handle, HandleKind kind) {
  return static_cast<T *>(LookupHandle(handle, kind));
}

} // namespace kernel
