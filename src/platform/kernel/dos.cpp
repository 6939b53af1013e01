// The DOS run-time: current drive and directories, removing and renaming
// files, the stream for the JPEG library, and the program's exit. Each acts
// on exactly the file it is given, or on none: remove takes regular files
// only and rename never replaces anything.
#include "kernel/internal.h"

#include "kernel/handles.h"
#include "kernel/kernel.h"
#include "platform.h"
#include "win16.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace kernel {

namespace {

std::string_view LastPart(std::string_view path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool ValidNewName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("\\/") == std::string_view::npos;
}

bool SameFile(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// For file systems that cannot rename without replacing: a hard link fails
// when the new name exists; where links are not possible either (FAT media,
// directories), the new name is checked first.
int RenameByLink(const std::string &from, const std::string &to) {
  if (link(from.c_str(), to.c_str()) == 0)
    return unlink(from.c_str()) == 0 ? 0 : -1;
  if (errno == EEXIST)
    return -1;
  struct stat st;
  if (lstat(to.c_str(), &st) == 0 || errno != ENOENT) {
    errno = EEXIST;
    return -1;
  }
  return rename(from.c_str(), to.c_str());
}

int RenameNoReplace(const std::string &from, const std::string &to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
    return RenameByLink(from, to);
  if (errno != EEXIST)
    return -1;
  // On a file system that ignores case, a change of case finds the file
  // itself under its new name; renaming it onto itself replaces nothing.
  struct stat a, b;
  if (lstat(from.c_str(), &a) == 0 && lstat(to.c_str(), &b) == 0 && SameFile(a, b) &&
      EqualIgnoringCase(LastPart(from), LastPart(to)))
    return rename(from.c_str(), to.c_str());
  errno = EEXIST;
  return -1;
}

int FlagsOfMode(const char *mode, bool *truncate) {
  *truncate = false;
  bool plus = strchr(mode, '+') != nullptr;
  switch (mode[0]) {
  case 'r':
    return plus ? O_RDWR : O_RDONLY;
  case 'w':
    *truncate = true;
    return (plus ? O_RDWR : O_WRONLY) | O_CREAT;
  case 'a':
    return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
  default:
    return -1;
  }
}

// The streams of _dos_fopen carry their descriptor in a cookie, so the
// platform sees each one close, whoever calls fclose: quilvo-script asks
// whether the program still holds a picture file open.
int OpenStreams = 0;

ssize_t ReadStream(void *cookie, char *buffer, size_t bytes) {
  ssize_t got;
  do
    got = read(*static_cast<int *>(cookie), buffer, bytes);
  while (got < 0 && errno == EINTR);
  return got;
}

ssize_t WriteStream(void *cookie, const char *buffer, size_t bytes) {
  size_t done = 0;
  while (done < bytes) {
    ssize_t put = write(*static_cast<int *>(cookie), buffer + done, bytes - done);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return done ? (ssize_t)done : -1;
    done += (size_t)put;
  }
  return (ssize_t)done;
}

int SeekStream(void *cookie, off64_t *offset, int whence) {
  off64_t at = lseek64(*static_cast<int *>(cookie), *offset, whence);
  if (at < 0)
    return -1;
  *offset = at;
  return 0;
}

int CloseStream(void *cookie) {
  int fd = *static_cast<int *>(cookie);
  delete static_cast<int *>(cookie);
  --OpenStreams;
  return close(fd);
}

FILE *OpenStream(int fd, const char *mode) {
  int *cookie = new (std::nothrow) int(fd);
  if (!cookie)
    return nullptr;
  FILE *stream = fopencookie(cookie, mode, {ReadStream, WriteStream, SeekStream, CloseStream});
  if (!stream) {
    delete cookie;
    return nullptr;
  }
  ++OpenStreams;
  return stream;
}

} // namespace

} // namespace kernel

using namespace kernel;

int _getdrive() {
  return CurrentDrive() + 1;
}

int _chdrive(int drive) {
  return SetCurrentDrive(drive - 1) ? 0 : -1;
}

char *_getdcwd(int drive, char *buffer, int size) {
  int d = drive == 0 ? CurrentDrive() : drive - 1;
  if (!DriveMapped(d)) {
    errno = EACCES;
    return nullptr;
  }
  std::string text = DosPathOnDrive(d, DriveDirectory(d));
  if (!buffer) {
    size_t room = std::max((size_t)std::max(size, 0), text.size() + 1);
    buffer = static_cast<char *>(malloc(room));
    if (!buffer)
      return nullptr;
  } else if (size <= 0 || text.size() + 1 > (size_t)size) {
    // A cut path would name another directory.
    errno = ERANGE;
    return nullptr;
  }
  memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}

int _chdir(const char *path) {
  std::string host;
  int drive = -1;
  if (!ResolvePath(path, &host, &drive) || drive < 0)
    return -1;
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return -1;
  // A folder that may not be searched and listed would leave an empty list
  // without even "..", and the user stranded in it: it cannot be entered.
  if (faccessat(AT_FDCWD, host.c_str(), R_OK | X_OK, AT_EACCESS) != 0)
    return -1;
  SetDriveDirectory(drive, host);
  return DriveDirectory(drive) == host ? 0 : -1;
}

int _dos_remove(const char *path) {
  std::string host;
  if (!ResolvePath(path, &host, nullptr))
    return -1;
  struct stat st;
  if (stat(host.c_str(), &st) != 0)
    return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    return -1;
  }
  // DOS refused to delete a read-only file; so do we.
  if (NotWritable(AT_FDCWD, host.c_str(), st)) {
    errno = EACCES;
    return -1;
  }
  return unlink(host.c_str()) == 0 ? 0 : -1;
}

int _dos_rename(const char *oldName, const char *newName) {
  if (!oldName || !newName || !ValidNewName(newName))
    return -1;
  std::string_view oldPart = LastPart(oldName);
  if (oldPart.empty() || oldPart == "." || oldPart == "..")
    return -1;
  std::string from;
  int drive = -1;
  // A drive's root or current directory ("c:") is not a name to rename.
  if (!ResolvePath(oldName, &from, &drive) ||
      (drive >= 0 && (from == DriveRoot(drive) || from == DriveDirectory(drive))))
    return -1;
  struct stat st;
  if (lstat(from.c_str(), &st) != 0)
    return -1;
  std::string to = from.substr(0, from.rfind('/') + 1) + newName;
  if (to == from)
    return 0;
  return RenameNoReplace(from, to);
}

FILE *_dos_fopen(const char *path, const char *mode) {
  std::string host;
  bool truncate = false;
  int flags = mode ? FlagsOfMode(mode, &truncate) : -1;
  if (flags < 0 || !ResolvePath(path, &host, nullptr))
    return nullptr;
  int fd = -1;
  if (flags & O_CREAT) {
    struct stat st;
    bool exists = lstat(host.c_str(), &st) == 0;
    fd = exists ? OpenRegularFile(host, flags & ~O_CREAT)
                : open(host.c_str(), flags | O_EXCL | O_CLOEXEC, 0666);
  } else {
    fd = OpenRegularFile(host, flags);
  }
  if (fd < 0)
    return nullptr;
  if (truncate && ftruncate(fd, 0) != 0) {
    close(fd);
    return nullptr;
  }
  FILE *stream = OpenStream(fd, mode);
  if (!stream)
    close(fd);
  return stream;
}

int kernel::OpenFileCount() {
  return CountHandles(HandleKind::File) + OpenStreams;
}

void _dos_exit(int status) {
  platform::ReportEvent("exit " + std::to_string(status));
  throw platform::ProgramExit{status};
}
