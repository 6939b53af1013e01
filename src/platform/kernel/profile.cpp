// Private profile files ("[section]" lines and "key=value" lines). Reading
// takes the file as untrusted text; writing changes only the line it must
// and puts the whole file in place at once, so a failed write leaves the
// old file as it was. A file over 1 MiB or holding a zero byte is no
// profile: reads give the defaults and writes refuse, leaving it alone.
//
// Writes made while a message is handled are kept and committed together
// when it has been handled, in one replacement per file: a crash at any
// moment leaves the old settings or the new ones, never a mixture. The
// temporary a crash leaves behind is removed by the next write.
#include "kernel/internal.h"

#include "host/host.h"
#include "kernel/kernel.h"
#include "win16.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>

namespace kernel {

namespace {

enum class Load { Missing, Loaded, Refused };

// One line of the file as it was read, its end of line included.
struct ProfileFile {
  std::vector<std::string> lines;
  std::string newline = "\n";
};

// A write waiting for the end of the message being handled.
struct PendingWrite {
  std::string target; // the file it replaces (a link followed)
  ProfileFile file;
  bool makeWindowsDirectory = false;
};

int BatchDepth = 0;
std::map<std::string, PendingWrite> Pending; // by host path

std::string_view Content(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  return line;
}

// "[name]" gives the section's name.
bool SectionOf(std::string_view line, std::string_view *name) {
  std::string_view text = TrimBlanks(Content(line));
  if (text.empty() || text[0] != '[')
    return false;
  size_t close = text.find(']');
  *name = TrimBlanks(text.substr(1, close == std::string_view::npos ? text.npos : close - 1));
  return true;
}

// "key=value" gives both; comments (';') and other lines give nothing.
bool KeyOf(std::string_view line, std::string_view *key, std::string_view *value) {
  std::string_view text = TrimBlanks(Content(line));
  size_t equals = text.find('=');
  if (text.empty() || text[0] == ';' || text[0] == '[' || equals == std::string_view::npos)
    return false;
  *key = TrimBlanks(text.substr(0, equals));
  if (value)
    *value = TrimBlanks(text.substr(equals + 1));
  return !key->empty();
}

std::string Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// A write that waits is what the file holds for every read.
Load ReadProfile(const std::string &hostPath, ProfileFile *file) {
  if (auto it = Pending.find(hostPath); it != Pending.end()) {
    *file = it->second.file;
    return Load::Loaded;
  }
  int fd = OpenRegularFile(hostPath, O_RDONLY);
  if (fd < 0)
    return errno == ENOENT ? Load::Missing : Load::Refused;
  std::string text;
  char chunk[65536];
  bool tooLarge = false;
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    text.append(chunk, (size_t)got);
    if (text.size() > MaxProfileBytes) {
      tooLarge = true;
      break;
    }
  }
  close(fd);
  if (tooLarge || text.find('\0') != std::string::npos)
    return Load::Refused;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    file->lines.push_back(text.substr(start, end - start));
    start = end;
  }
  if (!file->lines.empty() && Content(file->lines[0]).size() + 2 == file->lines[0].size())
    file->newline = "\r\n";
  return Load::Loaded;
}

// The value of a key: the first match in the first section of that name
// that holds it.
bool FindValue(const ProfileFile &file, std::string_view section, std::string_view key,
               std::string *value) {
  bool inSection = false;
  for (const std::string &line : file.lines) {
    std::string_view name, k, v;
    if (SectionOf(line, &name))
      inSection = EqualIgnoringCase(name, section);
    else if (inSection && KeyOf(line, &k, &v) && EqualIgnoringCase(k, key)) {
      *value = Unquoted(v);
      return true;
    }
  }
  return false;
}

std::vector<std::string> SectionNames(const ProfileFile &file) {
  std::vector<std::string> names;
  for (const std::string &line : file.lines) {
    std::string_view name;
    if (SectionOf(line, &name))
      names.emplace_back(name);
  }
  return names;
}

std::vector<std::pair<std::string, std::string>>
SectionEntries(const ProfileFile &file, std::string_view section, bool *found) {
  std::vector<std::pair<std::string, std::string>> entries;
  bool inSection = false;
  *found = false;
  for (const std::string &line : file.lines) {
    std::string_view name, k, v;
    if (SectionOf(line, &name)) {
      inSection = EqualIgnoringCase(name, section);
      *found = *found || inSection;
    } else if (inSection && KeyOf(line, &k, &v)) {
      entries.emplace_back(std::string(k), Unquoted(v));
    }
  }
  return entries;
}

std::string HostProfilePath(LPCSTR file) {
  if (!file || !*file)
    return "";
  std::string name = file;
  if (name.find_first_of("\\/:") == std::string::npos) {
    // The Windows directory is a host path; the name in it ignores case.
    const std::string &windows = KernelWindowsDirectory();
    std::string host;
    if (windows.empty() || !ToHostPath((windows + "/" + name).c_str(), &host))
      return "";
    return host;
  }
  std::string host;
  return ToHostPath(file, &host) ? host : "";
}

// Changes the lines for one write; false when nothing changed.
bool DeleteSection(ProfileFile *file, std::string_view section) {
  std::vector<std::string> kept;
  bool inSection = false, changed = false;
  for (std::string &line : file->lines) {
    std::string_view name;
    if (SectionOf(line, &name))
      inSection = EqualIgnoringCase(name, section);
    if (inSection)
      changed = true;
    else
      kept.push_back(std::move(line));
  }
  file->lines = std::move(kept);
  return changed;
}

bool DeleteKey(ProfileFile *file, std::string_view section, std::string_view key) {
  std::vector<std::string> kept;
  bool inSection = false, changed = false;
  for (std::string &line : file->lines) {
    std::string_view name, k;
    if (SectionOf(line, &name))
      inSection = EqualIgnoringCase(name, section);
    else if (inSection && KeyOf(line, &k, nullptr) && EqualIgnoringCase(k, key)) {
      changed = true;
      continue;
    }
    kept.push_back(std::move(line));
  }
  file->lines = std::move(kept);
  return changed;
}

void EndLastLine(ProfileFile *file) {
  if (!file->lines.empty() && file->lines.back().back() != '\n')
    file->lines.back() += file->newline;
}

bool SetKey(ProfileFile *file, std::string_view section, std::string_view key,
            std::string_view value) {
  auto &lines = file->lines;
  size_t insertAt = std::string::npos; // after the last key line of the section
  bool inSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view name, k;
    if (SectionOf(lines[i], &name)) {
      if (insertAt != std::string::npos)
        break;
      inSection = EqualIgnoringCase(name, section);
      if (inSection)
        insertAt = i + 1;
      continue;
    }
    if (!inSection)
      continue;
    if (!TrimBlanks(Content(lines[i])).empty())
      insertAt = i + 1;
    if (KeyOf(lines[i], &k, nullptr) && EqualIgnoringCase(k, key)) {
      std::string &line = lines[i];
      size_t start = line.find('=') + 1;
      while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
        ++start;
      std::string ending = line.substr(Content(line).size());
      std::string updated = line.substr(0, start) + std::string(value) + ending;
      if (updated == line)
        return false;
      line = updated;
      return true;
    }
  }
  std::string entry = std::string(key) + "=" + std::string(value) + file->newline;
  if (insertAt != std::string::npos) {
    if (insertAt == lines.size())
      EndLastLine(file);
    lines.insert(lines.begin() + (long)insertAt, entry);
    return true;
  }
  EndLastLine(file);
  if (!lines.empty() && !TrimBlanks(Content(lines.back())).empty())
    lines.push_back(file->newline);
  lines.push_back("[" + std::string(section) + "]" + file->newline);
  lines.push_back(entry);
  return true;
}

mode_t NewFileMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// A temporary is ".NAME.XXXXXX" beside the file it replaces.
bool IsTemporaryOf(std::string_view candidate, std::string_view base) {
  size_t prefix = base.size() + 2;
  if (candidate.size() != prefix + 6 || candidate[0] != '.' ||
      candidate.substr(1, base.size()) != base || candidate[prefix - 1] != '.')
    return false;
  for (char c : candidate.substr(prefix))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
      return false;
  return true;
}

// Its writer holds a lock on a temporary from its making to its rename, so
// one that can be locked has no writer left: a crash left it, and it goes.
void RemoveLeftTemporaries(const std::string &directory, const std::string &base) {
  int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0)
    return;
  int listing = dup(dir);
  DIR *entries = listing >= 0 ? fdopendir(listing) : nullptr;
  if (!entries && listing >= 0)
    close(listing);
  while (entries) {
    dirent *entry = readdir(entries);
    if (!entry)
      break;
    if (!IsTemporaryOf(entry->d_name, base))
      continue;
    int fd = openat(dir, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat held, named;
    if (fd >= 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dir, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev)
      unlinkat(dir, entry->d_name, 0);
    if (fd >= 0)
      close(fd);
  }
  if (entries)
    closedir(entries);
  close(dir);
}

// A new temporary, locked; a cleaner may have taken one between its making
// and the lock, and then another is made.
int MakeLockedTemporary(std::string *temporary, const std::string &pattern) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    *temporary = pattern;
    int fd = mkostemp(temporary->data(), O_CLOEXEC);
    if (fd < 0)
      return -1;
    struct stat held, named;
    if (flock(fd, LOCK_EX) == 0 && fstat(fd, &held) == 0 &&
        lstat(temporary->c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev)
      return fd;
    close(fd);
  }
  return -1;
}

// Writes text to a temporary file beside target and renames it over the
// target, keeping the old file's mode; the old file stays on any failure.
bool ReplaceFile(const std::string &target, const std::string &text) {
  struct stat old;
  bool exists = stat(target.c_str(), &old) == 0;
  size_t slash = target.rfind('/');
  std::string directory = target.substr(0, slash == 0 ? 1 : slash);
  std::string base = target.substr(slash + 1);
  RemoveLeftTemporaries(directory, base);
  std::string temporary;
  int fd = MakeLockedTemporary(&temporary, target.substr(0, slash + 1) + "." + base + ".XXXXXX");
  if (fd < 0)
    return false;
  bool ok = WriteAll(fd, text) && fchmod(fd, exists ? old.st_mode & 07777 : NewFileMode()) == 0;
  if (ok && exists && (old.st_uid != geteuid() || old.st_gid != getegid()))
    (void)!fchown(fd, old.st_uid, old.st_gid); // keeps the owner where allowed
  ok = ok && fsync(fd) == 0;
  ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok)
    unlink(temporary.c_str());
  close(fd); // the lock goes with it, once the temporary is in place or gone
  if (!ok)
    return false;
  int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir); // the rename itself reaches the disk; nothing to do if it cannot
    close(dir);
  }
  return true;
}

// The file a write goes to: a link is followed, so the link stays a link.
bool WriteTarget(const std::string &hostPath, std::string *target) {
  struct stat st;
  if (lstat(hostPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    *target = hostPath;
    return true;
  }
  char *real = realpath(hostPath.c_str(), nullptr);
  if (!real)
    return false;
  *target = real;
  free(real);
  return true;
}

bool CommitWrite(const PendingWrite &write) {
  if (write.makeWindowsDirectory)
    platform::MakeDirectories(KernelWindowsDirectory());
  std::string text;
  for (const std::string &line : write.file.lines)
    text += line;
  return ReplaceFile(write.target, text);
}

bool ValidSection(std::string_view s) {
  return !s.empty() && s.find_first_of("]\r\n") == std::string_view::npos;
}

bool ValidKey(std::string_view k) {
  return !k.empty() && k[0] != '[' && k[0] != ';' &&
         k.find_first_of("=\r\n") == std::string_view::npos;
}

bool ValidValue(std::string_view v) {
  return v.find_first_of("\r\n") == std::string_view::npos;
}

// Copies names into a buffer, each ended by a zero and the list by another;
// a list that does not fit is cut, and then size - 2 is returned.
int CopyNameList(const std::vector<std::string> &names, char *buffer, int size) {
  if (size < 2) {
    if (size == 1)
      buffer[0] = 0;
    return 0;
  }
  size_t room = (size_t)size - 1, used = 0;
  for (const std::string &name : names) {
    if (used + name.size() + 1 > room) {
      size_t part = room - used > 0 ? room - used - 1 : 0;
      memcpy(buffer + used, name.data(), part);
      buffer[used + part] = 0;
      buffer[size - 1] = 0;
      return size - 2;
    }
    memcpy(buffer + used, name.c_str(), name.size() + 1);
    used += name.size() + 1;
  }
  buffer[used] = 0;
  return (int)used;
}

} // namespace

bool WriteAll(int fd, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return false;
    done += (size_t)put;
  }
  return true;
}

void BeginProfileBatch() {
  ++BatchDepth;
}

void EndProfileBatch() {
  if (BatchDepth == 0 || --BatchDepth > 0)
    return;
  std::map<std::string, PendingWrite> writes;
  writes.swap(Pending);
  for (const auto &[host, write] : writes)
    CommitWrite(write);
}

void ResetProfiles() {
  BatchDepth = 0;
  Pending.clear();
}

bool ReadProfileSection(const std::string &hostPath, const std::string &section,
                        std::vector<std::pair<std::string, std::string>> *entries) {
  ProfileFile file;
  if (ReadProfile(hostPath, &file) != Load::Loaded)
    return false;
  bool found = false;
  *entries = SectionEntries(file, section, &found);
  return found;
}

std::string ProfileString(const std::string &file, const std::string &section,
                          const std::string &key, const std::string &fallback) {
  std::string host = file.find('/') == std::string::npos ? HostProfilePath(file.c_str()) : file;
  ProfileFile profile;
  std::string value;
  if (host.empty() || ReadProfile(host, &profile) != Load::Loaded ||
      !FindValue(profile, section, key, &value))
    return fallback;
  return value;
}

} // namespace kernel

using namespace kernel;

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR file) {
  if (!section || !key)
    return (UINT)defaultValue;
  const std::string missing = "\n"; // no value can hold a line break
  std::string value = ProfileString(HostProfilePath(file), section, key, missing);
  if (value == missing)
    return (UINT)defaultValue;
  // Leading decimal digits, as a 16-bit value; a leading '-' negates.
  size_t i = value[0] == '-' ? 1 : 0;
  UINT number = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
    number = (UINT)(number * 10 + (value[i] - '0'));
  return value[0] == '-' ? (UINT)(0 - number) : number;
}

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                            LPCSTR file) {
  if (!buffer || size <= 0)
    return 0;
  std::string host = HostProfilePath(file);
  ProfileFile profile;
  bool loaded = !host.empty() && ReadProfile(host, &profile) == Load::Loaded;
  if (!section || !key) {
    std::vector<std::string> names;
    bool found = false;
    if (loaded && !section)
      names = SectionNames(profile);
    else if (loaded)
      for (auto &[k, v] : SectionEntries(profile, section, &found))
        names.push_back(k);
    return CopyNameList(names, buffer, size);
  }
  std::string value = defaultValue ? defaultValue : "";
  if (loaded)
    FindValue(profile, section, key, &value);
  size_t length = std::min(value.size(), (size_t)size - 1);
  memcpy(buffer, value.data(), length);
  buffer[length] = 0;
  return (int)length;
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  std::string host = HostProfilePath(file);
  if (!section || host.empty())
    return FALSE;
  std::string_view sectionName = TrimBlanks(section), keyName = key ? TrimBlanks(key) : "";
  if (!ValidSection(sectionName) || (key && !ValidKey(keyName)) || (value && !ValidValue(value)))
    return FALSE;
  ProfileFile profile;
  Load load = ReadProfile(host, &profile);
  if (load == Load::Refused)
    return FALSE;
  bool changed = !key     ? DeleteSection(&profile, sectionName)
                 : !value ? DeleteKey(&profile, sectionName, keyName)
                          : SetKey(&profile, sectionName, keyName, value);
  if (!changed)
    return TRUE;
  PendingWrite write;
  if (!WriteTarget(host, &write.target))
    return FALSE;
  write.makeWindowsDirectory =
      load == Load::Missing && std::string(file).find_first_of("\\/:") == std::string::npos;
  write.file = std::move(profile);
  if (BatchDepth == 0)
    return CommitWrite(write);
  // The file goes out with the others when the message has been handled.
  PendingWrite &waiting = Pending[host];
  write.makeWindowsDirectory = write.makeWindowsDirectory || waiting.makeWindowsDirectory;
  waiting = std::move(write);
  return TRUE;
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
  const std::string &windows = KernelWindowsDirectory();
  std::string text = ToDosPath(windows);
  if (text.empty())
    text = windows;
  if (!buffer || text.size() + 1 > size)
    return (UINT)(text.size() + 1);
  memcpy(buffer, text.c_str(), text.size() + 1);
  return (UINT)text.size();
}
