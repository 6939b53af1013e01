// The icons of program files: the icon group resources of NE (16-bit) and
// PE (32- and 64-bit) files. Every offset, count and size in them is
// untrusted: all reads go through a cursor that stops at the end of the
// file, and the resource directory is walked to a fixed depth.
#include "shellapi/shellapi.h"
#include "user/icon.h"

#include <algorithm>
#include <string>

namespace shellapi {

namespace {

constexpr int IconType = 3;       // RT_ICON
constexpr int IconGroupType = 14; // RT_GROUP_ICON

// A bounds-checked reader with a sticky "ran out" flag.
struct Cursor {
  const uint8_t *data;
  size_t size;
  bool ranOut = false;

  uint32_t U8(size_t at) {
    if (at >= size) {
      ranOut = true;
      return 0;
    }
    return data[at];
  }
  uint32_t U16(size_t at) { return U8(at) | U8(at + 1) << 8; }
  uint32_t U32(size_t at) { return U16(at) | U16(at + 2) << 16; }
  bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
};

struct ResourceRef {
  int type = 0, id = 0; // id 0 for a named resource
  size_t offset = 0, size = 0;
};

// ---- NE ----

std::vector<ResourceRef> NeResources(Cursor &c, size_t ne) {
  std::vector<ResourceRef> out;
  size_t table = ne + c.U16(ne + 0x24);
  uint32_t shift = c.U16(table);
  if (c.ranOut || shift > 16)
    return out;
  size_t at = table + 2;
  // Each type block is at least 8 bytes, so the file's size bounds the walk.
  while (!c.ranOut && at + 8 <= c.size) {
    uint32_t typeId = c.U16(at);
    if (typeId == 0)
      break;
    uint32_t count = c.U16(at + 2);
    at += 8;
    if (!c.Has(at, (size_t)count * 12))
      break;
    for (uint32_t i = 0; i < count; ++i, at += 12) {
      ResourceRef r;
      r.type = (typeId & 0x8000) ? (int)(typeId & 0x7FFF) : 0;
      uint32_t id = c.U16(at + 6);
      r.id = (id & 0x8000) ? (int)(id & 0x7FFF) : 0;
      r.offset = (size_t)c.U16(at) << shift;
      r.size = (size_t)c.U16(at + 2) << shift;
      if (r.type == IconType || r.type == IconGroupType)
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

// The entries of one resource directory: (name or id, offset) pairs.
struct DirEntry {
  uint32_t name, target;
};

std::vector<DirEntry> ReadDirectory(Cursor &c, size_t base, uint32_t offset) {
  std::vector<DirEntry> entries;
  size_t at = base + offset;
  uint32_t count = c.U16(at + 12) + c.U16(at + 14);
  if (c.ranOut || !c.Has(at + 16, (size_t)count * 8))
    return entries;
  for (uint32_t i = 0; i < count; ++i)
    entries.push_back({c.U32(at + 16 + 8 * i), c.U32(at + 20 + 8 * i)});
  return entries;
}

std::vector<ResourceRef> PeResources(Cursor &c, size_t pe) {
  std::vector<ResourceRef> out;
  uint32_t sectionCount = c.U16(pe + 6);
  uint32_t optionalSize = c.U16(pe + 20);
  size_t optional = pe + 24;
  uint32_t magic = c.U16(optional);
  size_t directories;
  uint32_t directoryCount;
  if (magic == 0x10B) {
    directoryCount = c.U32(optional + 92);
    directories = optional + 96;
  } else if (magic == 0x20B) {
    directoryCount = c.U32(optional + 108);
    directories = optional + 112;
  } else {
    return out;
  }
  if (c.ranOut || directoryCount < 3)
    return out;
  uint32_t resourceRva = c.U32(directories + 2 * 8);
  std::vector<Section> sections;
  size_t table = optional + optionalSize;
  if (!c.Has(table, (size_t)sectionCount * 40))
    return out;
  for (uint32_t i = 0; i < sectionCount; ++i) {
    size_t s = table + 40 * i;
    sections.push_back({c.U32(s + 12), c.U32(s + 8), c.U32(s + 20), c.U32(s + 16)});
  }
  size_t base;
  if (resourceRva == 0 || !RvaToOffset(sections, resourceRva, &base))
    return out;
  // Three levels: type, name, language. A subdirectory bit where a leaf
  // belongs (or the other way round) ends that branch, so a directory that
  // points back at itself cannot make the walk go on.
  for (const DirEntry &type : ReadDirectory(c, base, 0)) {
    if ((type.name & 0x80000000u) || !(type.target & 0x80000000u))
      continue;
    int typeId = (int)type.name;
    if (typeId != IconType && typeId != IconGroupType)
      continue;
    for (const DirEntry &name : ReadDirectory(c, base, type.target & 0x7FFFFFFFu)) {
      if (!(name.target & 0x80000000u))
        continue;
      std::vector<DirEntry> languages = ReadDirectory(c, base, name.target & 0x7FFFFFFFu);
      if (languages.empty() || (languages[0].target & 0x80000000u))
        continue;
      size_t leaf = base + languages[0].target;
      uint32_t dataRva = c.U32(leaf), dataSize = c.U32(leaf + 4);
      size_t offset;
      if (c.ranOut || !RvaToOffset(sections, dataRva, &offset))
        continue;
      ResourceRef r;
      r.type = typeId;
      r.id = (name.name & 0x80000000u) ? 0 : (int)(name.name & 0xFFFF);
      r.offset = offset;
      r.size = dataSize;
      out.push_back(r);
    }
  }
  return out;
}

std::vector<ResourceRef> ProgramResources(const uint8_t *data, size_t size) {
  Cursor c{data, size};
  size_t header = c.U32(0x3C);
  if (c.ranOut || !c.Has(header, 4))
    return {};
  if (data[header] == 'N' && data[header + 1] == 'E')
    return NeResources(c, header);
  if (data[header] == 'P' && data[header + 1] == 'E' && data[header + 2] == 0 &&
      data[header + 3] == 0)
    return PeResources(c, header);
  return {};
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
  // Only the images the file really holds take part in the choice.
  std::vector<user::IconEntry> present;
  std::vector<const ResourceRef *> images;
  for (const user::IconEntry &e : entries)
    for (const ResourceRef &r : all)
      if (r.type == IconType && r.id == e.resourceId && r.offset <= size &&
          r.size <= size - r.offset) {
        present.push_back(e);
        images.push_back(&r);
        break;
      }
  int chosen = user::ChooseIconEntry(present);
  if (chosen < 0)
    return EmptyIcon();
  user::IconImage image;
  if (!user::DecodeIconImage(data + images[chosen]->offset, images[chosen]->size, &image))
    return EmptyIcon();
  return user::CreateIconHandle(std::move(image));
}

} // namespace

HICON ExtractProgramIcon(const uint8_t *data, size_t size, UINT index) {
  std::vector<ResourceRef> resources = ProgramResources(data, size);
  UINT n = 0;
  for (const ResourceRef &r : resources) {
    if (r.type != IconGroupType)
      continue;
    if (n++ == index)
      return IconFromGroup(data, size, resources, r);
  }
  return 0;
}

} // namespace shellapi
