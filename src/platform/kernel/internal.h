// What the files of KERNEL share among themselves; other layers use kernel.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace kernel {

// The largest global block: big enough for any picture the program can show
// (16384 x 16384 at 32 bits), small enough that a size read from a hostile
// header fails at once instead of committing the machine's memory.
constexpr size_t MaxGlobalBlock = size_t(1) << 30;

// Profile files larger than this are not profiles: reads give the defaults
// and writes refuse, leaving the file as it is.
constexpr size_t MaxProfileBytes = size_t(1) << 20;

// A directory search reports at most this many names: the ones that come
// first in its order, however many the folder holds.
constexpr size_t MaxSearchNames = 100000;

// The longest path, host or DOS, its terminating zero included (the host's
// limit, and what the program's path buffers hold): a longer one is refused,
// never cut.
constexpr size_t MaxPath = 4096;
inline bool FitsPath(const std::string &path) {
  return path.size() < MaxPath;
}

// Returns result; a failure (not 0) sets _doserrno to the DOS error code of
// the host's reason in errno. FailWith sets errno and returns -1.
int NoteDosError(int result);
int FailWith(int hostError);

void ResetMemory();
void ResetFiles();
void ResetSearches();
void ResetDrives();
void ResetProfiles(); // pending writes are dropped

// Drives, 0 = a:. The drive map and each drive's current directory (a host
// path inside the drive's root).
void StartDrives(const std::string &windowsDirectory);
bool DriveMapped(int drive);
int CurrentDrive(); // -1 when no drive is mapped
const std::string &DriveRoot(int drive);
const std::string &DriveDirectory(int drive);
void SetDriveDirectory(int drive, const std::string &hostDirectory);
bool SetCurrentDrive(int drive);
// The drive whose root is the longest prefix of an absolute host path, or -1.
int DriveOfHostPath(const std::string &hostPath);
// "c:\" for the root, "c:\dir\sub" below it; "" when the path is not on the drive.
std::string DosPathOnDrive(int drive, const std::string &hostPath);

// A DOS, relative or native path turned into a host path. drive is the drive
// the path was taken on (-1 for a native path outside every drive).
bool ResolvePath(const char *path, std::string *hostPath, int *drive);
// Lexical clean-up of an absolute host path: no ".", "..", doubled or
// trailing slashes.
std::string NormalizeHostPath(const std::string &path);
bool PathIsWithin(const std::string &path, const std::string &root);

// Opens a regular file without ever blocking: a FIFO, device or directory
// is refused before it is opened. Returns the descriptor or -1.
int OpenRegularFile(const std::string &hostPath, int accessFlags);
// OpenRegularFile of a DOS path; a listed name opens in its listed folder.
int OpenDosFile(const char *path, int accessFlags);

// The file a name stood for when a directory search reported it: the name's
// own entry (a link is the link), not what it leads to.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  mode_t kind = 0; // the S_IFMT bits
  bool operator==(const FileIdentity &) const = default;
};
FileIdentity IdentityOf(const struct stat &st);

// A name that a search of the current directory reported, exactly as it
// was reported: it is that one name in that folder, never a path and never
// another case of it. Operations on it act relative to the folder as it was
// listed (its descriptor is held from the search) and only while the name
// still is the file that was listed.
struct ListedName {
  int directoryFd = -1;
  std::string name;
  std::string hostPath; // the listed folder's path and the name
  FileIdentity identity;
};
bool FindListedName(std::string_view path, ListedName *listed);
// True when the name in the listed folder is still the file that was
// listed; own receives its lstat record.
bool IsStillListed(const ListedName &listed, struct stat *own);
// After a rename of a listed name: the new name stands for the same file.
void NoteListedRename(const ListedName &listed, const std::string &newName);

// A trash directory's files/ and info/ folders, opened; topdir is the top
// directory of the file system it serves, empty for the home trash.
struct TrashDirectory {
  int filesFd = -1;
  int infoFd = -1;
  std::string topdir;
};
// $topdir/.Trash/$uid where $topdir/.Trash may serve, else $topdir/.Trash-$uid.
bool OpenTopdirTrash(const std::string &topdir, TrashDirectory *trash);
void CloseTrash(TrashDirectory *trash);
enum class TrashResult;
// MoveToTrash into a given trash directory.
TrashResult MoveToTrashIn(const char *path, TrashDirectory &trash);

// The user may not write it: no write permission, or no write bit at all
// (so a file marked read-only stays read-only also for root).
bool NotWritable(int directoryFd, const char *name, const struct stat &st);

// Every key and value of a section of a profile file given by host path,
// in file order. False when the file or the section is missing or refused.
bool ReadProfileSection(const std::string &hostPath, const std::string &section,
                        std::vector<std::pair<std::string, std::string>> *entries);

// Writes all of text, going on after a signal; false when the file took
// less.
bool WriteAll(int fd, const std::string &text);

// Byte helpers shared by the run-time functions.
char LowerAscii(char c);
// The text without the blanks at its two ends.
std::string_view TrimBlanks(std::string_view text, std::string_view blanks = " \t");
bool EqualIgnoringCase(std::string_view a, std::string_view b);

} // namespace kernel
