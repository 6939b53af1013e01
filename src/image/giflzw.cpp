// The GIF image data: codes cut from the data sub-blocks, LZW decoding into
// colour indices, rows filled into the ImageBuffer and drawn, a band of 16
// rows (one row of an interlaced picture) per timer tick. All state lives in
// fixed arrays between ticks, and the decode can stop after any row.
#include "image/gif.h"

#include "image/diskreader.h"
#include "image/image.h"

#include <algorithm>
#include <cstring>

int16_t InterlacePass = 0;
int16_t LzwClearCode = 0;
int16_t LzwEndCode = 0;
int16_t LzwCodeWidth = 0;
int16_t LzwNextFreeCode = 0;
bool LzwEnded = false;

namespace {

// The code reader. The buffer holds the last two bytes of the previous
// sub-block (the unread bits of a code that straddles two sub-blocks never
// need more), then the current sub-block, then slack: a code is taken as
// three bytes from its first, and the bytes past the data are never used.
constexpr int16_t CarriedBytes = 2;
uint8_t CodeBuffer[CarriedBytes + 255 + 2];
int16_t CodeByteCount = 0;
int16_t CodeBitPosition = 0;
int16_t CodeBitLimit = 0;
bool CodeDataEnded = false;

// The decoder. Each entry is a string: the string of its prefix code and
// one index more. The prefix of every entry is a smaller code (a stream
// that names a code not yet made is cut off there), so no chain loops and
// a string is at most 4096 indices long; with its length and its first
// index kept, a string can be written straight into a row.
struct LzwEntry {
  uint16_t prefix;
  uint16_t suffix; // the string's last index
};
LzwEntry Table[LzwTableSize];
uint16_t Length[LzwTableSize];
uint16_t First[LzwTableSize];
// The indices of a string that the row being filled could not hold, last
// index at the bottom, so they come off the top in order.
uint16_t Stack[LzwStackSize];
int16_t StackTop = 0;
uint8_t MinimumCodeSize = 0;
int16_t WidthLimit = 0;
uint16_t PreviousCode = 0;
bool FirstCodePending = false;
// The widest code is 12 bits: larger minimum code sizes have no room in the tables.
constexpr uint8_t LargestMinimumCodeSize = 11;

constexpr int16_t PassFirstRow[4] = {0, 4, 2, 1};
constexpr int16_t PassStep[4] = {8, 8, 4, 2};

// Loads the next data sub-block behind the unread bits; false at the
// terminator or the end of the file, which both end the image data.
bool LoadSubBlock() {
  if (CodeDataEnded)
    return false;
  uint8_t length = ReadByte();
  if (length == 0 || ReaderRanOut) {
    CodeDataEnded = true;
    return false;
  }
  if (CodeByteCount >= CarriedBytes) {
    CodeBuffer[0] = CodeBuffer[CodeByteCount - 2];
    CodeBuffer[1] = CodeBuffer[CodeByteCount - 1];
  }
  uint16_t got = ReadBlock(CodeBuffer + CarriedBytes, length);
  if (got < length)
    CodeDataEnded = true;
  CodeBitPosition = CodeBitPosition - CodeBitLimit + 8 * CarriedBytes;
  CodeByteCount = CarriedBytes + got;
  CodeBitLimit = 8 * CodeByteCount;
  return got > 0;
}

// The next code of width bits, or -1 once the data has ended.
inline int16_t TakeCode(int16_t width) {
  while (CodeBitPosition + width > CodeBitLimit)
    if (!LoadSubBlock())
      return -1;
  const uint8_t *bytes = CodeBuffer + (CodeBitPosition >> 3);
  uint32_t bits = bytes[0] | bytes[1] << 8 | bytes[2] << 16;
  int16_t code = (int16_t)((bits >> (CodeBitPosition & 7)) & ((1u << width) - 1));
  CodeBitPosition += width;
  return code;
}

int16_t EndImageData() {
  LzwEnded = true;
  StackTop = 0;
  return -1;
}

void StartTable() {
  LzwCodeWidth = MinimumCodeSize + 1;
  WidthLimit = 2 * LzwClearCode;
  LzwNextFreeCode = LzwClearCode + 2;
  StackTop = 0;
  FirstCodePending = true;
}

// The entry that the previous string and the first index of the incoming
// one make. A code equal to the next free code names this very entry: the
// previous string followed by its own first index.
void AddEntry(uint16_t code) {
  if (LzwNextFreeCode >= LzwTableSize)
    return; // a full table takes no entries until a clear code
  uint16_t first = code == LzwNextFreeCode ? First[PreviousCode] : First[code];
  Table[LzwNextFreeCode] = {PreviousCode, first};
  Length[LzwNextFreeCode] = Length[PreviousCode] + 1;
  First[LzwNextFreeCode] = First[PreviousCode];
  ++LzwNextFreeCode;
  // The width grows only once the entry that fills it exists.
  if (LzwNextFreeCode >= WidthLimit && WidthLimit < LzwTableSize) {
    WidthLimit *= 2;
    ++LzwCodeWidth;
  }
}

// Reads codes until one stands for a string and gives that code, its entry
// made; -1 once the image data has ended.
int16_t NextString() {
  while (!LzwEnded) {
    int16_t code = TakeCode(LzwCodeWidth);
    if (code < 0 || code == LzwEndCode)
      return EndImageData();
    if (code == LzwClearCode) {
      StartTable();
      continue;
    }
    if (FirstCodePending) {
      // The first code after a clear stands for itself and makes no entry,
      // so it must be a root.
      if (code >= LzwClearCode)
        return EndImageData();
      FirstCodePending = false;
    } else {
      if (code > LzwNextFreeCode)
        return EndImageData();
      AddEntry(code);
    }
    PreviousCode = code;
    return code;
  }
  return -1;
}

// Writes the string of code into to[0] ... to[length - 1], walking its
// chain from the last index back to the first; with step -1 the last index
// goes to to[0] and the first to to[length - 1], as the stack wants them.
template <typename Index> void WriteString(Index *to, uint16_t code, uint16_t length, int step) {
  Index *at = step > 0 ? to + length - 1 : to;
  for (uint16_t i = 1; i < length; ++i) {
    *at = (Index)Table[code].suffix;
    at -= step;
    code = Table[code].prefix;
  }
  *at = (Index)code;
}

// Moves indices from the stack into the row, as many as fit.
int32_t PopInto(uint8_t *out, int32_t room) {
  int16_t top = StackTop;
  int32_t count = std::min<int32_t>(top, room);
  for (int32_t i = 0; i < count; ++i)
    out[i] = (uint8_t)Stack[top - 1 - i];
  StackTop = (int16_t)(top - count);
  return count;
}

void PushString(uint16_t code) {
  WriteString(Stack + StackTop, code, Length[code], -1);
  StackTop += Length[code];
}

} // namespace

void ResetCodeReader() {
  CodeByteCount = 0;
  CodeBitPosition = 0;
  CodeBitLimit = 0;
  CodeDataEnded = false;
}

int16_t ReadCode(int16_t width) {
  return TakeCode(width);
}

void LzwInit(uint8_t minimumCodeSize) {
  ResetCodeReader();
  LzwEnded = minimumCodeSize > LargestMinimumCodeSize;
  if (LzwEnded) {
    StackTop = 0;
    return;
  }
  MinimumCodeSize = minimumCodeSize;
  LzwClearCode = 1 << minimumCodeSize;
  LzwEndCode = LzwClearCode + 1;
  for (uint16_t i = 0; i < LzwClearCode; ++i) {
    Table[i] = {0, i};
    Length[i] = 1;
    First[i] = i;
  }
  StartTable();
}

int16_t LzwNextIndex() {
  if (StackTop == 0) {
    int16_t code = NextString();
    if (code < 0)
      return LzwNoIndex;
    PushString(code);
  }
  return Stack[--StackTop];
}

void GifFillRow(int16_t row) {
  uint8_t *out = ImageRow(row);
  const int32_t width = ImageHeader()->biWidth;
  // First what is left of a string that ended the previous row.
  int32_t x = PopInto(out, width);
  while (x < width) {
    int16_t code = NextString();
    if (code < 0)
      return; // the rest of the row stays index 0
    uint16_t length = Length[code];
    if (length <= width - x) {
      WriteString(out + x, code, length, 1);
      x += length;
    } else {
      PushString(code);
      x += PopInto(out + x, width - x);
    }
  }
}

void GifStepSequential() {
  const int32_t height = ImageHeader()->biHeight;
  if (CurrentRow >= height)
    return;
  do {
    GifFillRow(CurrentRow);
    ++CurrentRow;
  } while (CurrentRow < height && CurrentRow % 16 != 0);
  if (CurrentRow % 16 == 0)
    DrawImageRows(CurrentRow - 16, 16, (int16_t)(height - CurrentRow));
  else
    DrawImageRows(CurrentRow & ~15, CurrentRow & 15, 0);
}

void GifStepInterlaced() {
  const int32_t height = ImageHeader()->biHeight;
  if (CurrentRow >= height || InterlacePass > 3)
    return;
  GifFillRow(CurrentRow);
  DrawImageRows(CurrentRow, 1, (int16_t)(height - CurrentRow - 1));
  // In 32 bits: a step past the last row of a tall picture would not fit CurrentRow.
  int32_t next = CurrentRow + PassStep[InterlacePass];
  while (next >= height && InterlacePass < 4) {
    ++InterlacePass;
    if (InterlacePass < 4)
      next = PassFirstRow[InterlacePass];
  }
  CurrentRow = (int16_t)std::min(next, height);
}

void GifStep() {
  if (GifInterlaced)
    GifStepInterlaced();
  else
    GifStepSequential();
}

void GifFinish() {
  GifActive = 0;
  _lclose(ImageFile);
}

void ResetGif() {
  GifActive = 0;
  GifInterlaced = 0;
  LzwMinCodeSize = 0;
  InterlacePass = 0;
  LzwClearCode = LzwEndCode = LzwCodeWidth = LzwNextFreeCode = 0;
  LzwEnded = false;
  ResetCodeReader();
  memset(CodeBuffer, 0, sizeof CodeBuffer);
  memset(Table, 0, sizeof Table);
  memset(Length, 0, sizeof Length);
  memset(First, 0, sizeof First);
  StackTop = 0;
  MinimumCodeSize = 0;
  WidthLimit = 0;
  PreviousCode = 0;
  FirstCodePending = false;
}
