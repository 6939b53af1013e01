// Shared test fixtures: a temporary tree with a Windows directory and a
// drive c:, the platform started headless on a virtual clock, and the
// program's globals reset around every test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

std::string MakeTempDir(const std::string &prefix = "quilvo-test");
void RemoveTree(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);
void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);
std::string ReadFile(const std::string &path);
bool FileExists(const std::string &path);
// Runs a shell command; true when it exited 0.
bool Run(const std::string &command);
bool HaveCommand(const std::string &name);
// Every entry below root by its path relative to root: "dir", "link TARGET",
// "other", or for a file the sha256 of its bytes (by sha256sum). Two trees
// hold the same files, byte for byte, when their maps are equal.
std::map<std::string, std::string> TreeSums(const std::string &root);
// The bytes of the pages of [p, p + bytes) that hold memory now.
size_t ResidentBytes(const void *p, size_t bytes);
// The bytes of memory this process has resident now, and the most it has
// had since the last ResetPeakResident (or its start).
size_t ProcessResidentBytes();
size_t PeakResidentBytes();
void ResetPeakResident();
// What AddressSanitizer's shadow of a block of this many bytes may keep
// resident once the block is marked (an eighth of it); 0 without it.
size_t SanitizerShadowBytes(size_t bytes);

// Host input, as the backends hand it over: a key pressed and released
// (display::Mod bits held), or text typed on a US keyboard, ASCII by its
// keys and the rest as text. After each event, handle runs the queue.
void PressHostKey(int vk, int modifiers, const std::function<void()> &handle);
void TypeHostText(const std::string &text, const std::function<void()> &handle);

// One thing done at the keyboard, for tables of cases: a key pressed some
// times, alone or with Shift, or a text typed.
struct HostStep {
  int vk = 0; // 0: the text
  int modifiers = 0;
  int times = 1;
  std::string text;
};
HostStep Key(int vk, int times = 1);
HostStep ShiftKey(int vk, int times = 1);
HostStep Text(const std::string &text);
void RunHostSteps(const std::vector<HostStep> &steps, const std::function<void()> &handle);

} // namespace testsupport

class PlatformTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // The display depth of the platform for this test (8, 16 or 24).
  virtual int Depth() const { return 24; }
  // Restarts the platform at another depth, keeping the folders.
  void Restart(int depth);

  std::string Host(const std::string &relative) const { return driveC + "/" + relative; }
  void Write(const std::string &relative, const std::string &bytes) const;
  void Write(const std::string &relative, const std::vector<uint8_t> &bytes) const;
  void MakeDir(const std::string &relative) const;

  std::string root;   // the temporary tree, removed after the test
  std::string windir; // root/windows: quilvo.ini and system.ini
  std::string driveC; // root/c: drive c:, the current drive at its root
  std::string home;   // HOME, apart from root: its trash holds what a test deleted

private:
  void StartPlatform(int depth);
};
