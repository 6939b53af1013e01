// The font mapper's answers, kept across runs in fonts.cache in the Windows
// directory. Asking fontconfig first makes it read and parse its whole
// configuration, which takes longer than the rest of start-up together; a
// run whose fonts and font configuration are as the last run left them
// takes the answers from the file instead. The file is valid only for the
// signature it was written with: the times and sizes of fontconfig's
// configuration files and of every font folder (a font installed or
// removed changes its folder's time), and the variables that point
// fontconfig elsewhere. An answer whose font file has changed since is
// asked again.
#include "gdi/gdi.h"
#include "gdi/text.h"
#include "win16.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace gdi {

namespace {

constexpr const char *CacheName = "fonts.cache";
constexpr const char *CacheTitle = "quilvo font cache 1";
constexpr size_t MaxCacheBytes = 64 * 1024;
constexpr int MaxFolders = 1000; // of the font folders walked for the signature
constexpr int MaxFolderDepth = 8;

struct KeptChoice {
  FontChoice choice;
  long long mtime = 0; // of the font file, in ns
  long long size = 0;
};

bool Loaded = false;
uint64_t Signature = 0;
std::map<std::string, KeptChoice> Kept;

void Mix(uint64_t *hash, const void *bytes, size_t count) {
  const auto *p = static_cast<const uint8_t *>(bytes);
  for (size_t i = 0; i < count; ++i)
    *hash = (*hash ^ p[i]) * 1099511628211ull;
}

void MixText(uint64_t *hash, const std::string &text) {
  Mix(hash, text.c_str(), text.size() + 1);
}

// A number's eight bytes, the lowest first (as they lie in memory here).
void MixNumber(uint64_t *hash, long long number) {
  for (int k = 0; k < 8; ++k) {
    uint8_t byte = (uint8_t)((uint64_t)number >> (8 * k));
    Mix(hash, &byte, 1);
  }
}

long long NanosecondsOf(const struct timespec &t) {
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

// A path's time and size (or its absence); the folders below a folder too,
// down to depth, while fewer than MaxFolders were walked.
void MixPath(uint64_t *hash, const std::string &path, int depth, int *folders) {
  struct stat st;
  MixText(hash, path);
  if (stat(path.c_str(), &st) != 0)
    return;
  for (long long fact : {NanosecondsOf(st.st_mtim), (long long)st.st_size, (long long)st.st_ino})
    MixNumber(hash, fact);
  if (!S_ISDIR(st.st_mode) || depth <= 0 || ++*folders > MaxFolders)
    return;
  DIR *folder = opendir(path.c_str());
  if (!folder)
    return;
  while (dirent *entry = readdir(folder)) {
    if (entry->d_name[0] == '.')
      continue;
    if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK)
      MixPath(hash, path + "/" + entry->d_name, depth - 1, folders);
  }
  closedir(folder);
}

std::string Environment(const char *name) {
  const char *value = getenv(name);
  return value ? value : "";
}

uint64_t FontConfigurationSignature() {
  uint64_t hash = 1469598103934665603ull;
  for (const char *name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                           "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
    MixText(&hash, Environment(name));
  std::string home = Environment("HOME");
  std::string config = Environment("XDG_CONFIG_HOME");
  std::string data = Environment("XDG_DATA_HOME");
  if (config.empty())
    config = home + "/.config";
  if (data.empty())
    data = home + "/.local/share";
  int folders = 0;
  // Configuration: the files a folder of links names are taken one by one.
  for (const std::string &path :
       {std::string("/etc/fonts/fonts.conf"), config + "/fontconfig", home + "/.fonts.conf"})
    MixPath(&hash, path, 1, &folders);
  MixPath(&hash, "/etc/fonts/conf.d", 0, &folders);
  if (DIR *links = opendir("/etc/fonts/conf.d")) {
    while (dirent *entry = readdir(links))
      if (entry->d_name[0] != '.')
        MixPath(&hash, std::string("/etc/fonts/conf.d/") + entry->d_name, 0, &folders);
    closedir(links);
  }
  for (const std::string &path :
       {std::string("/usr/share/fonts"), std::string("/usr/local/share/fonts"), data + "/fonts",
        home + "/.fonts"})
    MixPath(&hash, path, MaxFolderDepth, &folders);
  return hash;
}

std::string CachePath() {
  char folder[_MAX_PATH];
  UINT length = GetWindowsDirectory(folder, sizeof folder);
  if (length == 0 || length >= sizeof folder)
    return "";
  return std::string(folder) + "/" + CacheName;
}

bool FileFacts(const std::string &file, long long *mtime, long long *size) {
  struct stat st;
  if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return false;
  *mtime = NanosecondsOf(st.st_mtim);
  *size = (long long)st.st_size;
  return true;
}

// Reads a regular file of at most MaxCacheBytes; a link, a FIFO or a larger
// file is no cache.
std::string ReadCacheFile(const std::string &path) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return "";
  struct stat st;
  std::string text;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= (off_t)MaxCacheBytes) {
    text.resize((size_t)st.st_size);
    ssize_t got = read(fd, text.data(), text.size());
    text.resize(got > 0 ? (size_t)got : 0);
  }
  close(fd);
  return text;
}

// One line: key, file, index, the file's time and size, tab-separated.
void ParseEntry(const std::string &line) {
  size_t tabs[4];
  size_t at = 0;
  for (size_t &tab : tabs) {
    tab = line.find('\t', at);
    if (tab == std::string::npos)
      return;
    at = tab + 1;
  }
  KeptChoice kept;
  std::string key = line.substr(0, tabs[0]);
  kept.choice.file = line.substr(tabs[0] + 1, tabs[1] - tabs[0] - 1);
  kept.choice.index = atoi(line.c_str() + tabs[1] + 1);
  kept.mtime = atoll(line.c_str() + tabs[2] + 1);
  kept.size = atoll(line.c_str() + tabs[3] + 1);
  long long mtime, size;
  if (!kept.choice.file.empty() && FileFacts(kept.choice.file, &mtime, &size) &&
      mtime == kept.mtime && size == kept.size)
    Kept[key] = kept;
}

void Load() {
  Loaded = true;
  Signature = FontConfigurationSignature();
  std::string text = ReadCacheFile(CachePath());
  char header[96];
  snprintf(header, sizeof header, "%s\n%016llx\n", CacheTitle, (unsigned long long)Signature);
  if (text.compare(0, strlen(header), header) != 0)
    return;
  for (size_t at = strlen(header); at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
      break;
    ParseEntry(text.substr(at, end - at));
    at = end + 1;
  }
}

// The whole file again, by a temporary beside it and a rename, which
// replaces whatever is at its path (a link included) and never writes
// through it.
void Save() {
  std::string path = CachePath();
  if (path.empty())
    return;
  std::string text = std::string(CacheTitle) + "\n";
  char signature[32];
  snprintf(signature, sizeof signature, "%016llx\n", (unsigned long long)Signature);
  text += signature;
  for (const auto &[key, kept] : Kept)
    text += key + "\t" + kept.choice.file + "\t" + std::to_string(kept.choice.index) + "\t" +
            std::to_string(kept.mtime) + "\t" + std::to_string(kept.size) + "\n";
  std::string temporary = path + ".new";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0)
    return;
  bool written = write(fd, text.data(), text.size()) == (ssize_t)text.size();
  if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0)
    unlink(temporary.c_str());
}

// Keys, files and indices must not break the file's lines.
bool Storable(const std::string &text) {
  return text.find_first_of("\t\n", 0) == std::string::npos && text.find('\0') == std::string::npos;
}

} // namespace

bool RecallFontChoice(const std::string &key, FontChoice *choice) {
  if (!Loaded)
    Load();
  auto found = Kept.find(key);
  if (found == Kept.end())
    return false;
  *choice = found->second.choice;
  return true;
}

void KeepFontChoice(const std::string &key, const FontChoice &choice) {
  if (!Loaded)
    Load();
  KeptChoice kept{choice};
  if (!Storable(key) || !Storable(choice.file) || Kept.size() >= 256 ||
      !FileFacts(choice.file, &kept.mtime, &kept.size))
    return;
  Kept[key] = kept;
  Save();
}

void ResetFontCache() {
  Loaded = false;
  Signature = 0;
  Kept.clear();
}

} // namespace gdi
