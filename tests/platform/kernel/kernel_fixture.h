// A temporary tree with a Windows directory and two drives, c: and d:,
// mapped by the [drives] section of its system.ini; KERNEL alone is started
// over it, so these tests need nothing of the other layers.
#pragma once

#include "kernel/kernel.h"
#include "test_support.h"
#include "win16.h"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class KernelTest : public ::testing::Test {
protected:
  void SetUp() override {
    root = testsupport::MakeTempDir("quilvo-kernel");
    ASSERT_FALSE(root.empty());
    windir = root + "/windows";
    driveC = root + "/c";
    driveD = root + "/d";
    for (const std::string &dir : {windir, driveC, driveD})
      mkdir(dir.c_str(), 0755);
    MapDrives("c=" + driveC + "\nd=" + driveD + "\n");
  }

  void TearDown() override {
    kernel::ResetKernel();
    testsupport::RemoveTree(root);
  }

  // Restarts KERNEL with another [drives] section.
  void MapDrives(const std::string &drives) {
    testsupport::WriteFile(windir + "/system.ini", "[drives]\n" + drives);
    kernel::StartKernel(windir);
  }

  std::string Host(const std::string &relative) const { return driveC + "/" + relative; }
  void Write(const std::string &relative, const std::string &bytes = "") const {
    testsupport::WriteFile(Host(relative), bytes);
  }
  void MakeDir(const std::string &relative) const { mkdir(Host(relative).c_str(), 0755); }
  void MakeFifo(const std::string &relative) const { mkfifo(Host(relative).c_str(), 0644); }
  void Link(const std::string &target, const std::string &relative) const {
    ASSERT_EQ(symlink(target.c_str(), Host(relative).c_str()), 0);
  }

  static bool RunningAsRoot() { return geteuid() == 0; }

  // Runs check as a user without privileges, so permissions count also when
  // the tests run as root: as root in a child process that gives them up.
  template <typename Check> bool AsPlainUser(Check check) {
    if (!RunningAsRoot())
      return check();
    chmod(root.c_str(), 0755);
    pid_t child = fork();
    if (child == 0) {
      bool ok = setgid(65534) == 0 && setuid(65534) == 0 && check();
      _exit(ok ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  }

  std::string root, windir, driveC, driveD;
};
