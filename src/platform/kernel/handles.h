// The table behind every 16-bit handle. A handle names a slot and the kind of
// object in it; a stale handle or one of the wrong kind finds nothing, so no
// caller ever dereferences a freed object. Values are handed out round-robin,
// so a freed value comes back only after the other 32,000 were used. Every
// value stays below 0x8000, so it is positive also where the type is signed
// (HFILE is int16_t and HFILE_ERROR is -1).
#pragma once

#include <cstdint>
#include <vector>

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
constexpr uint16_t LastDynamicHandle = 0x7FFF;

// Returns 0 when every value is in use.
uint16_t AllocHandle(HandleKind kind, void *object);
void *LookupHandle(uint16_t handle, HandleKind kind);
HandleKind KindOfHandle(uint16_t handle);
void FreeHandle(uint16_t handle);
// Calls visit for every live handle of a kind (teardown, leak checks). The
// visitor may free the handle it is given.
void ForEachHandle(HandleKind kind, void (*visit)(uint16_t handle, void *object));
// Every live handle of a kind, in the order of their values.
std::vector<uint16_t> HandlesOf(HandleKind kind);
int CountHandles(HandleKind kind);
void ResetHandles();

template <typename T> T *Lookup(uint16_t handle, HandleKind kind) {
  return static_cast<T *>(LookupHandle(handle, kind));
}

} // namespace kernel
