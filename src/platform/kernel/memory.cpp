// Global memory: movable blocks behind 16-bit handles. A block keeps its
// pages when it shrinks (up to 64 MB of them), so a picture buffer that is
// cut back to its header and grown again for the next picture writes into
// warm memory.
//
// Blocks of many megabytes live in pages of their own from the host, which
// are zero until written and take no memory until then. Zeroing such a
// block writes nothing where it never held anything, and gives a long
// stretch back to the host for fresh zero pages: a small file whose header
// claims a huge picture costs the rows really decoded, not the claim.
#include "kernel/internal.h"

#include "kernel/handles.h"
#include "kernel/kernel.h"
#include "win16.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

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
  uint8_t *allocation = nullptr; // what malloc or mmap gave; data lies inside it
  bool mapped = false;           // pages of its own, zero until written
  size_t held = 0;               // of mapped storage: bytes from data that may have been written
  uint64_t version = 0;          // see GlobalBlockVersion
};

uint64_t LastVersion = 0;

void Touch(GlobalBlock *block) {
  block->version = ++LastVersion;
}

// From this size a block gets pages of its own, and a stretch this long is
// zeroed by fresh pages rather than by writing zeros. Below it lie the
// pixel areas of the pictures one meets (4000 x 3000 at 8 bits is 11 MB),
// which are zeroed in warm memory: fresh pages would fault in at ten times
// the cost of the writes.
constexpr size_t LargeBlockBytes = size_t(32) << 20;

// A block's data starts 24 bytes past a 64-byte boundary. The largest
// blocks are packed bitmaps, whose pixels follow a 40-byte header and a
// colour table of 4-byte entries (none, 16 or 256 of them); so placed, the
// rows start on a cache line and the decoders' wide stores do not straddle
// two lines. A JPEG decode into rows placed otherwise takes 4% longer.
constexpr size_t LineBytes = 64;
constexpr size_t DataOffset = 24;

// Pages of its own start on a 2 MB boundary, where the host may back them
// with huge pages. A bitmap's rows are written last row first, so a decode
// steps down into a new small page every few hundred pixels; on small pages
// the address translations cost a 4000 x 3000 JPEG decode 4% more than the
// same rows written top down, on huge pages nothing. Refused advice only
// leaves small pages.
constexpr size_t HugePageBytes = size_t(2) << 20;

size_t StorageBytes(size_t capacity, bool mapped) {
  return capacity + LineBytes + (mapped ? HugePageBytes : 0);
}

size_t StorageBytes(const GlobalBlock &block) {
  return StorageBytes(block.capacity, block.mapped);
}

uint8_t *AlignUp(const uint8_t *p, size_t boundary) {
  return reinterpret_cast<uint8_t *>(((uintptr_t)p + boundary - 1) / boundary * boundary);
}

uint8_t *MapPages(size_t capacity) {
  size_t bytes = StorageBytes(capacity, true);
  void *pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED)
    return nullptr;
  auto *start = static_cast<uint8_t *>(pages);
  uint8_t *aligned = AlignUp(start, HugePageBytes);
  madvise(aligned, (size_t)(start + bytes - aligned), MADV_HUGEPAGE);
  return start;
}

// Storage for capacity bytes at the block's alignment, zeroed if asked
// (mapped storage always is); false, and nothing changed, when there is no
// memory.
bool AllocateStorage(size_t capacity, bool zeroed, GlobalBlock *block) {
  bool mapped = capacity >= LargeBlockBytes;
  size_t bytes = StorageBytes(capacity, mapped);
  uint8_t *raw = nullptr;
  if (mapped)
    raw = MapPages(capacity);
  else
    raw = static_cast<uint8_t *>(zeroed ? calloc(1, bytes) : malloc(bytes));
  if (!raw)
    return false;
  uint8_t *base = mapped ? AlignUp(raw, HugePageBytes) : raw;
  size_t shift = (DataOffset + LineBytes - (uintptr_t)base % LineBytes) % LineBytes;
  block->allocation = raw;
  block->data = base + shift;
  block->capacity = capacity;
  block->mapped = mapped;
  block->held = 0;
  return true;
}

void FreeStorage(GlobalBlock *block) {
  if (!block->mapped) {
    free(block->allocation);
    return;
  }
  size_t bytes = StorageBytes(*block);
#ifdef QUILVO_ASAN
  // The host may hand these addresses out again; no poison may stay on them.
  ASAN_UNPOISON_MEMORY_REGION(block->allocation, bytes);
#endif
  munmap(block->allocation, bytes);
}

// Zeroes a stretch of mapped storage by giving its whole pages back to the
// host, which maps fresh zero pages there when they are next touched.
void TakeFreshPages(uint8_t *from, uint8_t *to) {
  size_t page = (size_t)sysconf(_SC_PAGESIZE);
  auto *first = reinterpret_cast<uint8_t *>(((uintptr_t)from + page - 1) / page * page);
  auto *last = reinterpret_cast<uint8_t *>((uintptr_t)to / page * page);
  if (first >= last || madvise(first, (size_t)(last - first), MADV_DONTNEED) != 0) {
    memset(from, 0, (size_t)(to - from));
    return;
  }
  memset(from, 0, (size_t)(first - from));
  memset(last, 0, (size_t)(to - last));
}

// Zeroes bytes [from, to) of a block. Mapped storage is zero past what the
// block ever held, and a long stretch of the rest takes fresh pages.
void ZeroBytes(GlobalBlock *block, size_t from, size_t to) {
  if (!block->mapped) {
    memset(block->data + from, 0, to - from);
    return;
  }
  size_t written = std::min(to, block->held);
  if (from >= written)
    return;
  if (written - from >= LargeBlockBytes)
    TakeFreshPages(block->data + from, block->data + written);
  else
    memset(block->data + from, 0, written - from);
}

// A block of pages of its own that shrinks keeps this many bytes of them,
// the pixels of an ordinary picture, warm for the next one; what lies
// beyond goes back to the host, so a huge picture shown once does not stay
// resident for the rest of the run.
constexpr size_t WarmBytes = size_t(64) << 20;

void GiveBackPagesBeyond(GlobalBlock *block, size_t keep) {
  if (!block->mapped || block->held <= keep)
    return;
  size_t page = (size_t)sysconf(_SC_PAGESIZE);
  uint8_t *from = AlignUp(block->data + keep, page);
  // The mapping reaches a page beyond every byte the block can hold.
  uint8_t *to = AlignUp(block->data + block->held, page);
  if (from < to && madvise(from, (size_t)(to - from), MADV_DONTNEED) == 0)
    block->held = (size_t)(from - block->data);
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
  uint8_t *end = block->allocation + StorageBytes(*block);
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
  GlobalBlock grown;
  if (!AllocateStorage(bytes, false, &grown))
    return false;
  memcpy(grown.data, block->data, block->size);
  BlocksByAddress.erase(block->data);
  FreeStorage(block);
  block->allocation = grown.allocation;
  block->data = grown.data;
  block->capacity = grown.capacity;
  block->mapped = grown.mapped;
  block->held = block->size;
  BlocksByAddress[block->data] = block;
  return true;
}

} // namespace

namespace {

GlobalBlock *BlockHolding(const void *p) {
  auto *address = static_cast<const uint8_t *>(p);
  auto next = BlocksByAddress.upper_bound(address);
  if (next == BlocksByAddress.begin())
    return nullptr;
  GlobalBlock *block = std::prev(next)->second;
  size_t offset = (size_t)(address - block->data);
  if (offset > block->size || (offset == block->size && block->size != 0))
    return nullptr;
  return block;
}

} // namespace

bool FindGlobalBlock(const void *p, const uint8_t **start, size_t *size) {
  const GlobalBlock *block = BlockHolding(p);
  if (!block)
    return false;
  if (start)
    *start = block->data;
  if (size)
    *size = block->size;
  return true;
}

uint64_t GlobalBlockVersion(const void *p) {
  const GlobalBlock *block = BlockHolding(p);
  return block ? block->version : 0;
}

void NoteGlobalBlockWritten(const void *p) {
  if (GlobalBlock *block = BlockHolding(p))
    Touch(block);
}

void ResetMemory() {
  ForEachHandle(HandleKind::Global, [](uint16_t handle, void *object) {
    auto *block = static_cast<GlobalBlock *>(object);
    FreeStorage(block);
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
  auto *block = new (std::nothrow) GlobalBlock;
  if (!block || !AllocateStorage(bytes ? bytes : 1, true, block)) {
    delete block;
    return 0;
  }
  block->size = block->held = bytes;
  Touch(block);
  HGLOBAL handle = AllocHandle(HandleKind::Global, block);
  if (!handle) {
    FreeStorage(block);
    delete block;
    return 0;
  }
  MarkLiveBytes(block);
  BlocksByAddress[block->data] = block;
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
  Touch(block);
  MarkLiveBytes(block);
  if (bytes < oldSize)
    GiveBackPagesBeyond(block, std::max<size_t>(bytes, WarmBytes));
  if ((flags & GMEM_ZEROINIT) && bytes > oldSize)
    ZeroBytes(block, oldSize, bytes);
  block->held = std::max(block->held, block->size);
  return mem;
}

void *GlobalLock(HGLOBAL mem) {
  GlobalBlock *block = LookupBlock(mem);
  if (!block)
    return nullptr;
  ++block->locks;
  Touch(block); // the caller may write it from here on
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
  FreeStorage(block);
  delete block;
  FreeHandle(mem);
  return 0;
}

DWORD GlobalSize(HGLOBAL mem) {
  GlobalBlock *block = LookupBlock(mem);
  return block ? (DWORD)block->size : 0;
}
