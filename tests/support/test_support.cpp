/*
 * Builds the disposable world a platform test runs in and feeds it input. PlatformTest makes
 * temporary folders, writes a system.ini that maps drive c: into them, points HOME at a folder of
 * its own and starts the platform headless; TearDown undoes this in turn. The input helpers turn
 * keys and text into host events and call the test's handler after each one. The rest measures
 * resident memory and sums up a directory tree so that two can be compared.
 */
#include "test_support.h"

#include "platform.h"
#include "shell/shell.h"
#include "user/user.h"
#include "win16.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

std::string MakeTempDir(const std::string &prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, zero-terminated copy. On
  // failure the caller gets an empty string.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  if (!mkdtemp(buffer.data()))
    return "";
  return buffer.data();
}

void RemoveTree(const std::string &path) {
  // Only paths below /tmp/ are deleted, so the empty string of a failed MakeTempDir does nothing
  // here. The chmod comes first because a folder without write permission would keep its entries.
  if (path.size() > 5 && path.rfind("/tmp/", 0) == 0)
    Run("chmod -R u+rwx '" + path + "' 2>/dev/null; rm -rf '" + path + "'");
}

void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// A file that can't be opened gives an empty string, just like an empty file; FileExists tells
// them apart.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string &path) {
  struct stat st;
  // lstat doesn't follow links, so a dangling symbolic link counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

bool Run(const std::string &command) {
  return system(command.c_str()) == 0;
}

bool HaveCommand(const std::string &name) {
  return Run("command -v '" + name + "' >/dev/null 2>&1");
}

void PressHostKey(int vk, int modifiers, const std::function<void()> &handle) {
  display::InputEvent key;
  key.type = display::InputEvent::KeyDown;
  key.vk = vk;
  key.modifiers = modifiers;
  user::HandleInputEvent(key);
  handle();
  key.type = display::InputEvent::KeyUp;
  user::HandleInputEvent(key);
  handle();
}

void TypeHostText(const std::string &text, const std::function<void()> &handle) {
  for (size_t i = 0; i < text.size(); ++i) {
    int vk;
    bool shift;
    // An ASCII character without a key falls through and is sent as text, like the non-ASCII ones.
    if ((unsigned char)text[i] < 0x80 && user::KeyForCharacter(text[i], &vk, &shift)) {
      PressHostKey(vk, shift ? display::ModShift : 0, handle);
      continue;
    }
    // Takes one whole UTF-8 character: bytes of the form 10xxxxxx continue it. For C3 A9 at i = 0,
    // end becomes 2, two bytes are sent, and i = 1 lets the loop's ++i land on the next character.
    size_t end = i + 1;
    while (end < text.size() && ((unsigned char)text[end] & 0xC0) == 0x80)
      ++end;
    display::InputEvent typed;
    typed.type = display::InputEvent::Text;
    typed.text = text.substr(i, end - i);
    user::HandleInputEvent(typed);
    handle();
    i = end - 1;
  }
}

HostStep Key(int vk, int times) {
  return {vk, 0, times, ""};
}

HostStep ShiftKey(int vk, int times) {
  return {vk, display::ModShift, times, ""};
}

HostStep Text(const std::string &text) {
  return {0, 0, 1, text};
}

void RunHostSteps(const std::vector<HostStep> &steps, const std::function<void()> &handle) {
  for (const HostStep &step : steps) {
    // A step without a key types its text once, whatever times says.
    if (!step.vk)
      TypeHostText(step.text, handle);
    for (int i = 0; step.vk && i < step.times; ++i)
      PressHostKey(step.vk, step.modifiers, handle);
  }
}

namespace {

// nftw passes its callback no user data, so TreeSums hands over the map and the root's length
// here. Two walks can't run at once.
std::map<std::string, std::string> *Walked;
size_t WalkedRootLength;

int NoteEntry(const char *path, const struct stat *st, int, FTW *) {
  std::string relative = std::string(path).substr(WalkedRootLength);
  if (relative.empty())
    return 0;
  relative.erase(0, 1); // the slash after root
  std::string what = "other";
  if (S_ISDIR(st->st_mode)) {
    what = "dir";
  } else if (S_ISLNK(st->st_mode)) {
    char target[4096];
    ssize_t length = readlink(path, target, sizeof target);
    // readlink doesn't terminate the target, so its length bounds the string.
    what = "link " + std::string(target, length > 0 ? (size_t)length : 0);
  } else if (S_ISREG(st->st_mode)) {
    what = "file"; // its sum follows
  }
  (*Walked)[relative] = what;
  // Anything but 0 would end the walk.
  return 0;
}

// sha256sum writes "SUM  ./name", and "\SUM  ./name" with \\ and \n escaped
// for a name that holds a backslash or a line feed.
void ReadSums(const std::string &root, std::map<std::string, std::string> *tree) {
  std::string command =
      "cd '" + root + "' && find . -type f -print0 | xargs -0 -r sha256sum 2>/dev/null";
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe)
    return;
  std::string output;
  char chunk[4096];
  for (size_t got; (got = fread(chunk, 1, sizeof chunk, pipe)) > 0;)
    output.append(chunk, got);
  pclose(pipe);
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    bool escaped = !line.empty() && line[0] == '\\';
    if (escaped)
      line.erase(0, 1);
    // A name starts at 68: 64 hex digits, two separator characters and the "./" that find puts
    // first.
    if (line.size() < 68)
      continue;
    std::string sum = line.substr(0, 64), name = line.substr(68), plain;
    for (size_t i = 0; i < name.size(); ++i) {
      if (escaped && name[i] == '\\' && i + 1 < name.size()) {
        plain += name[i + 1] == 'n' ? '\n' : name[i + 1];
        ++i;
      } else {
        plain += name[i];
      }
    }
    (*tree)[plain] = sum;
  }
}

} // namespace

size_t ResidentBytes(const void *p, size_t bytes) {
  size_t page = (size_t)sysconf(_SC_PAGESIZE);
  uintptr_t first = (uintptr_t)p / page * page;
  // Rounds out to whole pages, as mincore needs an aligned start. With 4096-byte pages, p = 4100
  // and bytes = 5000 give first = 4096 and 9099 / 4096 = 2 pages.
  size_t pages = ((uintptr_t)p + bytes - first + page - 1) / page;
  std::vector<unsigned char> in(pages);
  if (mincore(reinterpret_cast<void *>(first), pages * page, in.data()) != 0)
    return SIZE_MAX;
  size_t resident = 0;
  // Only the low bit of each mincore byte says whether the page is resident.
  for (unsigned char bit : in)
    resident += (bit & 1) * page;
  return resident;
}

size_t ProcessResidentBytes() {
  FILE *statm = fopen("/proc/self/statm", "r");
  if (!statm)
    return SIZE_MAX;
  unsigned long size = 0, resident = 0;
  // The second field of statm is the resident size, in pages.
  bool read = fscanf(statm, "%lu %lu", &size, &resident) == 2;
  fclose(statm);
  return read ? resident * (size_t)sysconf(_SC_PAGESIZE) : SIZE_MAX;
}

size_t PeakResidentBytes() {
  FILE *status = fopen("/proc/self/status", "r");
  if (!status)
    return SIZE_MAX;
  char line[256];
  unsigned long kb = 0;
  bool found = false;
  while (!found && fgets(line, sizeof line, status))
    found = sscanf(line, "VmHWM: %lu kB", &kb) == 1;
  fclose(status);
  return found ? kb * 1024 : SIZE_MAX;
}

size_t SanitizerShadowBytes(size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
  return bytes / 8;
#else
  (void)bytes;
  return 0;
#endif
}

void ResetPeakResident() {
  // 5 resets the peak to what is resident now.
  if (FILE *refs = fopen("/proc/self/clear_refs", "w")) {
    fputs("5", refs);
    fclose(refs);
  }
}

std::map<std::string, std::string> TreeSums(const std::string &root) {
  std::map<std::string, std::string> tree;
  Walked = &tree;
  WalkedRootLength = root.size();
  nftw(root.c_str(), NoteEntry, 16, FTW_PHYS);
  Walked = nullptr;
  // Runs after the walk, since each sum replaces the "file" that NoteEntry left. A file that
  // sha256sum can't read keeps that word.
  ReadSums(root, &tree);
  return tree;
}

} // namespace testsupport

namespace {

// Every test program has a home and a data folder of its own from its
// start, so that nothing a test deletes reaches the trash of the machine
// it runs on; each PlatformTest has its own inside its tree.
void UseHome(const std::string &home) {
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
}

// The folder is made before the constructor body uses it, and as a global this runs before main.
struct OwnHome {
  std::string folder = testsupport::MakeTempDir("quilvo-home");
  OwnHome() { UseHome(folder); }
  ~OwnHome() { testsupport::RemoveTree(folder); }
} TestHome;

} // namespace

void PlatformTest::SetUp() {
  root = testsupport::MakeTempDir();
  ASSERT_FALSE(root.empty());
  home = testsupport::MakeTempDir("quilvo-home");
  UseHome(home);
  windir = root + "/windows";
  driveC = root + "/c";
  mkdir(windir.c_str(), 0755);
  mkdir(driveC.c_str(), 0755);
  // Written before the platform starts, which is given windir as its Windows directory.
  testsupport::WriteFile(windir + "/system.ini", "[drives]\nc=" + driveC + "\n");
  StartPlatform(Depth());
}

void PlatformTest::StartPlatform(int depth) {
  platform::Options options;
  options.windowsDirectory = windir;
  options.backend = "headless";
  options.depth = depth;
  options.virtualClock = true;
  platform::Start(options);
  // Drives count from 1 for A, so 3 is C.
  _chdrive(3);
  _chdir("c:\\");
  ResetProgram();
}

void PlatformTest::Restart(int depth) {
  platform::Stop();
  StartPlatform(depth);
}

void PlatformTest::TearDown() {
  ResetProgram();
  platform::Stop();
  testsupport::RemoveTree(root);
  testsupport::RemoveTree(home);
  // Goes back to the program's own home, because this test's was just removed.
  UseHome(TestHome.folder);
}

void PlatformTest::Write(const std::string &relative, const std::string &bytes) const {
  testsupport::WriteFile(Host(relative), bytes);
}

void PlatformTest::Write(const std::string &relative, const std::vector<uint8_t> &bytes) const {
  testsupport::WriteFile(Host(relative), bytes);
}

void PlatformTest::MakeDir(const std::string &relative) const {
  mkdir(Host(relative).c_str(), 0755);
}
