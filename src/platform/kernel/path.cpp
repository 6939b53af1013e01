// The DOS view of the host's file system: drive letters over host
// directories, a current directory per drive, and the translation of DOS,
// relative and native paths into host paths. Names are looked up without
// regard to case, as on DOS, but keep the host's case and length; a name
// that a search of the current directory reported is that name exactly.
#include "kernel/internal.h"
#include "kernel/kernel.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <unistd.h>

namespace kernel {

namespace {

constexpr int DriveCount = 26;
constexpr int DriveH = 'h' - 'a';

struct Drive {
  bool mapped = false;
  std::string root;      // normalized absolute host path
  std::string directory; // the drive's current directory, inside root
};

Drive Drives[DriveCount];
int Current = -1;
bool DrivesReady = false;
const std::string Empty;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::vector<std::string_view> SplitPath(std::string_view path, bool dosSeparators) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    bool end = i == path.size() || path[i] == '/' || (dosSeparators && path[i] == '\\');
    if (!end)
      continue;
    if (i > start)
      parts.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

std::string Join(const std::string &directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/')
    path += '/';
  path.append(name);
  return path;
}

std::string Parent(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

bool Exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The name as it is in the directory: the exact name when it exists, else
// the first name in byte order that differs only in the case of ASCII
// letters, else the name as given (a file about to be created, or none).
std::string MatchName(const std::string &directory, std::string_view name) {
  if (Exists(Join(directory, name)))
    return std::string(name);
  DIR *dir = opendir(directory.c_str());
  if (!dir)
    return std::string(name);
  std::string best;
  bool found = false;
  while (dirent *entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (EqualIgnoringCase(candidate, name) && (!found || candidate < best)) {
      best = candidate;
      found = true;
    }
  }
  closedir(dir);
  return found ? best : std::string(name);
}

// Walks the parts of a path from base, never above floor.
bool WalkParts(std::string base, const std::string &floor,
               const std::vector<std::string_view> &parts, std::string *hostPath) {
  for (std::string_view part : parts) {
    if (part == ".")
      continue;
    if (part == "..") {
      if (base == floor)
        return false;
      base = Parent(base);
      continue;
    }
    base = Join(base, MatchName(base, part));
  }
  *hostPath = base;
  return true;
}

std::string CanonicalDirectory(const std::string &path) {
  char *real = realpath(path.c_str(), nullptr);
  std::string result = real ? real : NormalizeHostPath(path);
  free(real);
  return result;
}

std::string UserName() {
  if (const char *user = getenv("USER"); user && *user)
    return user;
  if (const passwd *pw = getpwuid(geteuid()))
    return pw->pw_name;
  return "";
}

std::string HomeDirectory() {
  if (const char *home = getenv("HOME"); home && *home == '/')
    return home;
  if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
    return pw->pw_dir;
  return "";
}

// The mount points below a media folder, in byte order: a folder there that
// is not mounted (same device as its parent) is no medium.
std::vector<std::string> MountedMedia(const std::string &folder) {
  std::vector<std::string> found;
  struct stat parent;
  DIR *dir = opendir(folder.c_str());
  if (!dir)
    return found;
  if (stat(folder.c_str(), &parent) == 0) {
    while (dirent *entry = readdir(dir)) {
      std::string name = entry->d_name;
      struct stat st;
      std::string path = Join(folder, name);
      if (name != "." && name != ".." && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
          st.st_dev != parent.st_dev)
        found.push_back(path);
    }
  }
  closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

void MapDrive(int drive, const std::string &root) {
  Drives[drive].mapped = true;
  Drives[drive].root = CanonicalDirectory(root);
  Drives[drive].directory = Drives[drive].root;
}

void MapDefaultDrives() {
  MapDrive('c' - 'a', "/");
  std::string home = HomeDirectory();
  if (!home.empty() && IsDirectory(home))
    MapDrive(DriveH, home);
  std::string user = UserName();
  if (user.empty())
    return;
  int next = 'd' - 'a';
  for (const char *folder : {"/media/", "/run/media/"})
    for (const std::string &medium : MountedMedia(folder + user)) {
      if (next == DriveH)
        ++next;
      if (next >= DriveCount)
        return;
      MapDrive(next++, medium);
    }
}

// The [drives] section of system.ini: keys a to z (a colon after the letter
// is allowed), values absolute host directories. A section with at least one
// such key replaces the whole map; one without leaves the default, so a typo
// cannot leave the program without any drive.
bool MapConfiguredDrives(const std::string &windowsDirectory) {
  if (windowsDirectory.empty())
    return false;
  std::vector<std::pair<std::string, std::string>> entries;
  if (!ReadProfileSection(Join(windowsDirectory, "system.ini"), "drives", &entries))
    return false;
  bool any = false;
  for (auto &[key, value] : entries) {
    bool letterKey =
        (key.size() == 1 || (key.size() == 2 && key[1] == ':')) && isalpha((unsigned char)key[0]);
    if (!letterKey || value.empty() || value[0] != '/')
      continue;
    int drive = LowerAscii(key[0]) - 'a';
    if (!any)
      for (Drive &d : Drives)
        d = Drive{};
    any = true;
    MapDrive(drive, value);
  }
  return any;
}

// The drive that holds the working directory becomes current, at that
// directory (at its root when the DOS path would not fit a path buffer);
// else c:, else the first drive, at its root.
void ChooseCurrentDrive() {
  Current = -1;
  char *cwd = getcwd(nullptr, 0);
  if (cwd) {
    std::string here = NormalizeHostPath(cwd);
    free(cwd);
    Current = DriveOfHostPath(here);
    if (Current >= 0 && FitsPath(DosPathOnDrive(Current, here)))
      Drives[Current].directory = here;
  }
  if (Current < 0 && Drives['c' - 'a'].mapped)
    Current = 'c' - 'a';
  for (int d = 0; Current < 0 && d < DriveCount; ++d)
    if (Drives[d].mapped)
      Current = d;
}

void EnsureDrives() {
  if (!DrivesReady)
    StartDrives(KernelWindowsDirectory());
}

// A name that the directory search reported may hold a backslash or a colon,
// which a DOS path would read as a separator or a drive, and may differ from
// another file's name only in case. It means the listed file alone: it is
// never parsed, and never looked up without regard to case, even once the
// file is gone.
bool ResolveListedName(std::string_view path, std::string *hostPath, int *drive) {
  ListedName listed;
  if (!FindListedName(path, &listed))
    return false;
  *hostPath = listed.hostPath;
  *drive = Current;
  return true;
}

} // namespace

std::string NormalizeHostPath(const std::string &path) {
  std::vector<std::string_view> kept;
  for (std::string_view part : SplitPath(path, false)) {
    if (part == ".")
      continue;
    if (part == "..") {
      if (!kept.empty())
        kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string result;
  for (std::string_view part : kept) {
    result += '/';
    result.append(part);
  }
  return result.empty() ? "/" : result;
}

bool PathIsWithin(const std::string &path, const std::string &root) {
  if (root == "/")
    return !path.empty() && path[0] == '/';
  return path.compare(0, root.size(), root) == 0 &&
         (path.size() == root.size() || path[root.size()] == '/');
}

void StartDrives(const std::string &windowsDirectory) {
  for (Drive &d : Drives)
    d = Drive{};
  DrivesReady = true;
  if (!MapConfiguredDrives(windowsDirectory))
    MapDefaultDrives();
  ChooseCurrentDrive();
}

void ResetDrives() {
  for (Drive &d : Drives)
    d = Drive{};
  Current = -1;
  DrivesReady = false;
}

bool DriveMapped(int drive) {
  EnsureDrives();
  return drive >= 0 && drive < DriveCount && Drives[drive].mapped;
}

int CurrentDrive() {
  EnsureDrives();
  return Current;
}

const std::string &DriveRoot(int drive) {
  return DriveMapped(drive) ? Drives[drive].root : Empty;
}

const std::string &DriveDirectory(int drive) {
  return DriveMapped(drive) ? Drives[drive].directory : Empty;
}

void SetDriveDirectory(int drive, const std::string &hostDirectory) {
  if (DriveMapped(drive) && PathIsWithin(hostDirectory, Drives[drive].root))
    Drives[drive].directory = hostDirectory;
}

bool SetCurrentDrive(int drive) {
  if (!DriveMapped(drive))
    return false;
  Current = drive;
  return true;
}

int DriveOfHostPath(const std::string &hostPath) {
  EnsureDrives();
  int best = -1;
  for (int d = 0; d < DriveCount; ++d)
    if (Drives[d].mapped && PathIsWithin(hostPath, Drives[d].root) &&
        (best < 0 || Drives[d].root.size() > Drives[best].root.size()))
      best = d;
  return best;
}

std::string DosPathOnDrive(int drive, const std::string &hostPath) {
  if (!DriveMapped(drive) || !PathIsWithin(hostPath, Drives[drive].root))
    return "";
  std::string dos = {(char)('a' + drive), ':', '\\'};
  const std::string &root = Drives[drive].root;
  std::string rest = hostPath.substr(root == "/" ? 1 : root.size());
  if (!rest.empty() && rest[0] == '/')
    rest.erase(0, 1);
  std::replace(rest.begin(), rest.end(), '/', '\\');
  return dos + rest;
}

bool ResolvePath(const char *path, std::string *hostPath, int *drive) {
  EnsureDrives();
  if (!path)
    return false;
  std::string_view text = path;
  int ignored;
  if (!drive)
    drive = &ignored;
  // Each form gives its host path whole, and one the host cannot take is
  // refused, never cut.
  if (ResolveListedName(text, hostPath, drive))
    return FitsPath(*hostPath);
  if (!text.empty() && text[0] == '/') {
    // A native path: only '/' separates, and a backslash is part of a name.
    if (!WalkParts("/", "/", SplitPath(text, false), hostPath))
      return false;
    *drive = DriveOfHostPath(*hostPath);
    return FitsPath(*hostPath);
  }
  int d = Current;
  if (text.size() >= 2 && isalpha((unsigned char)text[0]) && text[1] == ':') {
    d = LowerAscii(text[0]) - 'a';
    text.remove_prefix(2);
  }
  if (!DriveMapped(d))
    return false;
  const Drive &on = Drives[d];
  std::string base = !text.empty() && IsSeparator(text[0]) ? on.root : on.directory;
  *drive = d;
  return WalkParts(base, on.root, SplitPath(text, true), hostPath) && FitsPath(*hostPath);
}

bool ToHostPath(const char *dosPath, std::string *hostPath) {
  return ResolvePath(dosPath, hostPath, nullptr);
}

std::string ToDosPath(const std::string &hostPath) {
  if (hostPath.empty() || hostPath[0] != '/')
    return "";
  std::string path = NormalizeHostPath(hostPath);
  return DosPathOnDrive(DriveOfHostPath(path), path);
}

} // namespace kernel
