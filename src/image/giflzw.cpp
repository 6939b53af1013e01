// The GIF image data: codes cut from the data sub-blocks, LZW decoding into
// colour indices, rows filled into the ImageBuffer and drawn, a band of 16
// rows (one row of an interlaced picture) per timer tick. All state lives in
// fixed arrays between ticks, and the decode can stop after any row.
#include "image/gif.h"

#include "image/diskreader.h"
#include "image/image.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

// The code reader's loads and the table's pieces of 8 indices take the
// first byte in memory as the lowest.
static_assert(std::endian::native == std::endian::little);

int16_t InterlacePass = 0;
int16_t LzwClearCode = 0;
int16_t LzwCodeWidth = 0;
int16_t LzwNextFreeCode = 0;
bool LzwEnded = false;

namespace {

// The code reader. The data sub-blocks are copied end to end into
// CodeBytes, as many as fit at a time, and codes are cut from a 64-bit
// buffer of bits that takes eight of those bytes in one load.
constexpr uint16_t CodeBytesSize = 4096;
uint8_t CodeBytes[CodeBytesSize];
uint16_t CodeBytesNext = 0; // the first byte not yet in CodeBits
uint16_t CodeBytesEnd = 0;
bool CodeDataEnded = false; // the terminator or the end of the file was met
uint64_t CodeBits = 0;      // the next unread bits of the stream, lowest first
uint32_t CodeBitCount = 0;

// The code reader in locals, for a whole band of rows.
struct BitReader {
  uint64_t bits;
  uint32_t count; // how many of bits hold data
  const uint8_t *next, *end;
};

BitReader LoadBitReader() {
  return {CodeBits, CodeBitCount, CodeBytes + CodeBytesNext, CodeBytes + CodeBytesEnd};
}

void SaveBitReader(const BitReader &in) {
  CodeBits = in.bits;
  CodeBitCount = in.count;
  CodeBytesNext = (uint16_t)(in.next - CodeBytes);
}

// Moves the bytes not yet taken to the front and appends sub-blocks behind
// them up to the terminator or the end of the file, whichever comes first;
// nothing after the terminator is read.
void DeblockSubBlocks() {
  uint16_t left = CodeBytesEnd - CodeBytesNext;
  memmove(CodeBytes, CodeBytes + CodeBytesNext, left);
  CodeBytesNext = 0;
  CodeBytesEnd = left;
  while (!CodeDataEnded && CodeBytesEnd <= CodeBytesSize - 255) {
    uint8_t length = ReadByte();
    if (length == 0 || ReaderRanOut) {
      CodeDataEnded = true;
      break;
    }
    uint16_t got = ReadBlock(CodeBytes + CodeBytesEnd, length);
    CodeBytesEnd += got;
    if (got < length)
      CodeDataEnded = true;
  }
}

// Tops the bit buffer up to 56 bits or more. The bits above count are the
// stream's next bits too (the last byte loaded is taken again next time),
// so or-ing a load over them changes nothing.
inline void TakeEightBytes(BitReader &in) {
  uint64_t word;
  memcpy(&word, in.next, 8);
  in.bits |= word << in.count;
  in.next += (63 - in.count) >> 3;
  in.count |= 56;
}

// Refills CodeBits from the last bytes of CodeBytes and the sub-blocks
// after them, as far as they go; kept out of line, so that the bit reader
// of the loops stays in registers.
[[gnu::noinline]] void RefillFromSubBlocks() {
  if (!CodeDataEnded)
    DeblockSubBlocks();
  BitReader in = LoadBitReader();
  if (in.end - in.next >= 8) {
    TakeEightBytes(in);
  } else {
    // The last bytes of the data, one at a time.
    while (in.count <= 56 && in.next < in.end) {
      in.bits |= (uint64_t)*in.next++ << in.count;
      in.count += 8;
    }
  }
  SaveBitReader(in);
}

inline void Refill(BitReader &in) {
  if (in.end - in.next >= 8) {
    TakeEightBytes(in);
    return;
  }
  SaveBitReader(in);
  RefillFromSubBlocks();
  in = LoadBitReader();
}

// The next code of width bits (mask: width ones), or -1 once the data has ended.
inline int32_t TakeCode(BitReader &in, uint32_t width, uint32_t mask) {
  if (in.count < width) {
    Refill(in);
    if (in.count < width)
      return -1;
  }
  int32_t code = (int32_t)(in.bits & mask);
  in.bits >>= width;
  in.count -= width;
  return code;
}

uint32_t CodeMask(uint32_t width) {
  return (1u << width) - 1;
}

// The decoder. A code's string is kept in pieces of 8 indices: its last
// piece (1 to 8 indices) in suffix, the pieces before it as the string of
// its prefix code, so a string of n indices is written with (n + 7) / 8
// stores of 8 bytes, the last piece first, and the low byte of the piece
// written last is its first index. The prefix of every entry is a smaller
// code (a stream that names a code not yet made is cut off there), so no
// chain loops, and a string is at most 4096 indices long.
struct LzwTables {
  uint64_t suffix[LzwTableSize]; // the last piece, its first index lowest; bytes past it are 0
  uint16_t prefix[LzwTableSize]; // the code of the string without its last piece
  uint16_t lm1[LzwTableSize];    // the length - 1; the last piece begins at lm1 & ~7
};
LzwTables Table;
// A string that reaches past the row being filled is written here whole;
// what the row could not take waits at Spill + PendingStart for the next.
uint8_t Spill[LzwTableSize + 8];
uint16_t PendingStart = 0;
uint16_t PendingCount = 0;
uint8_t MinimumCodeSize = 0;
int16_t WidthLimit = 0;
uint16_t PreviousCode = 0;
bool FirstCodePending = false;
// The widest code is 12 bits: larger minimum code sizes have no room in the tables.
constexpr uint8_t LargestMinimumCodeSize = 11;

constexpr int16_t PassFirstRow[4] = {0, 4, 2, 1};
constexpr int16_t PassStep[4] = {8, 8, 4, 2};

// Writes the string of code to to[0 .. lm1], and zeros up to the next
// multiple of 8 bytes; gives its first index.
inline uint32_t WriteString(uint8_t *to, uint32_t code, uint32_t lm1) {
  uint32_t at = lm1 & ~7u;
  uint64_t piece = Table.suffix[code];
  memcpy(to + at, &piece, 8);
  while (at > 0) {
    at -= 8;
    code = Table.prefix[code];
    piece = Table.suffix[code];
    memcpy(to + at, &piece, 8);
  }
  return (uint8_t)piece;
}

uint32_t FirstIndexOf(uint32_t code) {
  for (uint32_t at = Table.lm1[code] & ~7u; at > 0; at -= 8)
    code = Table.prefix[code];
  return (uint8_t)Table.suffix[code];
}

// Makes entry code: the string of previous and one index more.
inline void AddEntry(uint32_t code, uint32_t previous, uint32_t index) {
  uint32_t lm1 = Table.lm1[previous] + 1u;
  uint32_t place = lm1 & 7; // of the new index in the last piece; 0 starts a piece
  uint64_t grown = Table.suffix[previous] | (uint64_t)index << (8 * place);
  Table.suffix[code] = place ? grown : index;
  Table.prefix[code] = (uint16_t)(place ? Table.prefix[previous] : previous);
  Table.lm1[code] = (uint16_t)lm1;
}

// Fills rowCount rows of width indices, the first at row and each next one
// step bytes further, with the pending string and then decoded ones; the
// rest of a row that the data does not reach stays as it is (index 0).
// Returns how many indices it stored. The decoder's state stays in locals
// for all the rows and is written back once at the end.
int64_t DecodeRows(uint8_t *row, std::ptrdiff_t step, int32_t rowCount, int32_t width) {
  if (width <= 0 || rowCount <= 0)
    return 0;
  BitReader in = LoadBitReader();
  const uint32_t clear = (uint32_t)LzwClearCode;
  uint32_t codeWidth = (uint32_t)LzwCodeWidth;
  uint32_t mask = CodeMask(codeWidth);
  uint32_t widthLimit = (uint32_t)WidthLimit;
  uint32_t nextFree = (uint32_t)LzwNextFreeCode;
  uint32_t previous = PreviousCode;
  bool firstPending = FirstCodePending;
  bool ended = LzwEnded;
  uint32_t pendingStart = PendingStart, pendingCount = PendingCount;
  int64_t stored = 0;
  int32_t x = 0;

  // The first code after a clear stands for itself and makes no entry, so
  // it must be a root; clear codes before it are passed over.
  auto takeFirstCode = [&]() -> bool {
    for (;;) {
      codeWidth = MinimumCodeSize + 1u;
      mask = CodeMask(codeWidth);
      widthLimit = 2 * clear;
      nextFree = clear + 2;
      int32_t code = TakeCode(in, codeWidth, mask);
      if (code == (int32_t)clear)
        continue;
      if (code < 0 || code > (int32_t)clear)
        return false;
      firstPending = false;
      previous = (uint32_t)code;
      row[x++] = (uint8_t)code;
      return true;
    }
  };
  // The entry that the previous string and the first index of the
  // incoming one make.
  auto addEntry = [&](uint32_t first) {
    if (nextFree + 1 < widthLimit) {
      AddEntry(nextFree++, previous, first);
      return;
    }
    if (nextFree >= (uint32_t)LzwTableSize)
      return; // a full table takes no entries until a clear code
    // This entry fills the width, which grows only now that it exists.
    AddEntry(nextFree++, previous, first);
    if (widthLimit < (uint32_t)LzwTableSize) {
      widthLimit *= 2;
      mask = CodeMask(++codeWidth);
    }
  };
  // Writes the string of code at x; gives its first index.
  auto writeString = [&](uint32_t code) -> uint32_t {
    uint32_t lm1 = Table.lm1[code];
    if (x + (int32_t)(lm1 | 7) < width) {
      uint32_t first = WriteString(row + x, code, lm1);
      x += (int32_t)lm1 + 1;
      return first;
    }
    // Near the end of the row: the 8-byte stores must not reach the row
    // above, which the bitmap keeps right after this one.
    uint32_t first = WriteString(Spill, code, lm1);
    uint32_t fit = std::min<uint32_t>(lm1 + 1, (uint32_t)(width - x));
    memcpy(row + x, Spill, fit);
    x += (int32_t)fit;
    pendingStart = fit;
    pendingCount = lm1 + 1 - fit;
    return first;
  };

  for (int32_t r = 0; r < rowCount && !ended; ++r, row += step) {
    x = (int32_t)std::min<uint32_t>(pendingCount, (uint32_t)width);
    memcpy(row, Spill + pendingStart, (size_t)x);
    pendingStart += (uint32_t)x;
    pendingCount -= (uint32_t)x;
    if (firstPending && x < width && !takeFirstCode()) {
      stored += x;
      ended = true;
      break;
    }
    while (x < width) {
      int32_t taken = TakeCode(in, codeWidth, mask);
      if (taken < 0) {
        ended = true;
        break;
      }
      uint32_t code = (uint32_t)taken;
      // Roots and entries go straight on; the clear and the end code (the
      // only ones just above the roots) and codes from the next free one
      // on are told apart here.
      if (code - clear < 2 || code >= nextFree) {
        if (code == clear) {
          if (takeFirstCode())
            continue;
          ended = true;
          break;
        }
        // The end code, or a code not yet made, ends the image data.
        if (code != nextFree) {
          ended = true;
          break;
        }
        // The next free code names the entry this very code makes: the
        // previous string followed by its own first index.
        addEntry(FirstIndexOf(previous));
        writeString(code);
        previous = code;
        continue;
      }
      addEntry(writeString(code));
      previous = code;
    }
    stored += x;
  }
  SaveBitReader(in);
  LzwCodeWidth = (int16_t)codeWidth;
  WidthLimit = (int16_t)widthLimit;
  LzwNextFreeCode = (int16_t)nextFree;
  PreviousCode = (uint16_t)previous;
  FirstCodePending = firstPending;
  LzwEnded = ended;
  PendingStart = (uint16_t)pendingStart;
  PendingCount = ended ? 0 : (uint16_t)pendingCount;
  return stored;
}

// Image rows first, first + 1, ... (rowCount of them), which lie one
// stride apart downwards in the bottom-up bitmap.
void FillRows(int32_t first, int32_t rowCount) {
  const int32_t width = ImageHeader()->biWidth;
  DecodeRows(ImageRow(first), -(std::ptrdiff_t)RowStride((uint32_t)width), rowCount, width);
}

void StartTable() {
  LzwCodeWidth = MinimumCodeSize + 1;
  WidthLimit = 2 * LzwClearCode;
  LzwNextFreeCode = LzwClearCode + 2;
  PendingCount = 0;
  FirstCodePending = true;
}

} // namespace

void ResetCodeReader() {
  CodeBytesNext = 0;
  CodeBytesEnd = 0;
  CodeDataEnded = false;
  CodeBits = 0;
  CodeBitCount = 0;
}

int16_t ReadCode(int16_t width) {
  BitReader in = LoadBitReader();
  int32_t code = TakeCode(in, (uint32_t)width, CodeMask((uint32_t)width));
  SaveBitReader(in);
  return (int16_t)code;
}

void LzwInit(uint8_t minimumCodeSize) {
  ResetCodeReader();
  LzwEnded = minimumCodeSize > LargestMinimumCodeSize;
  PendingCount = 0;
  if (LzwEnded)
    return;
  MinimumCodeSize = minimumCodeSize;
  LzwClearCode = 1 << minimumCodeSize;
  // Roots above 255 (minimum code sizes above 8) are kept as the rows
  // store them: their low 8 bits.
  for (uint16_t i = 0; i < LzwClearCode; ++i) {
    Table.suffix[i] = (uint8_t)i;
    Table.prefix[i] = Table.lm1[i] = 0;
  }
  StartTable();
}

int16_t LzwNextIndex() {
  uint8_t index;
  return DecodeRows(&index, 0, 1, 1) > 0 ? index : LzwNoIndex;
}

namespace {

// Decodes one image row; pixels the data does not reach stay index 0.
void GifFillRow(int16_t row) {
  FillRows(row, 1);
}

uint32_t GifStepSequential() {
  const int32_t height = ImageHeader()->biHeight;
  if (CurrentRow >= height)
    return 0;
  int32_t rows = std::min<int32_t>(BandRows - CurrentRow % BandRows, height - CurrentRow);
  bool ended = LzwEnded;
  FillRows(CurrentRow, rows);
  // The rows after the data's end keep the zeros they were made with.
  if (LzwEnded && !ended)
    FilledRows = CurrentRow + rows;
  CurrentRow = (int16_t)(CurrentRow + rows);
  DrawFinishedBand();
  return RowPixels(rows);
}

uint32_t GifStepInterlaced() {
  const int32_t height = ImageHeader()->biHeight;
  if (CurrentRow >= height || InterlacePass > 3)
    return 0;
  GifFillRow(CurrentRow);
  // Fitted, a row is a sliver of a pane row, which averages many: the pane
  // is drawn whole as each pass ends instead.
  bool fitted = PictureIsFitted();
  if (!fitted)
    DrawImageRows(CurrentRow, 1, (int16_t)(height - CurrentRow - 1));
  // In 32 bits: a step past the last row of a tall picture would not fit CurrentRow.
  int32_t next = CurrentRow + PassStep[InterlacePass];
  int16_t pass = InterlacePass;
  while (next >= height && InterlacePass < 4) {
    ++InterlacePass;
    if (InterlacePass < 4)
      next = PassFirstRow[InterlacePass];
  }
  if (fitted && InterlacePass != pass)
    DrawImageRows(0, (int16_t)height, 0);
  CurrentRow = (int16_t)std::min(next, height);
  return RowPixels(1);
}

} // namespace

uint32_t GifStep() {
  return GifInterlaced ? GifStepInterlaced() : GifStepSequential();
}

bool GifFinished() {
  return (int32_t)CurrentRow >= ImageHeader()->biHeight;
}

void GifFinish() {
  GifActive = 0;
  _lclose(ImageFile);
}

void GifAbort() {
  if (!GifActive)
    return;
  GifActive = 0;
  _lclose(ImageFile);
}

void ResetGif() {
  GifActive = 0;
  GifInterlaced = 0;
  LzwMinCodeSize = 0;
  InterlacePass = 0;
  LzwClearCode = LzwCodeWidth = LzwNextFreeCode = 0;
  LzwEnded = false;
  ResetCodeReader();
  memset(CodeBytes, 0, sizeof CodeBytes);
  Table = {};
  memset(Spill, 0, sizeof Spill);
  PendingStart = PendingCount = 0;
  MinimumCodeSize = 0;
  WidthLimit = 0;
  PreviousCode = 0;
  FirstCodePending = false;
}
