// File handles. Only regular files open, and opening never blocks: a FIFO,
// a device or a directory is refused before it is opened, as a directory
// was refused on DOS.
#include "kernel/internal.h"

#include "kernel/handles.h"
#include "kernel/kernel.h"
#include "win16.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace kernel {

namespace {

struct OpenFile {
  int fd = -1;
};

OpenFile *LookupFile(HFILE file) {
  return file < 0 ? nullptr : Lookup<OpenFile>((uint16_t)file, HandleKind::File);
}

// A read into a global block stops at the block's end, whatever size the
// caller gave: the sizes come from file headers.
size_t ClampToBlock(const void *buffer, size_t bytes) {
  const uint8_t *start;
  size_t size;
  if (!FindGlobalBlock(buffer, &start, &size))
    return bytes;
  size_t room = size - (size_t)(static_cast<const uint8_t *>(buffer) - start);
  return std::min(bytes, room);
}

// One read(2) of up to bytes, retried when a signal interrupts it.
ssize_t ReadOnce(int fd, void *to, size_t bytes) {
  ssize_t got;
  do
    got = read(fd, to, bytes);
  while (got < 0 && errno == EINTR);
  return got;
}

// Large reads go through a small buffer that stays in the cache: the
// system's copy straight into megabytes of the caller's memory runs at a
// quarter of the speed of that copy followed by a memcpy (a 2 MB picture:
// 0.86 ms against 0.19 ms).
constexpr size_t BounceBytes = 64 * 1024;

long ReadFully(int fd, void *buffer, size_t bytes) {
  static uint8_t bounce[BounceBytes];
  auto *to = static_cast<uint8_t *>(buffer);
  size_t total = 0;
  while (total < bytes) {
    size_t want = std::min(bytes - total, BounceBytes);
    bool viaBounce = bytes > BounceBytes;
    ssize_t got = ReadOnce(fd, viaBounce ? bounce : to + total, want);
    if (got < 0)
      return total ? (long)total : -1;
    if (got == 0)
      break;
    if (viaBounce)
      memcpy(to + total, bounce, (size_t)got);
    total += (size_t)got;
  }
  return (long)total;
}

// OpenRegularFile of a name relative to a directory descriptor.
int OpenRegularFileAt(int directoryFd, const char *name, int accessFlags) {
  struct stat st;
  if (fstatat(directoryFd, name, &st, 0) != 0)
    return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    return -1;
  }
  // The file may have been swapped for something else since the stat.
  int fd = openat(directoryFd, name, accessFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0)
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

} // namespace

int OpenRegularFile(const std::string &hostPath, int accessFlags) {
  return OpenRegularFileAt(AT_FDCWD, hostPath.c_str(), accessFlags);
}

void ResetFiles() {
  ForEachHandle(HandleKind::File, [](uint16_t handle, void *object) {
    auto *file = static_cast<OpenFile *>(object);
    close(file->fd);
    delete file;
    FreeHandle(handle);
  });
}

int OpenDosFile(const char *path, int accessFlags) {
  // A listed name opens in the folder that was listed, whatever has been
  // put at that folder's path since.
  ListedName listed;
  if (path && FindListedName(path, &listed))
    return FitsPath(listed.hostPath)
               ? OpenRegularFileAt(listed.directoryFd, listed.name.c_str(), accessFlags)
               : -1;
  std::string host;
  if (!ResolvePath(path, &host, nullptr))
    return -1;
  return OpenRegularFile(host, accessFlags);
}

} // namespace kernel

using namespace kernel;

HFILE _lopen(LPCSTR path, int mode) {
  int access = (mode & 3) == OF_WRITE ? O_WRONLY : (mode & 3) == OF_READWRITE ? O_RDWR : O_RDONLY;
  int fd = OpenDosFile(path, access);
  if (fd < 0)
    return HFILE_ERROR;
  auto *file = new (std::nothrow) OpenFile{fd};
  uint16_t handle = file ? AllocHandle(HandleKind::File, file) : 0;
  if (!handle) {
    close(fd);
    delete file;
    return HFILE_ERROR;
  }
  return (HFILE)handle;
}

UINT _lread(HFILE file, void *buffer, UINT bytes) {
  OpenFile *open = LookupFile(file);
  if (!open || !buffer)
    return (UINT)HFILE_ERROR;
  long got = ReadFully(open->fd, buffer, ClampToBlock(buffer, bytes));
  NoteGlobalBlockWritten(buffer);
  return got < 0 ? (UINT)HFILE_ERROR : (UINT)got;
}

LONG _hread(HFILE file, void *buffer, LONG bytes) {
  OpenFile *open = LookupFile(file);
  if (!open || !buffer || bytes < 0)
    return HFILE_ERROR;
  long got = ReadFully(open->fd, buffer, ClampToBlock(buffer, (size_t)bytes));
  NoteGlobalBlockWritten(buffer);
  return (LONG)got;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  OpenFile *open = LookupFile(file);
  if (!open)
    return HFILE_ERROR;
  // The new position is computed and checked first, so a seek that fails
  // leaves the position where it was.
  off_t base = 0;
  struct stat st;
  if (origin == 1)
    base = lseek(open->fd, 0, SEEK_CUR);
  else if (origin == 2)
    base = fstat(open->fd, &st) == 0 ? st.st_size : -1;
  else if (origin != 0)
    return HFILE_ERROR;
  if (base < 0)
    return HFILE_ERROR;
  off_t target = base + offset;
  if (target < 0 || target > INT32_MAX || lseek(open->fd, target, SEEK_SET) < 0)
    return HFILE_ERROR;
  return (LONG)target;
}

HFILE _lclose(HFILE file) {
  OpenFile *open = LookupFile(file);
  if (!open)
    return HFILE_ERROR;
  int result = close(open->fd);
  delete open;
  FreeHandle((uint16_t)file);
  return result == 0 ? 0 : HFILE_ERROR;
}
