// SHELL's internal interface: the icons of program files.
#pragma once

#include "win16.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace shellapi {

bool ReadWholeFile(const char *path, std::vector<uint8_t> *bytes);
// Icon number index of an MZ program (NE or PE, 32- or 64-bit): one icon per
// icon group resource, in resource order; 0 when there is no such icon.
HICON ExtractProgramIcon(const uint8_t *data, size_t size, UINT index);

} // namespace shellapi
