// The handle table: one slot per 16-bit value, holding a kind and an object.
#include "kernel/handles.h"

#include <algorithm>
#include <vector>

namespace kernel {

namespace {

struct Slot {
  HandleKind kind = HandleKind::Free;
  void *object = nullptr;
};

// A plain array is ready before any static constructor of another layer runs.
Slot Slots[LastDynamicHandle + 1];
// Where the next search starts. FreeHandle leaves it alone, so a value just freed waits until the
// search comes round again.
uint16_t NextHandle = FirstDynamicHandle;

// The live handles of each kind in ascending order, so that a walk over the
// DCs (DeleteObject asks whether any holds an object) or the palettes
// costs what there are of them, not the 32,000 slots. Constant-initialized
// like the array.
constexpr size_t KindCount = (size_t)HandleKind::Instance + 1;
std::vector<uint16_t> Live[KindCount];

std::vector<uint16_t> &LiveOf(HandleKind kind) {
  return Live[(size_t)kind];
}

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
      std::vector<uint16_t> &live = LiveOf(kind);
      live.insert(std::lower_bound(live.begin(), live.end(), handle), handle);
      Slots[handle] = {kind, object};
      NextHandle = After(handle);
      return handle;
    }
    handle = After(handle);
  }
  return 0;
}

void *LookupHandle(uint16_t handle, HandleKind kind) {
  // The range test must come first, as it guards the index: 0x8000 would read past the array.
  // Asking for Free is refused because empty slots would match.
  if (!IsDynamic(handle) || kind == HandleKind::Free || Slots[handle].kind != kind)
    return nullptr;
  return Slots[handle].object;
}

HandleKind KindOfHandle(uint16_t handle) {
  return IsDynamic(handle) ? Slots[handle].kind : HandleKind::Free;
}

void FreeHandle(uint16_t handle) {
  if (!IsDynamic(handle) || Slots[handle].kind == HandleKind::Free)
    return;
  std::vector<uint16_t> &live = LiveOf(Slots[handle].kind);
  auto at = std::lower_bound(live.begin(), live.end(), handle);
  if (at != live.end() && *at == handle)
    live.erase(at);
  Slots[handle] = {};
}

// Over the handles live when the walk starts, each if it is still live: the
// visitor may free handles.
void ForEachHandle(HandleKind kind, void (*visit)(uint16_t handle, void *object)) {
  if (kind == HandleKind::Free)
    return;
  std::vector<uint16_t> handles = LiveOf(kind);
  for (uint16_t h : handles)
    if (Slots[h].kind == kind)
      visit(h, Slots[h].object);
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
  return kind == HandleKind::Free ? 0 : (int)LiveOf(kind).size();
}

void ResetHandles() {
  for (Slot &slot : Slots)
    slot = {};
  for (std::vector<uint16_t> &live : Live)
    live.clear();
  NextHandle = FirstDynamicHandle;
}

} // namespace kernel
