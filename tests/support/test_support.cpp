#include "test_support.h"

#include "platform.h"
#include "shell/shell.h"
#include "user/user.h"
#include "win16.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

std::string MakeTempDir(const std::string &prefix) {
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back(0);
  if (!mkdtemp(buffer.data()))
    return "";
  return buffer.data();
}

void RemoveTree(const std::string &path) {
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

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string &path) {
  struct stat st;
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
    if ((unsigned char)text[i] < 0x80 && user::KeyForCharacter(text[i], &vk, &shift)) {
      PressHostKey(vk, shift ? display::ModShift : 0, handle);
      continue;
    }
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
    if (!step.vk)
      TypeHostText(step.text, handle);
    for (int i = 0; step.vk && i < step.times; ++i)
      PressHostKey(step.vk, step.modifiers, handle);
  }
}

} // namespace testsupport

void PlatformTest::SetUp() {
  root = testsupport::MakeTempDir();
  ASSERT_FALSE(root.empty());
  windir = root + "/windows";
  driveC = root + "/c";
  mkdir(windir.c_str(), 0755);
  mkdir(driveC.c_str(), 0755);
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
