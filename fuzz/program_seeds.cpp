// Writes the NE and PE seeds of the program target: program files whose icon
// resources hold the images of the icon files given (made by ImageMagick and
// icotool), each container in its 16-bit, 32-bit and 64-bit form.
//   fuzz_program_seeds OUTDIR ICONFILE...
#include "icon_files.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using iconfiles::Bytes;

uint32_t Get32(const Bytes &b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

// The images of an icon file, as its directory places them.
std::vector<iconfiles::Image> ImagesOf(const Bytes &file) {
  std::vector<iconfiles::Image> images;
  if (file.size() < 6)
    return images;
  size_t count = file[4] | file[5] << 8;
  for (size_t i = 0; i < count && 6 + 16 * (i + 1) <= file.size(); ++i) {
    size_t e = 6 + 16 * i;
    uint32_t size = Get32(file, e + 8), offset = Get32(file, e + 12);
    if (offset > file.size() || size > file.size() - offset)
      continue;
    iconfiles::Image image;
    image.bytes.assign(file.begin() + offset, file.begin() + offset + size);
    image.width = file[e] ? file[e] : 256;
    image.height = file[e + 1] ? file[e + 1] : 256;
    image.bitCount = file[e + 6] | file[e + 7] << 8;
    images.push_back(image);
  }
  return images;
}

bool Save(const std::string &path, const Bytes &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
  return (bool)out;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s OUTDIR ICONFILE...\n", argv[0]);
    return 2;
  }
  std::string out = argv[1];
  std::vector<std::vector<iconfiles::Image>> groups;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<iconfiles::Image> images = ImagesOf(file);
    if (!images.empty())
      groups.push_back(images);
  }
  if (groups.empty()) {
    fprintf(stderr, "%s: no icon images\n", argv[0]);
    return 1;
  }
  bool ok = true;
  for (size_t g = 0; g < groups.size(); ++g) {
    std::vector<iconfiles::Resource> one = iconfiles::IconResources({groups[g]});
    std::string stem = out + "/group" + std::to_string(g);
    ok = Save(stem + ".ne.exe", iconfiles::NeFile(one)) && ok;
    ok = Save(stem + ".pe32.exe", iconfiles::PeFile(one, false)) && ok;
    ok = Save(stem + ".pe64.exe", iconfiles::PeFile(one, true)) && ok;
  }
  std::vector<iconfiles::Resource> all = iconfiles::IconResources(groups);
  ok = Save(out + "/all.ne.exe", iconfiles::NeFile(all)) && ok;
  ok = Save(out + "/all.pe32.exe", iconfiles::PeFile(all, false)) && ok;
  ok = Save(out + "/dos.exe", iconfiles::DosProgram()) && ok;
  return ok ? 0 : 1;
}
