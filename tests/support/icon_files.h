// Byte-built icon images, icon files and program files (PE32, PE32+, NE)
// with icon group resources, for the edge cases that no encoder makes:
// each field is written at its named offset, so a test can break one.
#pragma once

#include "win16.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace iconfiles {

using Bytes = std::vector<uint8_t>;

inline void Set16(Bytes &b, size_t at, uint32_t v) {
  if (b.size() < at + 2)
    b.resize(at + 2);
  b[at] = (uint8_t)v;
  b[at + 1] = (uint8_t)(v >> 8);
}

inline void Set32(Bytes &b, size_t at, uint32_t v) {
  Set16(b, at, v & 0xFFFF);
  Set16(b, at + 2, v >> 16);
}

inline void Append(Bytes &to, const Bytes &from) {
  to.insert(to.end(), from.begin(), from.end());
}

inline size_t AlignUp(size_t n, size_t to) {
  return (n + to - 1) / to * to;
}

struct Image {
  Bytes bytes;
  int width = 0, height = 0, bitCount = 0;
};

// A bitmap icon image of one colour: a 40-byte header whose height counts
// the colour bits and the mask, a full colour table whose entry 0 is the
// colour, colour bits all index 0, and an AND mask all 0 (opaque).
inline Image SolidIcon(int side, int bits, COLORREF colour) {
  Image image{{}, side, side, bits};
  Bytes &b = image.bytes;
  size_t colors = bits <= 8 ? (size_t)1 << bits : 0;
  size_t colorStride = ((size_t)side * bits + 31) / 32 * 4;
  size_t maskStride = ((size_t)side + 31) / 32 * 4;
  Set32(b, 0, 40);                                             // biSize
  Set32(b, 4, side);                                           // biWidth
  Set32(b, 8, 2 * side);                                       // biHeight: colour bitmap and mask
  Set16(b, 12, 1);                                             // biPlanes
  Set16(b, 14, bits);                                          // biBitCount
  Set32(b, 16, BI_RGB);                                        // biCompression
  Set32(b, 20, (uint32_t)((colorStride + maskStride) * side)); // biSizeImage
  b.resize(40);
  for (size_t i = 0; i < colors; ++i)
    Append(b, {i == 0 ? GetBValue(colour) : (uint8_t)0, i == 0 ? GetGValue(colour) : (uint8_t)0,
               i == 0 ? GetRValue(colour) : (uint8_t)0, 0});
  for (int y = 0; y < side; ++y) {
    Bytes row(colorStride, 0); // indexed rows: all index 0
    for (int x = 0; bits >= 24 && x < side; ++x) {
      size_t at = (size_t)x * bits / 8;
      row[at] = GetBValue(colour), row[at + 1] = GetGValue(colour), row[at + 2] = GetRValue(colour);
      if (bits == 32)
        row[at + 3] = 0xFF; // opaque
    }
    Append(b, row);
  }
  b.resize(b.size() + maskStride * side, 0);
  return image;
}

// A direct-colour bitmap icon image (24 or 32 bits): pixel(x, y) gives
// 0xAARRGGBB, its alpha stored only at 32 bits; masked(x, y) whether the
// pixel's AND-mask bit is set. Both bitmaps are stored bottom-up.
template <typename Pixel, typename Masked>
Image DirectIcon(int side, int bits, Pixel pixel, Masked masked) {
  Image image{{}, side, side, bits};
  Bytes &b = image.bytes;
  size_t colorStride = ((size_t)side * bits + 31) / 32 * 4;
  size_t maskStride = ((size_t)side + 31) / 32 * 4;
  Set32(b, 0, 40);
  Set32(b, 4, side);
  Set32(b, 8, 2 * side);
  Set16(b, 12, 1);
  Set16(b, 14, bits);
  Set32(b, 16, BI_RGB);
  b.resize(40, 0);
  for (int y = side - 1; y >= 0; --y) {
    Bytes row(colorStride, 0);
    for (int x = 0; x < side; ++x) {
      uint32_t p = pixel(x, y);
      size_t at = (size_t)x * bits / 8;
      row[at] = (uint8_t)p, row[at + 1] = (uint8_t)(p >> 8), row[at + 2] = (uint8_t)(p >> 16);
      if (bits == 32)
        row[at + 3] = (uint8_t)(p >> 24);
    }
    Append(b, row);
  }
  for (int y = side - 1; y >= 0; --y) {
    Bytes row(maskStride, 0);
    for (int x = 0; x < side; ++x)
      if (masked(x, y))
        row[x / 8] |= (uint8_t)(0x80 >> (x % 8));
    Append(b, row);
  }
  return image;
}

// An icon file: the 6-byte directory header, a 16-byte entry per image,
// then the images.
inline Bytes IcoFile(const std::vector<Image> &images) {
  Bytes b;
  Set16(b, 0, 0);             // reserved
  Set16(b, 2, 1);             // type: icon
  Set16(b, 4, images.size()); // count
  size_t offset = 6 + 16 * images.size();
  for (size_t i = 0; i < images.size(); ++i) {
    const Image &image = images[i];
    size_t e = 6 + 16 * i;
    b.resize(e + 16, 0);
    b[e] = (uint8_t)image.width; // 0 stands for 256
    b[e + 1] = (uint8_t)image.height;
    Set16(b, e + 4, 1);              // planes
    Set16(b, e + 6, image.bitCount); // bit count
    Set32(b, e + 8, image.bytes.size());
    Set32(b, e + 12, offset);
    offset += image.bytes.size();
  }
  for (const Image &image : images)
    Append(b, image.bytes);
  return b;
}

// An icon group resource: the same header, then 14-byte entries that name
// their RT_ICON resources by number.
inline Bytes GroupIcon(const std::vector<Image> &images, const std::vector<uint16_t> &ids) {
  Bytes b;
  Set16(b, 0, 0);
  Set16(b, 2, 1);
  Set16(b, 4, images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    size_t e = 6 + 14 * i;
    b.resize(e + 14, 0);
    b[e] = (uint8_t)images[i].width;
    b[e + 1] = (uint8_t)images[i].height;
    Set16(b, e + 4, 1);
    Set16(b, e + 6, images[i].bitCount);
    Set32(b, e + 8, images[i].bytes.size());
    Set16(b, e + 12, ids[i]); // the RT_ICON resource's number
  }
  return b;
}

constexpr uint16_t RtIcon = 3, RtGroupIcon = 14, RtVersion = 16;

struct Resource {
  uint16_t type = 0, id = 0;
  Bytes data;
};

// Program files with icons: every group holds the given images, each an
// RT_ICON of its own numbered from 1, the groups numbered from 100. A
// version resource stands beside them, as in real programs.
inline std::vector<Resource> IconResources(const std::vector<std::vector<Image>> &groups) {
  std::vector<Resource> out;
  uint16_t nextIcon = 1;
  for (size_t g = 0; g < groups.size(); ++g) {
    std::vector<uint16_t> ids;
    for (const Image &image : groups[g]) {
      ids.push_back(nextIcon);
      out.push_back({RtIcon, nextIcon++, image.bytes});
    }
    out.push_back({RtGroupIcon, (uint16_t)(100 + g), GroupIcon(groups[g], ids)});
  }
  out.push_back({RtVersion, 1, Bytes(32, 0)});
  return out;
}

// The 64-byte DOS header: "MZ" and, at 0x3C, where the new header begins.
inline Bytes DosHeader(uint32_t newHeader) {
  Bytes b(64, 0);
  b[0] = 'M';
  b[1] = 'Z';
  Set16(b, 0x08, 4);    // header size in paragraphs
  Set16(b, 0x18, 0x40); // relocation table offset: a new-format program
  Set32(b, 0x3C, newHeader);
  return b;
}

// A resource tree as PE keeps it: the type directory, a name directory per
// type, a language directory per name, the 16-byte data entries, then the
// data, 4-byte aligned. Offsets in directories count from the tree's start;
// data addresses are RVAs, the tree lying at rva.
inline Bytes PeResourceTree(std::vector<Resource> resources, uint32_t rva) {
  std::stable_sort(resources.begin(), resources.end(), [](const Resource &a, const Resource &b) {
    return a.type != b.type ? a.type < b.type : a.id < b.id;
  });
  std::vector<uint16_t> types;
  for (const Resource &r : resources)
    if (types.empty() || types.back() != r.type)
      types.push_back(r.type);
  auto directory = [](size_t entries) { return 16 + 8 * entries; };
  size_t typeDirs = directory(types.size());
  size_t languageDirs = typeDirs;
  for (uint16_t t : types)
    languageDirs += directory(std::count_if(resources.begin(), resources.end(),
                                            [t](const Resource &r) { return r.type == t; }));
  size_t dataEntries = languageDirs + directory(1) * resources.size();
  size_t data = dataEntries + 16 * resources.size();

  Bytes b(data, 0);
  auto header = [&b](size_t at, size_t idEntries) { Set16(b, at + 14, idEntries); };
  header(0, types.size());
  size_t nameDir = typeDirs, languageDir = languageDirs, index = 0;
  for (size_t t = 0; t < types.size(); ++t) {
    Set32(b, 16 + 8 * t, types[t]);
    Set32(b, 20 + 8 * t, 0x80000000u | nameDir); // a subdirectory
    size_t names = 0;
    for (; index < resources.size() && resources[index].type == types[t]; ++index, ++names) {
      const Resource &r = resources[index];
      Set32(b, nameDir + 16 + 8 * names, r.id);
      Set32(b, nameDir + 20 + 8 * names, 0x80000000u | languageDir);
      header(languageDir, 1);
      Set32(b, languageDir + 16, 0x409); // language: US English
      size_t entry = dataEntries + 16 * index;
      Set32(b, languageDir + 20, entry); // a data entry, no high bit
      languageDir += directory(1);
      b.resize(AlignUp(b.size(), 4), 0);
      Set32(b, entry, rva + b.size()); // OffsetToData (an RVA)
      Set32(b, entry + 4, r.data.size());
      Append(b, r.data);
    }
    header(nameDir, names);
    nameDir += directory(names);
  }
  return b;
}

constexpr uint32_t PeHeader = 0x40, ResourceRva = 0x1000, ResourceFileOffset = 0x200;

// A PE program whose one section, .rsrc, holds the resource tree, which
// lies at ResourceRva.
inline Bytes PeFileWithTree(const Bytes &tree, bool pe64) {
  Bytes b = DosHeader(PeHeader);
  size_t coff = PeHeader + 4, optional = coff + 20;
  size_t optionalSize = pe64 ? 240 : 224;
  size_t sections = optional + optionalSize;
  b.resize(ResourceFileOffset, 0);
  b[PeHeader] = 'P', b[PeHeader + 1] = 'E';     // then two zero bytes
  Set16(b, coff + 0, pe64 ? 0x8664 : 0x14C);    // Machine: x86-64 / i386
  Set16(b, coff + 2, 1);                        // NumberOfSections
  Set16(b, coff + 16, optionalSize);            // SizeOfOptionalHeader
  Set16(b, coff + 18, pe64 ? 0x22 : 0x102);     // Characteristics: executable
  Set16(b, optional + 0, pe64 ? 0x20B : 0x10B); // Magic
  if (pe64)
    Set32(b, optional + 24, 0x40000000), Set32(b, optional + 28, 1); // ImageBase, 8 bytes
  else
    Set32(b, optional + 28, 0x400000); // ImageBase
  Set32(b, optional + 32, 0x1000);     // SectionAlignment
  Set32(b, optional + 36, 0x200);      // FileAlignment
  Set16(b, optional + 40, 4);          // MajorOperatingSystemVersion
  Set16(b, optional + 48, 4);          // MajorSubsystemVersion
  Set32(b, optional + 56, ResourceRva + (uint32_t)AlignUp(tree.size(), 0x1000)); // SizeOfImage
  Set32(b, optional + 60, ResourceFileOffset);                                   // SizeOfHeaders
  Set16(b, optional + 68, 2);                   // Subsystem: Windows GUI
  size_t counts = optional + (pe64 ? 108 : 92); // NumberOfRvaAndSizes
  Set32(b, counts, 16);
  Set32(b, counts + 4 + 2 * 8, ResourceRva); // DataDirectory[2]: resources
  Set32(b, counts + 8 + 2 * 8, tree.size());
  const char name[8] = {'.', 'r', 's', 'r', 'c'};
  std::copy(name, name + 8, b.begin() + sections);
  Set32(b, sections + 8, tree.size());                  // VirtualSize
  Set32(b, sections + 12, ResourceRva);                 // VirtualAddress
  Set32(b, sections + 16, AlignUp(tree.size(), 0x200)); // SizeOfRawData
  Set32(b, sections + 20, ResourceFileOffset);          // PointerToRawData
  Set32(b, sections + 36, 0x40000040);                  // initialised data, readable
  Append(b, tree);
  b.resize(ResourceFileOffset + AlignUp(tree.size(), 0x200), 0);
  return b;
}

inline Bytes PeFile(const std::vector<Resource> &resources, bool pe64) {
  return PeFileWithTree(PeResourceTree(resources, ResourceRva), pe64);
}

constexpr uint32_t NeHeader = 0x40, NeAlignShift = 4;

// An NE program: the 64-byte NE header, its resource table right after
// it, the resident names, then each resource at a 16-byte boundary.
inline Bytes NeFile(const std::vector<Resource> &resources) {
  std::vector<uint16_t> types;
  for (const Resource &r : resources)
    if (std::find(types.begin(), types.end(), r.type) == types.end())
      types.push_back(r.type);
  size_t table = 0x40; // counted from the NE header
  size_t tableSize = 2 + 8 * types.size() + 12 * resources.size() + 2 + 1;
  size_t residentNames = table + tableSize;
  const Bytes moduleName = {5, 'I', 'C', 'O', 'N', 'S', 0, 0, 0}; // name, ordinal 0, end
  size_t tablesEnd = residentNames + moduleName.size();

  Bytes b = DosHeader(NeHeader);
  size_t ne = NeHeader;
  b.resize(ne + tablesEnd, 0);
  b[ne] = 'N', b[ne + 1] = 'E';
  b[ne + 2] = 5, b[ne + 3] = 10;         // linker version
  Set16(b, ne + 0x04, tablesEnd);        // entry table: empty, at the end
  Set16(b, ne + 0x0C, 0x0302);           // flags: multiple data, Windows API
  Set16(b, ne + 0x22, tablesEnd);        // segment table: no segments
  Set16(b, ne + 0x24, table);            // resource table
  Set16(b, ne + 0x26, residentNames);    // resident names table
  Set16(b, ne + 0x28, tablesEnd);        // module references: none
  Set16(b, ne + 0x2A, tablesEnd);        // imported names: none
  Set16(b, ne + 0x32, NeAlignShift);     // segment alignment shift
  Set16(b, ne + 0x34, resources.size()); // resource segments
  b[ne + 0x36] = 2;                      // target: Windows
  Set16(b, ne + 0x3E, 0x030A);           // expected Windows version 3.10

  size_t dataAt = AlignUp(ne + tablesEnd + 2, (size_t)1 << NeAlignShift);
  size_t at = ne + table;
  Set16(b, at, NeAlignShift);
  at += 2;
  Bytes data;
  for (uint16_t t : types) {
    size_t count = std::count_if(resources.begin(), resources.end(),
                                 [t](const Resource &r) { return r.type == t; });
    Set16(b, at, 0x8000 | t); // a numbered type
    Set16(b, at + 2, count);
    Set32(b, at + 4, 0); // reserved
    at += 8;
    for (const Resource &r : resources) {
      if (r.type != t)
        continue;
      size_t offset = dataAt + data.size();
      Set16(b, at + 0, offset >> NeAlignShift);                                    // offset
      Set16(b, at + 2, AlignUp(r.data.size(), 1 << NeAlignShift) >> NeAlignShift); // length
      Set16(b, at + 4, 0x0030);        // flags: moveable, shareable
      Set16(b, at + 6, 0x8000 | r.id); // a numbered resource
      at += 12;
      Append(data, r.data);
      data.resize(AlignUp(data.size(), (size_t)1 << NeAlignShift), 0);
    }
  }
  Set16(b, at, 0); // end of the types
  b[at + 2] = 0;   // no resource names
  std::copy(moduleName.begin(), moduleName.end(), b.begin() + ne + residentNames);
  b.resize(dataAt, 0);
  Append(b, data);
  return b;
}

// A DOS program: the header, no new header, a few bytes of code.
inline Bytes DosProgram() {
  Bytes b = DosHeader(0);
  Set16(b, 0x18, 0x1C);                      // relocations right after the old header
  Append(b, {0xB8, 0x00, 0x4C, 0xCD, 0x21}); // mov ax, 4C00h; int 21h
  return b;
}

} // namespace iconfiles
