// A libFuzzer target for one reader of outside data, named at build time
// (FUZZ_READER_FOLDER), perhaps at one display depth only (FUZZ_DEPTH, 0 for
// any): inputs of the other depths are turned away, so the session never
// has to start anew at another depth and each finding runs the same way in
// the regression test. Everything the harness finds wrong that the
// sanitizers cannot see ends the run as a crash, so libFuzzer keeps the input.
#include "harness.h"

#include <cstdio>
#include <cstdlib>

// Huge pictures fail to get their memory instead of costing seconds each;
// a failed allocation is a path the program must take well anyway.
extern "C" const char *__asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

// What tests/lsan.supp lets go: libraries that keep their state for the
// life of the process.
extern "C" const char *__lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libSDL2\nleak:libX11\nleak:libxcb\n";
}

namespace {

fuzzing::Reader TargetReader;

void RemoveFoldersAtExit() {
  fuzzing::RemoveSessionFolders();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  if (!fuzzing::ReaderOfFolder(FUZZ_READER_FOLDER, &TargetReader)) {
    fprintf(stderr, "no reader %s\n", FUZZ_READER_FOLDER);
    abort();
  }
  atexit(RemoveFoldersAtExit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > fuzzing::MaxInputBytes ||
      (FUZZ_DEPTH != 0 && fuzzing::InputDepth(TargetReader, data, size) != FUZZ_DEPTH))
    return -1; // not added to the corpus
  fuzzing::Outcome outcome = fuzzing::RunInput(TargetReader, data, size);
  if (!outcome.fault.empty()) {
    fprintf(stderr, "%s: %s\n", FUZZ_READER_FOLDER, outcome.fault.c_str());
    abort();
  }
  return 0;
}
