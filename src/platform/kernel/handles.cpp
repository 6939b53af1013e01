// The handle table: one slot per 16-bit value, holding a kind and an object.
#include "kernel/handles.h"

namespace kernel {

namespace {

struct Slot {
  HandleKind kind = HandleKind::Free;
  void *object = nullptr;
};

// A plain array is ready before any static constructor of another layer runs.
Slot Slots[LastDynamicHandle + 1];
uint16_t NextHandle = FirstDynamicHandle;

bool IsDynamic(uint16_t handle) {
  return handle >= FirstDynamicHandle && handle <= LastDynamicHandle;
}

uint16_t After(uint16_t handle) {
  return handle == LastDynamicHandle ? FirstDynamicHandle : (uint16_t)(handle + 1);
}

} // namespace

uint16_t AllocHandle(HandleKind kind, void *object) {
  if (kind == HandleKind::Free)
    return 0;
  uint16_t handle = NextHandle;
  for (int tries = FirstDynamicHandle; tries <= LastDynamicHandle; ++tries) {
    if (Slots[handle].kind == HandleKind::Free) {
      Slots[handle] = {kind, object};
      NextHandle = After(handle);
      return handle;
    }
    handle = After(handle);
  }
  return 0;
}

void *LookupHandle(uint16_t handle, HandleKind kind) {
  if (!IsDynamic(handle) || kind == HandleKind::Free || Slots[handle].kind != kind)
    return nullptr;
  return Slots[handle].object;
}

HandleKind KindOfHandle(uint16_t handle) {
  return IsDynamic(handle) ? Slots[handle].kind : HandleKind::Free;
}

void FreeHandle(uint16_t handle) {
  if (IsDynamic(handle))
    Slots[handle] = {};
}

void ForEachHandle(HandleKind kind, void (*visit)(uint16_t handle, void *object)) {
  if (kind == HandleKind::Free)
    return;
  for (uint32_t h = FirstDynamicHandle; h <= LastDynamicHandle; ++h)
    if (Slots[h].kind == kind)
      visit((uint16_t)h, Slots[h].object);
}

std::vector<uint16_t> HandlesOf(HandleKind kind) {
  std::vector<uint16_t> handles;
  if (kind == HandleKind::Free)
    return handles;
  for (uint32_t h = FirstDynamicHandle; h <= LastDynamicHandle; ++h)
    if (Slots[h].kind == kind)
      handles.push_back((uint16_t)h);
  return handles;
}

int CountHandles(HandleKind kind) {
  int count = 0;
  for (uint32_t h = FirstDynamicHandle; h <= LastDynamicHandle; ++h)
    count += Slots[h].kind == kind;
  return count;
}

void ResetHandles() {
  for (Slot &slot : Slots)
    slot = {};
  NextHandle = FirstDynamicHandle;
}

} // namespace kernel
