// Global memory: movable blocks behind 16-bit handles. A block keeps its
// pages when it shrinks, so a picture buffer that is cut back to its header
// and grown again for the next picture writes into warm memory.
#include "kernel/internal.h"

#include "kernel/handles.h"
#include "kernel/kernel.h"
#include "win16.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILVO_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUILVO_ASAN 1
#endif
#ifdef QUILVO_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace kernel {

namespace {

struct GlobalBlock {
  uint8_t *data = nullptr;
  size_t size = 0;     // what the caller asked for
  size_t capacity = 0; // what data can hold; never below size
  int locks = 0;
  uint8_t *allocation = nullptr; // what malloc gave; data lies inside it
};

// A block's data starts 24 bytes past a 64-byte boundary. The largest
// blocks are packed bitmaps, whose pixels follow a 40-byte header and a
// colour table of 4-byte entries (none, 16 or 256 of them); so placed, the
// rows start on a cache line and the decoders' wide stores do not straddle
// two lines. A JPEG decode into rows placed otherwise takes 4% longer.
constexpr size_t LineBytes = 64;
constexpr size_t DataOffset = 24;

// Storage for capacity bytes at the block's alignment, zeroed if asked;
// false, and nothing changed, when there is no memory.
bool AllocateStorage(size_t capacity, bool zeroed, uint8_t **allocation, uint8_t **data) {
  size_t bytes = capacity + LineBytes;
  auto *raw = static_cast<uint8_t *>(zeroed ? calloc(1, bytes) : malloc(bytes));
  if (!raw)
    return false;
  size_t shift = (DataOffset + LineBytes - (uintptr_t)raw % LineBytes) % LineBytes;
  *allocation = raw;
  *data = raw + shift;
  return true;
}

// By start address, so a pointer into any block finds it.
std::map<const uint8_t *, GlobalBlock *> BlocksByAddress;

GlobalBlock *LookupBlock(HGLOBAL mem) {
  return Lookup<GlobalBlock>(mem, HandleKind::Global);
}

// Under AddressSanitizer the pages a block keeps beyond its size are
// poisoned, so a reader that runs past the end of a block that shrank is
// caught as it would be past a fresh one.
void MarkLiveBytes(GlobalBlock *block) {
#ifdef QUILVO_ASAN
  ASAN_POISON_MEMORY_REGION(block->allocation, (size_t)(block->data - block->allocation));
  ASAN_UNPOISON_MEMORY_REGION(block->data, block->size);
  uint8_t *end = block->allocation + block->capacity + LineBytes;
  ASAN_POISON_MEMORY_REGION(block->data + block->size, (size_t)(end - block->data - block->size));
#else
  (void)block;
#endif
}

// Grows the allocation of a block to at least bytes. A new allocation is
// made and only the live part copied: the callers that grow a block have
// just cut it back, so little is copied, and the block really moves, which
// keeps callers honest about refreshing their pointers.
bool GrowCapacity(GlobalBlock *block, size_t bytes) {
  uint8_t *allocation, *data;
  if (!AllocateStorage(bytes, false, &allocation, &data))
    return false;
  memcpy(data, block->data, block->size);
  BlocksByAddress.erase(block->data);
  free(block->allocation);
  block->allocation = allocation;
  block->data = data;
  block->capacity = bytes;
  BlocksByAddress[data] = block;
  return true;
}

} // namespace

bool FindGlobalBlock(const void *p, const uint8_t **start, size_t *size) {
  auto *address = static_cast<const uint8_t *>(p);
  auto next = BlocksByAddress.upper_bound(address);
  if (next == BlocksByAddress.begin())
    return false;
  const GlobalBlock *block = std::prev(next)->second;
  size_t offset = (size_t)(address - block->data);
  if (offset > block->size || (offset == block->size && block->size != 0))
    return false;
  if (start)
    *start = block->data;
  if (size)
    *size = block->size;
  return true;
}

void ResetMemory() {
  ForEachHandle(HandleKind::Global, [](uint16_t handle, void *object) {
    auto *block = static_cast<GlobalBlock *>(object);
    free(block->allocation);
    delete block;
    FreeHandle(handle);
  });
  BlocksByAddress.clear();
}

} // namespace kernel

using namespace kernel;

HGLOBAL GlobalAlloc(UINT, DWORD bytes) {
  if (bytes > MaxGlobalBlock)
    return 0;
  // Fresh blocks are always zero: it costs nothing on new pages and makes a
  // reader that leaves bytes unwritten show the same picture every time.
  size_t capacity = bytes ? bytes : 1;
  uint8_t *allocation, *data;
  if (!AllocateStorage(capacity, true, &allocation, &data))
    return 0;
  auto *block = new (std::nothrow) GlobalBlock{data, bytes, capacity, 0, allocation};
  HGLOBAL handle = block ? AllocHandle(HandleKind::Global, block) : 0;
  if (!handle) {
    free(allocation);
    delete block;
    return 0;
  }
  MarkLiveBytes(block);
  BlocksByAddress[data] = block;
  return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags) {
  GlobalBlock *block = LookupBlock(mem);
  if (!block || bytes > MaxGlobalBlock)
    return 0;
  if (bytes > block->capacity && !GrowCapacity(block, bytes))
    return 0;
  size_t oldSize = block->size;
  block->size = bytes;
  MarkLiveBytes(block);
  if ((flags & GMEM_ZEROINIT) && bytes > oldSize)
    memset(block->data + oldSize, 0, bytes - oldSize);
  return mem;
}

void *GlobalLock(HGLOBAL mem) {
  GlobalBlock *block = LookupBlock(mem);
  if (!block)
    return nullptr;
  ++block->locks;
  return block->data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  GlobalBlock *block = LookupBlock(mem);
  if (!block)
    return FALSE;
  if (block->locks > 0)
    --block->locks;
  return block->locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  GlobalBlock *block = LookupBlock(mem);
  if (!block)
    return mem;
  BlocksByAddress.erase(block->data);
  free(block->allocation);
  delete block;
  FreeHandle(mem);
  return 0;
}

DWORD GlobalSize(HGLOBAL mem) {
  GlobalBlock *block = LookupBlock(mem);
  return block ? (DWORD)block->size : 0;
}
