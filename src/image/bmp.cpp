// Windows and OS/2 bitmap files, shown in one step. The file's info header,
// colour table and pixel rows go into the ImageBuffer as they are, so the
// picture needs no decoding; the platform reads every header size, depth and
// compression from there. Only the OS/2 core header, whose colour entries
// are three bytes, is rewritten as a BITMAPINFOHEADER with a table of
// RGBQUADs, so that everything after it finds the usual layout.
#include "browser/browser.h"
#include "image/image.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t FileHeaderSize = 14;
constexpr uint32_t CoreHeaderSize = 12;
constexpr uint32_t LargestHeaderSize = 124;

// The header sizes the platform draws: core, info, and the version 4 and 5 ones.
bool KnownHeaderSize(uint32_t size) {
  return size == CoreHeaderSize || size == 40 || size == 108 || size == 124;
}

DWORD LittleEndian32(const uint8_t *p) {
  return p[0] | p[1] << 8 | p[2] << 16 | (DWORD)p[3] << 24;
}
WORD LittleEndian16(const uint8_t *p) {
  return p[0] | p[1] << 8;
}

struct BitmapFile {
  uint32_t size = 0;    // what the file really holds, whatever bfSize says
  uint32_t offBits = 0; // where its pixel rows begin
  uint32_t headerSize = 0;
  uint8_t header[LargestHeaderSize] = {};
};

bool ReadExactly(void *buffer, LONG bytes) {
  return _hread(ImageFile, buffer, bytes) == bytes;
}

// The file header and the info header, into locals: nothing of the
// ImageBuffer is touched until the file is known to be showable.
bool ReadHeaders(BitmapFile *file) {
  uint8_t fileHeader[FileHeaderSize];
  if (!ReadExactly(fileHeader, FileHeaderSize))
    return false;
  LONG size = _llseek(ImageFile, 0, 2);
  if (size < (LONG)FileHeaderSize || _llseek(ImageFile, FileHeaderSize, 0) != (LONG)FileHeaderSize)
    return false;
  file->size = (uint32_t)size;
  file->offBits = LittleEndian32(fileHeader + 10);
  if (!ReadExactly(file->header, 4))
    return false;
  file->headerSize = LittleEndian32(file->header);
  if (!KnownHeaderSize(file->headerSize) || !ReadExactly(file->header + 4, file->headerSize - 4))
    return false;
  // The pixel rows follow the header and lie inside the file.
  return file->offBits >= FileHeaderSize + file->headerSize && file->offBits <= file->size;
}

// Zero where a file that shrank under us gave less than it promised.
void ReadRest(uint8_t *to, LONG bytes) {
  LONG got = _hread(ImageFile, to, bytes);
  got = std::max<LONG>(got, 0);
  if (got < bytes)
    memset(to + got, 0, bytes - got);
}

// The block holds file bytes 14 onwards: the header, the colour table (or
// masks) and the pixel rows at bfOffBits - 14.
bool LoadInfoBitmap(const BitmapFile &file) {
  DWORD blockSize = file.size - FileHeaderSize;
  if (!ReallocateImageBuffer(blockSize, file.offBits - FileHeaderSize - InfoHeaderSize))
    return false;
  memcpy(ImageBufferPtr, file.header, file.headerSize);
  ReadRest(ImageBufferPtr + file.headerSize, blockSize - file.headerSize);
  return true;
}

bool LoadCoreBitmap(const BitmapFile &file) {
  const uint8_t *core = file.header;
  uint16_t bitCount = LittleEndian16(core + 10);
  uint32_t entries = bitCount <= 8 ? 1u << bitCount : 0;
  uint32_t entriesInFile = std::min(entries, (file.offBits - FileHeaderSize - CoreHeaderSize) / 3);
  uint32_t tableBytes = 4 * entries;
  uint32_t pixelBytes = file.size - file.offBits;
  if (!ReallocateImageBuffer(InfoHeaderSize + tableBytes + pixelBytes, tableBytes))
    return false;
  BITMAPINFOHEADER *header = ImageHeader();
  *header = BITMAPINFOHEADER{};
  header->biSize = InfoHeaderSize;
  header->biWidth = LittleEndian16(core + 4);
  header->biHeight = LittleEndian16(core + 6);
  header->biPlanes = LittleEndian16(core + 8);
  header->biBitCount = bitCount;
  header->biCompression = BI_RGB;
  uint8_t triples[3 * 256] = {};
  ReadRest(triples, 3 * entriesInFile);
  auto *table = reinterpret_cast<RGBQUAD *>(ImageBufferPtr + InfoHeaderSize);
  for (uint32_t i = 0; i < entries; ++i)
    table[i] = {triples[3 * i], triples[3 * i + 1], triples[3 * i + 2], 0};
  _llseek(ImageFile, file.offBits, 0);
  ReadRest(ImageBufferPtr + InfoHeaderSize + tableBytes, pixelBytes);
  return true;
}

// The palette takes 1 << bits entries from the colour table; those of a
// short table come from the bytes after it, as far as the block goes.
// Deeper pictures carry no palette (what lies before their rows is masks or
// a hint for other displays), so the one in place stays.
void BuildPalette(uint32_t tableOffset) {
  uint16_t bits = ImageHeader()->biBitCount;
  PaletteBits = bits;
  uint32_t pixelOffset = InfoHeaderSize + ColorTableSize;
  if (bits == 0 || bits > 8 || pixelOffset <= tableOffset)
    return;
  uint32_t count = std::min<uint32_t>(1u << bits, (ImageBufferSize() - tableOffset) / 4);
  if (count == 0)
    return;
  PaletteRecord.palVersion = 0x300;
  PaletteRecord.palNumEntries = (WORD)count;
  const auto *table = reinterpret_cast<const RGBQUAD *>(ImageBufferPtr + tableOffset);
  for (uint32_t i = 0; i < count; ++i)
    PaletteRecord.palPalEntry[i] = {table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  InstallPalette();
}

} // namespace

void BmpLoad() {
  ImageFile = _lopen(SelectedPath, OF_READ);
  if (ImageFile == HFILE_ERROR)
    return;
  BitmapFile file;
  bool core = false;
  bool loaded = ReadHeaders(&file);
  if (loaded) {
    core = file.headerSize == CoreHeaderSize;
    loaded = core ? LoadCoreBitmap(file) : LoadInfoBitmap(file);
  }
  _lclose(ImageFile);
  if (!loaded)
    return;
  BuildPalette(core ? InfoHeaderSize : file.headerSize);
  CurrentRow = PictureHeight();
  DrawImageRows(0, PictureHeight(), 0);
}
