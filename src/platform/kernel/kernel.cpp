// Starting and resetting KERNEL: the Windows directory, the drive map, and
// everything a run leaves open.
#include "kernel/kernel.h"
#include "kernel/internal.h"
#include "win16.h"

#include <cstdlib>
#include <unistd.h>

namespace kernel {

namespace {

std::string WindowsDirectory;

std::string Absolute(const std::string &path) {
  if (path.empty() || path[0] == '/')
    return path.empty() ? path : NormalizeHostPath(path);
  char *cwd = getcwd(nullptr, 0);
  std::string base = cwd ? cwd : "/";
  free(cwd);
  return NormalizeHostPath(base + "/" + path);
}

} // namespace

const std::string &KernelWindowsDirectory() {
  return WindowsDirectory;
}

void StartKernel(const std::string &windowsDirectory) {
  ResetKernel();
  WindowsDirectory = Absolute(windowsDirectory);
  StartDrives(WindowsDirectory);
}

void ResetKernel() {
  ResetFiles();
  ResetMemory();
  ResetSearches();
  ResetProfiles();
  ResetDrives();
  WindowsDirectory.clear();
  _doserrno = 0;
}

} // namespace kernel
