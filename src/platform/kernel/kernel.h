// KERNEL's internal interface for the other sub-layers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kernel {

// The global block that holds address p, if any: its start and size. Readers
// of bitmaps bound every read by it (SetDIBitsToDevice, DrawIcon).
bool FindGlobalBlock(const void *p, const uint8_t **start, size_t *size);

// DOS paths to host paths and back (drive map, current directories).
// ToHostPath returns false for a path that names no drive or a bad drive.
bool ToHostPath(const char *dosPath, std::string *hostPath);
std::string ToDosPath(const std::string &hostPath); // "" when outside every drive
void StartDrives(const std::string &windowsDirectory); // reads [drives] of system.ini
void ResetKernel(); // closes files, frees blocks and searches, resets the drive map

// Private profile reading shared by the platform's own settings.
std::string ProfileString(const std::string &file, const std::string &section,
                          const std::string &key, const std::string &fallback);

} // namespace kernel
