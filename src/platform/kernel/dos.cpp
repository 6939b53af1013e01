// The DOS run-time: current drive and directories, removing and renaming
// files, the stream for the JPEG library, and the program's exit. Each acts
// on exactly the file it is given, or on none: remove takes regular files
// only and rename never replaces anything. A name that a search of the
// current directory reported is acted on in the folder that was listed, and
// only while it still is the file that was listed.
#include "kernel/internal.h"

#include "host/host.h"
#include "kernel/handles.h"
#include "kernel/kernel.h"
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

std::string_view HostNamePart(std::string_view path) {
  size_t cut = path.rfind('/');
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// For file systems that cannot rename without replacing: a hard link fails
// when the new name exists; where links are not possible either (FAT media,
// directories), the new name is checked first.
int RenameByLink(int directoryFd, const char *from, const char *to) {
  if (linkat(directoryFd, from, directoryFd, to, 0) == 0)
    return unlinkat(directoryFd, from, 0) == 0 ? 0 : -1;
  if (errno == EEXIST)
    return -1;
  struct stat st;
  if (fstatat(directoryFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
    errno = EEXIST;
    return -1;
  }
  return renameat(directoryFd, from, directoryFd, to);
}

// from and to are names in one directory (or host paths, with AT_FDCWD).
int RenameNoReplace(int directoryFd, const std::string &from, const std::string &to) {
  if (renameat2(directoryFd, from.c_str(), directoryFd, to.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
    return RenameByLink(directoryFd, from.c_str(), to.c_str());
  if (errno != EEXIST)
    return -1;
  // On a file system that ignores case, a change of case finds the file
  // itself under its new name; renaming it onto itself replaces nothing.
  struct stat a, b;
  if (fstatat(directoryFd, from.c_str(), &a, AT_SYMLINK_NOFOLLOW) == 0 &&
      fstatat(directoryFd, to.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(a, b) &&
      EqualIgnoringCase(HostNamePart(from), HostNamePart(to)))
    return renameat(directoryFd, from.c_str(), directoryFd, to.c_str());
  errno = EEXIST;
  return -1;
}

// The checks come first and the look at the name's file last, right before
// the unlink: what is left between the two is a window of two system calls.
int RemoveRegularFile(int directoryFd, const char *name, const ListedName *listed) {
  struct stat st, own;
  if (fstatat(directoryFd, name, &st, 0) != 0)
    return -1;
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    return -1;
  }
  // DOS refused to delete a read-only file; so do we. A read-only disk
  // says so itself.
  if (NotWritable(directoryFd, name, st)) {
    errno = errno == EROFS ? EROFS : EACCES;
    return -1;
  }
  if (listed && !IsStillListed(*listed, &own)) {
    errno = ENOENT;
    return -1;
  }
  return unlinkat(directoryFd, name, 0) == 0 ? 0 : -1;
}

// The rename is checked afterwards too: had another program put another
// file at the name between the check and the rename, that file is given its
// name back and nothing is renamed.
int RenameListed(const ListedName &listed, const char *newName) {
  std::string renamed = listed.hostPath.substr(0, listed.hostPath.size() - listed.name.size());
  struct stat own;
  if (!FitsPath(listed.hostPath) || !FitsPath(renamed + newName) || !IsStillListed(listed, &own)) {
    errno = ENOENT;
    return -1;
  }
  if (listed.name == newName)
    return 0;
  int directoryFd = listed.directoryFd;
  if (RenameNoReplace(directoryFd, listed.name, newName) != 0)
    return -1;
  struct stat moved;
  if (fstatat(directoryFd, newName, &moved, AT_SYMLINK_NOFOLLOW) != 0 ||
      IdentityOf(moved) != listed.identity) {
    RenameNoReplace(directoryFd, newName, listed.name);
    errno = ENOENT;
    return -1;
  }
  NoteListedRename(listed, newName);
  return 0;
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
  // Nor can one whose DOS path would not fit a path buffer.
  if (!FitsPath(DosPathOnDrive(drive, host)))
    return -1;
  SetDriveDirectory(drive, host);
  return DriveDirectory(drive) == host ? 0 : -1;
}

namespace {

// Each failure leaves its reason in errno, for _doserrno.
int RemoveDosPath(const char *path) {
  ListedName listed;
  if (path && FindListedName(path, &listed))
    return FitsPath(listed.hostPath)
               ? RemoveRegularFile(listed.directoryFd, listed.name.c_str(), &listed)
               : FailWith(ENAMETOOLONG);
  std::string host;
  if (!ResolvePath(path, &host, nullptr))
    return FailWith(ENOENT);
  return RemoveRegularFile(AT_FDCWD, host.c_str(), nullptr);
}

int RenameDosPath(const char *oldName, const char *newName) {
  if (!oldName || !newName || !ValidNewName(newName))
    return FailWith(EINVAL);
  ListedName listed;
  if (FindListedName(oldName, &listed))
    return RenameListed(listed, newName);
  std::string_view oldPart = LastPart(oldName);
  if (oldPart.empty() || oldPart == "." || oldPart == "..")
    return FailWith(EINVAL);
  std::string from;
  int drive = -1;
  // A drive's root or current directory ("c:") is not a name to rename.
  if (!ResolvePath(oldName, &from, &drive))
    return FailWith(ENOENT);
  if (drive >= 0 && (from == DriveRoot(drive) || from == DriveDirectory(drive)))
    return FailWith(EACCES);
  struct stat st;
  if (lstat(from.c_str(), &st) != 0)
    return -1;
  std::string to = from.substr(0, from.rfind('/') + 1) + newName;
  if (to == from)
    return 0;
  if (!FitsPath(to))
    return FailWith(ENAMETOOLONG);
  return RenameNoReplace(AT_FDCWD, from, to);
}

} // namespace

int _dos_remove(const char *path) {
  errno = 0;
  return NoteDosError(RemoveDosPath(path));
}

int _dos_rename(const char *oldName, const char *newName) {
  errno = 0;
  return NoteDosError(RenameDosPath(oldName, newName));
}

FILE *_dos_fopen(const char *path, const char *mode) {
  std::string host;
  bool truncate = false;
  int flags = mode ? FlagsOfMode(mode, &truncate) : -1;
  if (flags < 0)
    return nullptr;
  int fd = -1;
  if (!(flags & O_CREAT)) {
    fd = OpenDosFile(path, flags);
  } else if (ResolvePath(path, &host, nullptr)) {
    struct stat st;
    bool exists = lstat(host.c_str(), &st) == 0;
    fd = exists ? OpenRegularFile(host, flags & ~O_CREAT)
                : open(host.c_str(), flags | O_EXCL | O_CLOEXEC, 0666);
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
