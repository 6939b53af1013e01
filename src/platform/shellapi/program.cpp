// The icons of program files: the icon group resources of NE (16-bit) and
// PE (32- and 64-bit) files. Every offset, count and size in them is
// untrusted: all reads go through a cursor that stops at the end of the
// file, the resource directory is walked to a fixed depth, and no walk reads
// more entries than the file has room for.
#include "shellapi/shellapi.h"
#include "user/icon.h"

#include <algorithm>
#include <unordered_map>

namespace shellapi {

namespace {

using user::ByteCursor;

constexpr int IconType = 3;       // RT_ICON
constexpr int IconGroupType = 14; // RT_GROUP_ICON

struct ResourceRef {
  int type = 0, id = 0; // id 0 for a named resource
  size_t offset = 0, size = 0;
};

// ---- NE ----

// The resource table: an alignment shift, then type blocks (type id, count,
// 4 reserved bytes) each followed by its 12-byte resource entries, ended by
// a type id of 0. Offsets and lengths are in units of 1 << shift.
std::vector<ResourceRef> NeResources(ByteCursor &c, size_t ne) {
  std::vector<ResourceRef> out;
  size_t table = ne + c.U16(ne + 0x24);
  uint32_t shift = c.U16(table);
  if (c.ranOut || shift > 16)
    return out;
  size_t at = table + 2;
  // Every block moves on by at least 8 bytes, so the file's size bounds the walk.
  while (c.Has(at, 8)) {
    uint32_t typeId = c.U16(at);
    if (typeId == 0)
      break;
    uint32_t count = c.U16(at + 2);
    at += 8;
    if (!c.Has(at, (size_t)count * 12))
      break;
    int type = (typeId & 0x8000) ? (int)(typeId & 0x7FFF) : 0;
    for (uint32_t i = 0; i < count; ++i, at += 12) {
      if (type != IconType && type != IconGroupType)
        continue;
      ResourceRef r;
      r.type = type;
      uint32_t id = c.U16(at + 6);
      r.id = (id & 0x8000) ? (int)(id & 0x7FFF) : 0;
      r.offset = (size_t)c.U16(at) << shift;
      r.size = (size_t)c.U16(at + 2) << shift;
      out.push_back(r);
    }
  }
  return out;
}

// ---- PE ----

struct Section {
  uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

bool RvaToOffset(const std::vector<Section> &sections, uint32_t rva, size_t *offset) {
  for (const Section &s : sections) {
    uint32_t extent = std::max(s.virtualSize, s.rawSize);
    if (rva >= s.virtualAddress && rva - s.virtualAddress < extent) {
      uint32_t within = rva - s.virtualAddress;
      if (within >= s.rawSize)
        return false;
      *offset = (size_t)s.rawOffset + within;
      return true;
    }
  }
  return false;
}

// The walk of a resource tree. In a real tree every 8-byte entry lies in
// the file once; directories that share or repeat entries (a type entry
// that points at its own directory, many entries at one subdirectory) can
// make far more, so the walk stops after as many entries as the file holds.
struct ResourceWalk {
  ByteCursor c;
  size_t base;   // file offset of the root directory
  size_t budget; // entries that may still be read
};

struct DirEntry {
  uint32_t name, target; // high bits: a name string / a subdirectory
};

// A directory: 12 bytes of dates and versions, the counts of named and of
// numbered entries, then the entries.
std::vector<DirEntry> ReadDirectory(ResourceWalk &walk, uint32_t offset) {
  std::vector<DirEntry> entries;
  size_t at = walk.base + offset;
  size_t count = walk.c.U16(at + 12) + walk.c.U16(at + 14);
  if (walk.c.ranOut || !walk.c.Has(at + 16, count * 8))
    return entries;
  count = std::min(count, walk.budget);
  walk.budget -= count;
  for (size_t i = 0; i < count; ++i)
    entries.push_back({walk.c.U32(at + 16 + 8 * i), walk.c.U32(at + 20 + 8 * i)});
  return entries;
}

constexpr uint32_t Subdirectory = 0x80000000u;

// The name level of one type: each name's first language is its resource.
void ReadTypeResources(ResourceWalk &walk, const std::vector<Section> &sections, int type,
                       uint32_t directory, std::vector<ResourceRef> *out) {
  for (const DirEntry &name : ReadDirectory(walk, directory)) {
    if (!(name.target & Subdirectory))
      continue;
    std::vector<DirEntry> languages = ReadDirectory(walk, name.target & ~Subdirectory);
    if (languages.empty() || (languages[0].target & Subdirectory))
      continue;
    // The data entry: the resource's address, its size, a code page.
    size_t leaf = walk.base + languages[0].target;
    uint32_t dataRva = walk.c.U32(leaf), dataSize = walk.c.U32(leaf + 4);
    size_t offset;
    if (walk.c.ranOut || !RvaToOffset(sections, dataRva, &offset))
      continue;
    ResourceRef r;
    r.type = type;
    r.id = (name.name & Subdirectory) ? 0 : (int)(name.name & 0xFFFF);
    r.offset = offset;
    r.size = dataSize;
    out->push_back(r);
  }
}

std::vector<ResourceRef> PeResources(ByteCursor &c, size_t pe) {
  std::vector<ResourceRef> out;
  uint32_t sectionCount = c.U16(pe + 6);
  uint32_t optionalSize = c.U16(pe + 20);
  size_t optional = pe + 24;
  uint32_t magic = c.U16(optional);
  size_t directories;
  uint32_t directoryCount;
  if (magic == 0x10B) { // PE32
    directoryCount = c.U32(optional + 92);
    directories = optional + 96;
  } else if (magic == 0x20B) { // PE32+
    directoryCount = c.U32(optional + 108);
    directories = optional + 112;
  } else {
    return out;
  }
  if (c.ranOut || directoryCount < 3)
    return out;
  uint32_t resourceRva = c.U32(directories + 2 * 8);
  size_t table = optional + optionalSize;
  if (c.ranOut || !c.Has(table, (size_t)sectionCount * 40))
    return out;
  std::vector<Section> sections;
  for (uint32_t i = 0; i < sectionCount; ++i) {
    size_t s = table + 40 * i;
    sections.push_back({c.U32(s + 12), c.U32(s + 8), c.U32(s + 20), c.U32(s + 16)});
  }
  ResourceWalk walk{c, 0, c.size / 8};
  if (resourceRva == 0 || !RvaToOffset(sections, resourceRva, &walk.base))
    return out;
  // Three levels: type, name, language. A subdirectory bit where a leaf
  // belongs (or the other way round) ends that branch, so a directory that
  // points back at itself cannot make the walk go deeper.
  for (const DirEntry &type : ReadDirectory(walk, 0)) {
    if ((type.name & Subdirectory) || !(type.target & Subdirectory))
      continue;
    if (type.name == IconType || type.name == IconGroupType)
      ReadTypeResources(walk, sections, (int)type.name, type.target & ~Subdirectory, &out);
  }
  return out;
}

std::vector<ResourceRef> ProgramResources(const uint8_t *data, size_t size) {
  ByteCursor c{data, size};
  size_t header = c.U32(0x3C); // e_lfanew: where the new header begins
  uint32_t first = c.U16(header), second = c.U16(header + 2);
  if (c.ranOut)
    return {};
  if (first == ('N' | 'E' << 8))
    return NeResources(c, header);
  if (first == ('P' | 'E' << 8) && second == 0)
    return PeResources(c, header);
  return {}; // a plain DOS program, or another new header: no icons
}

// A group whose images cannot be read still counts as an icon: it shows
// as an empty one, and the icons after it keep their numbers.
HICON EmptyIcon() {
  user::IconImage image;
  image.width = image.height = user::SystemIconSize;
  image.argb.assign((size_t)image.width * image.height, 0);
  return user::CreateIconHandle(std::move(image));
}

HICON IconFromGroup(const uint8_t *data, size_t size, const std::vector<ResourceRef> &all,
                    const ResourceRef &group) {
  if (group.offset > size || group.size > size - group.offset)
    return EmptyIcon();
  std::vector<user::IconEntry> entries;
  if (!user::ReadIconDirectory(data + group.offset, group.size, true, &entries))
    return EmptyIcon();
  // The file's images by number, the first of each number winning.
  std::unordered_map<int, const ResourceRef *> images;
  for (const ResourceRef &r : all)
    if (r.type == IconType && r.offset <= size && r.size <= size - r.offset)
      images.emplace(r.id, &r);
  // Only the images the file really holds take part in the choice.
  std::vector<user::IconEntry> present;
  std::vector<const ResourceRef *> presentImages;
  for (const user::IconEntry &e : entries)
    if (auto found = images.find(e.resourceId); found != images.end()) {
      present.push_back(e);
      presentImages.push_back(found->second);
    }
  int chosen = user::ChooseIconEntry(present);
  if (chosen < 0)
    return EmptyIcon();
  const ResourceRef &image = *presentImages[chosen];
  user::IconImage decoded;
  if (!user::DecodeIconImage(data + image.offset, image.size, &decoded))
    return EmptyIcon();
  return user::CreateIconHandle(std::move(decoded));
}

} // namespace

HICON ExtractProgramIcon(const uint8_t *data, size_t size, UINT index) {
  std::vector<ResourceRef> resources = ProgramResources(data, size);
  size_t n = 0;
  for (const ResourceRef &r : resources) {
    if (r.type != IconGroupType)
      continue;
    if (n++ == index)
      return IconFromGroup(data, size, resources, r);
  }
  return 0;
}

} // namespace shellapi
