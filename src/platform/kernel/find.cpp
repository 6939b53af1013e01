// The directory search of the DOS run-time. A search reads its directory
// once, keeps the matching names that come first in byte order ("." and
// ".." first, except at a drive root) and reports them one by one with DOS
// attributes, so the order never depends on the file system's own.
//
// A search of every name in a folder, as the program's scan is, makes the
// listing of that folder: each name it reports, with the file it stood
// for, and the folder's descriptor. A later operation on a listed name acts
// on that file in that folder, or on none (FindListedName). Other searches
// (the Open dialog's patterns) leave the listings alone.
#include "kernel/internal.h"
#include "kernel/kernel.h"
#include "win16.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/statvfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace kernel {

namespace {

// What a search knows of its folder: whether it lies on a file system
// mounted read-only, and who the user is.
struct FolderFacts {
  bool readOnly = false;
  uid_t user = 0;
};

uint8_t DosAttributes(int directoryFd, const char *name, const struct stat &own, struct stat *st,
                      const FolderFacts &folder);
void PackDosTime(time_t when, uint16_t *dosTime, uint16_t *dosDate);

// DOS error numbers, as the run-time returns them.
constexpr unsigned FileNotFound = 2;
constexpr unsigned PathNotFound = 3;
constexpr unsigned NoMoreFiles = 18;

// Bits that hide an entry unless the search's mask asks for them.
constexpr uint8_t SelectiveBits = _A_HIDDEN | _A_SYSTEM | _A_SUBDIR;

// Searches that are never finished must not pile up.
constexpr size_t MaxSearches = 32;

// What the last search of every name in one folder reported: each name and
// its file.
// Its names are kept in byte order, the search's own, and found by halving.
struct ListedEntry {
  std::string name;
  FileIdentity identity;
};
struct Listing {
  std::string hostDirectory;
  int directoryFd = -1;
  std::vector<ListedEntry> names;
  ~Listing() { close(directoryFd); }
  ListedEntry *Find(std::string_view name) {
    auto at = std::lower_bound(names.begin(), names.end(), name,
                               [](const ListedEntry &e, std::string_view n) { return e.name < n; });
    return at != names.end() && at->name == name ? &*at : nullptr;
  }
  void Note(const std::string &name, const FileIdentity &identity) {
    if (ListedEntry *known = Find(name)) {
      known->identity = identity;
      return;
    }
    auto at = names.empty() || names.back().name < name
                  ? names.end()
                  : std::lower_bound(
                        names.begin(), names.end(), name,
                        [](const ListedEntry &e, const std::string &n) { return e.name < n; });
    names.insert(at, ListedEntry{name, identity});
  }
};

// Only the last listing is kept: the program shows one folder at a time,
// and a folder it no longer shows must not be held open (a medium could
// not be unmounted).
std::shared_ptr<Listing> LastListing;

// What a name's lstat and its attributes said, read ahead for a large folder.
struct Looked {
  bool found = false;
  struct stat own;
  struct stat st;
  uint8_t attributes = 0;
};

struct Search {
  uint32_t serial = 0;
  int directoryFd = -1;
  FolderFacts folder;
  unsigned mask = 0;
  std::vector<std::string> names;
  std::vector<Looked> looked; // empty: each name is looked at when it is reached
  size_t next = 0;
  std::shared_ptr<Listing> listing;
};

std::map<find_t *, Search> Searches;
uint32_t LastSerial = 0;

void EndSearch(find_t *found) {
  auto it = Searches.find(found);
  if (it == Searches.end())
    return;
  close(it->second.directoryFd);
  Searches.erase(it);
}

// A search of every name in a folder starts the listing afresh.
std::shared_ptr<Listing> StartListing(const std::string &hostDirectory, int directoryFd) {
  int held = fcntl(directoryFd, F_DUPFD_CLOEXEC, 0);
  if (held < 0)
    return nullptr;
  LastListing = std::make_shared<Listing>();
  LastListing->hostDirectory = hostDirectory;
  LastListing->directoryFd = held;
  return LastListing;
}

const Listing *CurrentListing() {
  int drive = CurrentDrive();
  if (drive < 0 || !LastListing || LastListing->hostDirectory != DriveDirectory(drive))
    return nullptr;
  return LastListing.get();
}

void EndOldestSearch() {
  auto oldest = Searches.begin();
  for (auto it = Searches.begin(); it != Searches.end(); ++it)
    if (it->second.serial < oldest->second.serial)
      oldest = it;
  EndSearch(oldest->first);
}

// The directory part of a pattern (up to its last separator, or its drive)
// and the name part.
void SplitPattern(std::string_view pattern, std::string *directory, std::string *name) {
  bool native = !pattern.empty() && pattern[0] == '/';
  size_t cut = native ? pattern.rfind('/') : pattern.find_last_of("\\/");
  if (cut == std::string_view::npos && pattern.size() >= 2 && pattern[1] == ':' &&
      isalpha((unsigned char)pattern[0]))
    cut = 1;
  if (cut == std::string_view::npos) {
    directory->clear();
    *name = pattern;
    return;
  }
  *directory = pattern.substr(0, cut + 1);
  *name = pattern.substr(cut + 1);
}

bool IsDriveRoot(const std::string &hostDirectory, int drive) {
  if (drive < 0)
    return hostDirectory == "/";
  return hostDirectory == DriveRoot(drive);
}

// Only the names that come first in byte order are kept, however many the
// folder holds: whenever twice the limit are gathered, the ones past the
// limit go.
void KeepFirstNames(std::vector<std::string> *names) {
  if (names->size() <= MaxSearchNames)
    return;
  std::nth_element(names->begin(), names->begin() + MaxSearchNames, names->end());
  names->resize(MaxSearchNames);
}

// A name longer than a record holds is not reported: a cut name would be
// another file's, or none.
std::vector<std::string> ReadMatchingNames(int directoryFd, const std::string &pattern) {
  std::vector<std::string> names;
  int copy = dup(directoryFd);
  if (copy < 0)
    return names;
  DIR *dir = fdopendir(copy);
  if (!dir) {
    close(copy);
    return names;
  }
  while (dirent *entry = readdir(dir)) {
    const char *name = entry->d_name;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0 || strlen(name) >= sizeof(find_t::name))
      continue;
    if (MatchesPattern(pattern.c_str(), name))
      names.push_back(name);
    if (names.size() >= 2 * MaxSearchNames)
      KeepFirstNames(&names);
  }
  closedir(dir);
  KeepFirstNames(&names);
  std::sort(names.begin(), names.end());
  return names;
}

// The search's record of the file: its identity, in the bytes DOS kept for
// itself. A program may keep them to know the same file again.
void FillReserved(const FileIdentity &identity, find_t *found) {
  static_assert(sizeof identity.device + sizeof identity.inode + sizeof identity.kind <=
                sizeof found->reserved);
  memset(found->reserved, 0, sizeof found->reserved);
  uint8_t *at = found->reserved;
  memcpy(at, &identity.device, sizeof identity.device);
  memcpy(at + sizeof identity.device, &identity.inode, sizeof identity.inode);
  memcpy(at + sizeof identity.device + sizeof identity.inode, &identity.kind, sizeof identity.kind);
}

void Look(const Search &search, int directoryFd, const std::string &name, Looked *looked) {
  looked->found = fstatat(directoryFd, name.c_str(), &looked->own, AT_SYMLINK_NOFOLLOW) == 0;
  if (looked->found)
    looked->attributes =
        DosAttributes(directoryFd, name.c_str(), looked->own, &looked->st, search.folder);
}

// A folder of many names has each looked at by a few threads at once, as
// the search starts: one system call a name is most of a listing's time.
// Where no thread can be had, the names are looked at as they are reached.
constexpr size_t LookAheadFrom = 4096;
constexpr unsigned MaxLookers = 4;

void LookAhead(Search &search) {
  size_t count = search.names.size();
  if (count < LookAheadFrom)
    return;
  search.looked.resize(count);
  unsigned lookers = std::clamp(std::thread::hardware_concurrency(), 1u, MaxLookers);
  // Each thread through a descriptor of its own, so that they do not wait
  // on one another's hold of the same open directory.
  auto look = [&search](size_t from, size_t to) {
    int own = openat(search.directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int fd = own >= 0 ? own : search.directoryFd;
    for (size_t i = from; i < to; ++i)
      Look(search, fd, search.names[i], &search.looked[i]);
    if (own >= 0)
      close(own);
  };
  std::vector<std::thread> threads;
  for (unsigned k = 1; k < lookers; ++k) {
    size_t from = count * k / lookers, to = count * (k + 1) / lookers;
    try {
      threads.emplace_back(look, from, to);
    } catch (const std::system_error &) {
      look(from, to); // no thread to be had: this part here
    }
  }
  look(0, count / lookers);
  for (std::thread &thread : threads)
    thread.join();
}

// A name that is gone by the time it is looked at is not reported.
bool FillFound(const Search &search, size_t index, find_t *found, FileIdentity *identity) {
  const std::string &name = search.names[index];
  Looked here;
  if (search.looked.empty())
    Look(search, search.directoryFd, name, &here);
  const Looked &looked = search.looked.empty() ? here : search.looked[index];
  if (!looked.found || (looked.attributes & SelectiveBits & ~search.mask))
    return false;
  const struct stat &own = looked.own, &st = looked.st;
  uint8_t attributes = looked.attributes;
  *identity = IdentityOf(own);
  FillReserved(*identity, found);
  found->attrib = attributes;
  PackDosTime(st.st_mtime, &found->wr_time, &found->wr_date);
  bool sized = S_ISREG(st.st_mode);
  found->size = !sized ? 0 : st.st_size > INT32_MAX ? INT32_MAX : (int32_t)st.st_size;
  size_t length = std::min(name.size(), sizeof found->name - 1);
  memcpy(found->name, name.data(), length);
  found->name[length] = 0;
  return true;
}

unsigned Advance(find_t *found) {
  auto it = Searches.find(found);
  if (it == Searches.end() || it->second.serial != found->search)
    return NoMoreFiles;
  Search &search = it->second;
  while (search.next < search.names.size()) {
    size_t index = search.next++;
    const std::string &name = search.names[index];
    FileIdentity identity;
    if (!FillFound(search, index, found, &identity))
      continue;
    if (search.listing && name != "." && name != "..")
      search.listing->Note(name, identity);
    return 0;
  }
  EndSearch(found);
  return NoMoreFiles;
}

} // namespace

FileIdentity IdentityOf(const struct stat &st) {
  return FileIdentity{st.st_dev, st.st_ino, st.st_mode & S_IFMT};
}

namespace {

// Whether a listed file may be written, from its mode where that decides
// it, so that a folder of 100,000 names is not asked twice for each: the
// owner's bits are the owner's rights (an access list keeps them so), and
// root may write what has any write bit, on a file system mounted for
// writing. Anyone else's file is asked of the system.
bool ListedNotWritable(int directoryFd, const char *name, const struct stat &st,
                       const FolderFacts &folder) {
  if ((st.st_mode & 0222) == 0 || folder.readOnly)
    return true;
  if (folder.user == 0)
    return false;
  if (st.st_uid == folder.user)
    return (st.st_mode & 0200) == 0;
  return NotWritable(directoryFd, name, st);
}

// The DOS attribute bits of a directory entry, from its own lstat record:
// st receives the record of what a link leads to (a link that leads nowhere
// keeps its own record).
uint8_t DosAttributes(int directoryFd, const char *name, const struct stat &own, struct stat *st,
                      const FolderFacts &folder) {
  uint8_t attributes = 0;
  *st = own;
  if (S_ISLNK(own.st_mode) && fstatat(directoryFd, name, st, 0) != 0) {
    // A broken link or a link loop: the link itself is all there is.
    *st = own;
    attributes = _A_SYSTEM;
  } else if (S_ISDIR(st->st_mode)) {
    attributes = _A_SUBDIR;
  } else if (S_ISREG(st->st_mode)) {
    attributes = _A_ARCH;
  } else {
    attributes = _A_SYSTEM;
  }
  bool dotEntry = strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
  if (name[0] == '.' && !dotEntry)
    attributes |= _A_HIDDEN;
  if (!(attributes & _A_SYSTEM) && ListedNotWritable(directoryFd, name, *st, folder))
    attributes |= _A_RDONLY;
  return attributes;
}

} // namespace

bool NotWritable(int directoryFd, const char *name, const struct stat &st) {
  return (st.st_mode & 0222) == 0 || faccessat(directoryFd, name, W_OK, AT_EACCESS) != 0;
}

namespace {

void PackDosTime(time_t when, uint16_t *dosTime, uint16_t *dosDate) {
  tm local{};
  if (!localtime_r(&when, &local) || local.tm_year < 80) {
    *dosTime = 0;
    *dosDate = (1 << 5) | 1; // 1980-01-01
    return;
  }
  if (local.tm_year > 80 + 127) {
    *dosTime = (23 << 11) | (59 << 5) | 29;
    *dosDate = (127 << 9) | (12 << 5) | 31; // 2107-12-31, the last DOS date
    return;
  }
  *dosTime = (uint16_t)((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  *dosDate = (uint16_t)(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

} // namespace

bool MatchesPattern(const char *pattern, const char *name) {
  std::string_view p = pattern, n = name;
  // Greedy match with one point of return for the last '*': linear in
  // practice, quadratic at worst, never exponential.
  auto match = [](std::string_view p, std::string_view n) {
    size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
    while (ni < n.size()) {
      if (pi < p.size() && p[pi] == '*') {
        starP = pi++;
        starN = ni;
      } else if (pi < p.size() && (p[pi] == '?' || LowerAscii(p[pi]) == LowerAscii(n[ni]))) {
        ++pi;
        ++ni;
      } else if (starP != std::string_view::npos) {
        pi = starP + 1;
        ni = ++starN;
      } else {
        return false;
      }
    }
    while (pi < p.size() && p[pi] == '*')
      ++pi;
    return pi == p.size();
  };
  if (match(p, n))
    return true;
  bool anyExtension = p.size() >= 2 && p.substr(p.size() - 2) == ".*";
  return anyExtension && n.find('.') == std::string_view::npos &&
         match(p.substr(0, p.size() - 2), n);
}

bool FindListedName(std::string_view path, ListedName *listed) {
  if (path.empty() || path == "." || path == ".." || path.find('/') != std::string_view::npos)
    return false;
  const Listing *listing = CurrentListing();
  if (!listing)
    return false;
  const ListedEntry *entry = LastListing->Find(path);
  if (!entry)
    return false;
  listed->directoryFd = listing->directoryFd;
  listed->name = entry->name;
  listed->hostPath =
      listing->hostDirectory + (listing->hostDirectory == "/" ? "" : "/") + entry->name;
  listed->identity = entry->identity;
  return true;
}

bool IsStillListed(const ListedName &listed, struct stat *own) {
  return fstatat(listed.directoryFd, listed.name.c_str(), own, AT_SYMLINK_NOFOLLOW) == 0 &&
         IdentityOf(*own) == listed.identity;
}

void NoteListedRename(const ListedName &listed, const std::string &newName) {
  if (LastListing && LastListing->directoryFd == listed.directoryFd)
    LastListing->Note(newName, listed.identity);
}

void ResetSearches() {
  for (auto &[found, search] : Searches)
    close(search.directoryFd);
  Searches.clear();
  LastListing.reset();
}

} // namespace kernel

using namespace kernel;

unsigned _dos_findfirst(const char *pattern, unsigned attributes, find_t *found) {
  if (!found)
    return FileNotFound;
  EndSearch(found);
  found->search = 0;
  if (!pattern)
    return FileNotFound;
  std::string directory, name, hostDirectory;
  SplitPattern(pattern, &directory, &name);
  int drive = -1;
  if (name.empty() || !ResolvePath(directory.c_str(), &hostDirectory, &drive))
    return PathNotFound;
  int fd = open(hostDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return PathNotFound;
  if (Searches.size() >= MaxSearches)
    EndOldestSearch();
  Search search;
  search.serial = ++LastSerial;
  search.directoryFd = fd;
  struct statvfs volume;
  search.folder.readOnly = fstatvfs(fd, &volume) == 0 && (volume.f_flag & ST_RDONLY);
  search.folder.user = geteuid();
  search.mask = attributes;
  // Names the program lists must be listed names, or they would be looked
  // up as typed ones: without a listing the search fails.
  bool everyName = (name == "*.*" || name == "*") && (attributes & SelectiveBits) == SelectiveBits;
  if (everyName && !(search.listing = StartListing(hostDirectory, fd))) {
    close(fd);
    return PathNotFound;
  }
  std::vector<std::string> names = ReadMatchingNames(fd, name);
  if (!IsDriveRoot(hostDirectory, drive))
    for (const char *dots : {"..", "."})
      if (MatchesPattern(name.c_str(), dots))
        names.insert(names.begin(), dots);
  if (search.listing)
    search.listing->names.reserve(names.size());
  search.names = std::move(names);
  LookAhead(search);
  found->search = search.serial;
  Searches[found] = std::move(search);
  return Advance(found) == 0 ? 0 : FileNotFound;
}

unsigned _dos_findnext(find_t *found) {
  if (!found)
    return NoMoreFiles;
  return Advance(found);
}
