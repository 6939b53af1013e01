// ExtractIcon: icon number N of an icon file or a program file, 0 past the
// last one, 1 for a file that is neither.
#include "kernel/kernel.h"
#include "shellapi/shellapi.h"
#include "user/icon.h"

#include <algorithm>
#include <string>
#include <vector>

namespace shellapi {

// Program files and icon files are read whole, up to a size no icon-bearing
// file of the period reaches; a larger file is read no further than that.
constexpr long MaxFileBytes = 64L << 20;

bool ReadWholeFile(const char *path, std::vector<uint8_t> *bytes) {
  HFILE f = _lopen(path, OF_READ);
  if (f == HFILE_ERROR)
    return false;
  LONG size = _llseek(f, 0, 2);
  if (size < 0 || _llseek(f, 0, 0) != 0) {
    _lclose(f);
    return false;
  }
  bytes->resize((size_t)std::min<LONG>(size, MaxFileBytes));
  LONG got = bytes->empty() ? 0 : _hread(f, bytes->data(), (LONG)bytes->size());
  _lclose(f);
  if (got < 0)
    return false;
  bytes->resize((size_t)got);
  return true;
}

} // namespace shellapi

HICON ExtractIcon(HINSTANCE, LPCSTR file, UINT index) {
  std::vector<uint8_t> bytes;
  if (!file || !shellapi::ReadWholeFile(file, &bytes))
    return 1;
  const uint8_t *data = bytes.data();
  size_t size = bytes.size();
  if (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0) {
    // An icon file holds one icon, its best image.
    user::IconImage image;
    if (index != 0 || !user::ReadIconFile(data, size, &image))
      return 0;
    return user::CreateIconHandle(std::move(image));
  }
  if (size >= 2 && data[0] == 'M' && data[1] == 'Z')
    return shellapi::ExtractProgramIcon(data, size, index);
  return 1;
}
