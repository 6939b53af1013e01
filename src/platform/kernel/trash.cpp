// The trash, as the freedesktop.org trash specification lays it out: a file
// on the home file system goes to $XDG_DATA_HOME/Trash (~/.local/share/Trash),
// a file on another to $topdir/.Trash/$uid (where $topdir/.Trash is a real
// directory with the sticky bit) or else $topdir/.Trash-$uid. Its
// .trashinfo is made first, with O_EXCL under a name no other file of the
// trash holds, then the file is renamed into files/ under the same name.
// The move acts as a delete does: on the listed name in the listed folder,
// only while it is still the file that was listed, checked again after the
// move (a file put in its place meanwhile goes back).
#include "kernel/internal.h"

#include "kernel/kernel.h"
#include "text/characters.h"
#include "win16.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace kernel {

namespace {

constexpr mode_t PrivateDirectory = 0700;
constexpr const char InfoSuffix[] = ".trashinfo";
constexpr size_t InfoSuffixLength = sizeof InfoSuffix - 1;
constexpr size_t MaxNameBytes = 255;
// Names tried for one file before the trash counts as full.
constexpr int MaxTrashNames = 10000;

int OpenDirectoryAt(int parentFd, const char *name) {
  return openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The directory name in parentFd, made private if it is missing; a link
// there is not followed.
int MakeDirectoryAt(int parentFd, const char *name) {
  if (mkdirat(parentFd, name, PrivateDirectory) != 0 && errno != EEXIST)
    return -1;
  return OpenDirectoryAt(parentFd, name);
}

// Each missing folder of an absolute path, made private; the last one
// opened.
int MakePath(const std::string &path) {
  if (path.empty() || path[0] != '/')
    return -1;
  int fd = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  size_t at = 1;
  while (fd >= 0 && at < path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos)
      end = path.size();
    std::string part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty() || part == ".")
      continue;
    int next = part == ".." ? -1 : MakeDirectoryAt(fd, part.c_str());
    close(fd);
    fd = next;
  }
  return fd;
}

bool OpenFilesAndInfo(int trashFd, TrashDirectory *trash) {
  trash->filesFd = MakeDirectoryAt(trashFd, "files");
  trash->infoFd = MakeDirectoryAt(trashFd, "info");
  close(trashFd);
  if (trash->filesFd >= 0 && trash->infoFd >= 0)
    return true;
  CloseTrash(trash);
  return false;
}

// A trash directory of the user's own: a real directory (it was opened
// without following a link) that the user owns.
bool IsOwnDirectory(int fd) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

std::string DataHome() {
  if (const char *data = getenv("XDG_DATA_HOME"); data && data[0] == '/')
    return data;
  if (const char *home = getenv("HOME"); home && home[0] == '/')
    return std::string(home) + "/.local/share";
  return "";
}

// The nearest folder of path that exists, for the device it lies on.
bool DeviceOfNearestFolder(std::string path, dev_t *device) {
  struct stat st;
  while (!path.empty()) {
    if (stat(path.c_str(), &st) == 0) {
      *device = st.st_dev;
      return true;
    }
    size_t cut = path.rfind('/');
    path = cut == 0 ? "/" : cut == std::string::npos ? "" : path.substr(0, cut);
  }
  return false;
}

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         strchr("-_.!~*'()/", c) != nullptr;
}

// The path as the trash info holds it: every byte but the unreserved ones
// and the slashes as %XX.
std::string EscapePath(const std::string &path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string escaped;
  for (unsigned char c : path) {
    if (c && Unreserved(c)) {
      escaped += (char)c;
    } else {
      escaped += '%';
      escaped += hex[c >> 4];
      escaped += hex[c & 15];
    }
  }
  return escaped;
}

std::string InfoText(const std::string &path) {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char date[32];
  strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + EscapePath(path) + "\nDeletionDate=" + date + "\n";
}

// The start of a name short enough to take the info suffix and a number,
// cut between two characters, so that none is split (the info keeps the
// whole name).
std::string TrashStem(const std::string &name) {
  size_t room = MaxNameBytes - InfoSuffixLength - 6;
  if (name.size() <= room)
    return name;
  return name.substr(0, characters::StartOf(name, room));
}

// The n-th name tried: the file's own, then a number before its extension.
std::string TrashName(const std::string &stem, int n) {
  if (n == 1)
    return stem;
  size_t dot = stem.rfind('.');
  if (dot == std::string::npos || dot == 0)
    dot = stem.size();
  return stem.substr(0, dot) + "." + std::to_string(n) + stem.substr(dot);
}

// Makes the info file of a name no entry of the trash holds; its name is
// left in trashName. -1 with errno when none could be made.
int MakeInfoFile(const TrashDirectory &trash, const std::string &stem, std::string *trashName) {
  for (int n = 1; n <= MaxTrashNames; ++n) {
    std::string candidate = TrashName(stem, n);
    struct stat st;
    if (fstatat(trash.filesFd, candidate.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      continue; // a file of the trash without its info: its name is taken
    int fd = openat(trash.infoFd, (candidate + InfoSuffix).c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      *trashName = candidate;
      return fd;
    }
    if (errno != EEXIST)
      return -1;
  }
  errno = ENOSPC;
  return -1;
}

int RenameIntoTrash(int directoryFd, const char *name, int filesFd, const char *trashName) {
  if (renameat2(directoryFd, name, filesFd, trashName, RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
    return -1;
  struct stat st;
  if (fstatat(filesFd, trashName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return renameat(directoryFd, name, filesFd, trashName);
}

// The file that a listed name or a path names now: its folder, its name in
// it, the path the info records and the identity it must keep.
struct TrashedFile {
  int directoryFd = -1;
  bool ownsDirectory = false;
  std::string name;
  std::string hostPath;
  std::string hostDirectory;
  FileIdentity identity;
  ~TrashedFile() {
    if (ownsDirectory)
      close(directoryFd);
  }
};

bool FindTrashedFile(const char *path, TrashedFile *file) {
  ListedName listed;
  if (FindListedName(path, &listed)) {
    file->directoryFd = listed.directoryFd;
    file->name = listed.name;
    file->hostPath = listed.hostPath;
    file->hostDirectory = listed.hostPath.substr(0, listed.hostPath.size() - listed.name.size());
    file->identity = listed.identity;
    return true;
  }
  std::string host;
  if (!ResolvePath(path, &host, nullptr) || host == "/")
    return false;
  size_t cut = host.rfind('/');
  file->hostDirectory = host.substr(0, cut + 1);
  file->name = host.substr(cut + 1);
  file->hostPath = host;
  file->directoryFd = open(file->hostDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  file->ownsDirectory = file->directoryFd >= 0;
  struct stat own;
  if (!file->ownsDirectory ||
      fstatat(file->directoryFd, file->name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  file->identity = IdentityOf(own);
  return true;
}

bool StillTheFile(const TrashedFile &file, struct stat *own) {
  return fstatat(file.directoryFd, file.name.c_str(), own, AT_SYMLINK_NOFOLLOW) == 0 &&
         IdentityOf(*own) == file.identity;
}

// The same rules as a delete: a regular file (or a link to one) that the
// user may write; a read-only file stays where it is.
bool MayTrash(const TrashedFile &file, struct stat *own) {
  struct stat st;
  if (!FitsPath(file.hostPath) || !StillTheFile(file, own) ||
      fstatat(file.directoryFd, file.name.c_str(), &st, 0) != 0 || !S_ISREG(st.st_mode))
    return false;
  return !NotWritable(file.directoryFd, file.name.c_str(), st);
}

// The path the info records: absolute for the home trash, relative to the
// top directory for a trash there, as the specification allows, so that a
// medium mounted elsewhere later still knows its files.
std::string RecordedPath(const TrashedFile &file, const TrashDirectory &trash) {
  if (trash.topdir.empty())
    return file.hostPath;
  std::string top = trash.topdir == "/" ? "/" : trash.topdir + "/";
  if (file.hostPath.rfind(top, 0) == 0)
    return file.hostPath.substr(top.size());
  return file.hostPath;
}

TrashResult MoveInto(const TrashedFile &file, TrashDirectory &trash) {
  std::string stem = TrashStem(file.name), trashName;
  for (int attempt = 0; attempt < MaxTrashNames; ++attempt) {
    int info = MakeInfoFile(trash, stem, &trashName);
    if (info < 0)
      return TrashResult::NoTrash;
    bool written = WriteAll(info, InfoText(RecordedPath(file, trash))) && fsync(info) == 0;
    close(info);
    std::string infoName = trashName + InfoSuffix;
    struct stat own;
    if (!written || !StillTheFile(file, &own)) {
      unlinkat(trash.infoFd, infoName.c_str(), 0);
      return written ? TrashResult::NotFound : TrashResult::NoTrash;
    }
    if (RenameIntoTrash(file.directoryFd, file.name.c_str(), trash.filesFd, trashName.c_str()) !=
        0) {
      int error = errno;
      unlinkat(trash.infoFd, infoName.c_str(), 0);
      if (error == EEXIST)
        continue; // another program took the name meanwhile: the next one
      return error == EXDEV ? TrashResult::NoTrash : TrashResult::Refused;
    }
    struct stat moved;
    if (fstatat(trash.filesFd, trashName.c_str(), &moved, AT_SYMLINK_NOFOLLOW) != 0 ||
        IdentityOf(moved) != file.identity) {
      // Another file was put at the name between the check and the move:
      // it goes back, and nothing is trashed.
      RenameIntoTrash(trash.filesFd, trashName.c_str(), file.directoryFd, file.name.c_str());
      unlinkat(trash.infoFd, infoName.c_str(), 0);
      return TrashResult::NotFound;
    }
    return TrashResult::Moved;
  }
  return TrashResult::NoTrash;
}

// Moved here means found, and the user may trash it.
TrashResult FindFileToTrash(const char *path, TrashedFile *file, struct stat *own) {
  if (!path || !FindTrashedFile(path, file) || !StillTheFile(*file, own))
    return TrashResult::NotFound;
  return MayTrash(*file, own) ? TrashResult::Moved : TrashResult::Refused;
}

// The mount point above a folder: the last folder up the path on the same
// device.
std::string TopDirectoryOf(std::string folder, dev_t device) {
  while (folder.size() > 1 && folder.back() == '/')
    folder.pop_back();
  while (folder != "/") {
    size_t cut = folder.rfind('/');
    std::string parent = cut == 0 ? "/" : folder.substr(0, cut);
    struct stat st;
    if (stat(parent.c_str(), &st) != 0 || st.st_dev != device)
      break;
    folder = parent;
  }
  return folder;
}

} // namespace

void CloseTrash(TrashDirectory *trash) {
  for (int *fd : {&trash->filesFd, &trash->infoFd}) {
    if (*fd >= 0)
      close(*fd);
    *fd = -1;
  }
}

namespace {

// The home trash, if it lies on the device (made where it is missing).
bool OpenHomeTrash(dev_t device, TrashDirectory *trash) {
  std::string data = DataHome();
  dev_t dataDevice = 0;
  if (data.empty() || !DeviceOfNearestFolder(data, &dataDevice) || dataDevice != device)
    return false;
  int dataFd = MakePath(data);
  if (dataFd < 0)
    return false;
  int trashFd = MakeDirectoryAt(dataFd, "Trash");
  close(dataFd);
  struct stat st;
  if (trashFd < 0 || fstat(trashFd, &st) != 0 || st.st_dev != device) {
    if (trashFd >= 0)
      close(trashFd);
    return false;
  }
  trash->topdir.clear();
  return OpenFilesAndInfo(trashFd, trash);
}

} // namespace

bool OpenTopdirTrash(const std::string &topdir, TrashDirectory *trash) {
  int topFd = open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (topFd < 0)
    return false;
  std::string uid = std::to_string(geteuid());
  int trashFd = -1;
  // $topdir/.Trash serves when the administrator made it: a real directory
  // with the sticky bit; the user's own folder in it is made as needed.
  struct stat shared;
  int sharedFd = OpenDirectoryAt(topFd, ".Trash");
  if (sharedFd >= 0 && fstat(sharedFd, &shared) == 0 && (shared.st_mode & S_ISVTX)) {
    trashFd = MakeDirectoryAt(sharedFd, uid.c_str());
    if (!IsOwnDirectory(trashFd) && trashFd >= 0) {
      close(trashFd);
      trashFd = -1;
    }
  }
  if (sharedFd >= 0)
    close(sharedFd);
  if (trashFd < 0) {
    trashFd = MakeDirectoryAt(topFd, (".Trash-" + uid).c_str());
    if (!IsOwnDirectory(trashFd) && trashFd >= 0) {
      close(trashFd);
      trashFd = -1;
    }
  }
  close(topFd);
  if (trashFd < 0)
    return false;
  trash->topdir = topdir;
  return OpenFilesAndInfo(trashFd, trash);
}

TrashResult MoveToTrashIn(const char *path, TrashDirectory &trash) {
  TrashedFile file;
  struct stat own;
  TrashResult found = FindFileToTrash(path, &file, &own);
  return found == TrashResult::Moved ? MoveInto(file, trash) : found;
}

TrashResult MoveToTrash(const char *path) {
  TrashedFile file;
  struct stat own;
  TrashResult found = FindFileToTrash(path, &file, &own);
  if (found != TrashResult::Moved)
    return found;
  TrashDirectory trash;
  if (!OpenHomeTrash(own.st_dev, &trash) &&
      !OpenTopdirTrash(TopDirectoryOf(file.hostDirectory, own.st_dev), &trash))
    return TrashResult::NoTrash;
  TrashResult result = MoveInto(file, trash);
  CloseTrash(&trash);
  return result;
}

} // namespace kernel
