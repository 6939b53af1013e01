#include "image/diskreader.h"

#include "image/image.h"

#include <algorithm>
#include <cstring>

HFILE ImageFile = HFILE_ERROR;
uint8_t ReaderBuffer[ReaderBufferSize];
uint16_t ReaderPosition = 0;
uint16_t ReaderLimit = 0;
bool ReaderRanOut = false;

namespace {

// _lread gives HFILE_ERROR (as UINT) for a failed read: no bytes.
uint16_t ReadIntoBuffer() {
  UINT got = _lread(ImageFile, ReaderBuffer, ReaderBufferSize);
  return got <= ReaderBufferSize ? got : 0;
}

} // namespace

void PrimeReader() {
  ReaderLimit = ReadIntoBuffer();
  ReaderPosition = 0;
  ReaderRanOut = false;
}

namespace {

// The next block, once the current one is used up; false at the end of the file.
bool RefillReader() {
  // A block shorter than the buffer was the file's last: asking again
  // would only give nothing.
  if (ReaderLimit < ReaderBufferSize)
    return false;
  ReaderLimit = ReadIntoBuffer();
  ReaderPosition = 0;
  return ReaderLimit > 0;
}

} // namespace

uint8_t ReadByteAfterBlock() {
  if (ReaderPosition < ReaderLimit)
    return ReaderBuffer[ReaderPosition++];
  if (!RefillReader()) {
    ReaderRanOut = true;
    return 0;
  }
  return ReaderBuffer[ReaderPosition++];
}

uint16_t ReadBlock(void *destination, uint16_t count) {
  auto *out = static_cast<uint8_t *>(destination);
  uint16_t done = 0;
  while (done < count) {
    if (ReaderPosition == ReaderLimit && !RefillReader()) {
      ReaderRanOut = true;
      memset(out + done, 0, count - done);
      break;
    }
    // With 3 bytes left and 10 wanted, this takes 3, then 7 after the refill.
    uint16_t part = std::min<uint16_t>(count - done, ReaderLimit - ReaderPosition);
    memcpy(out + done, ReaderBuffer + ReaderPosition, part);
    ReaderPosition += part;
    done += part;
  }
  return done;
}

void SkipBytes(uint16_t count) {
  uint16_t done = 0;
  while (done < count) {
    if (ReaderPosition == ReaderLimit && !RefillReader()) {
      ReaderRanOut = true;
      return;
    }
    uint16_t part = std::min<uint16_t>(count - done, ReaderLimit - ReaderPosition);
    ReaderPosition += part;
    done += part;
  }
}

uint16_t ReadWord() {
  // Separate statements fix which byte is read first; operands of one expression have no set
  // order.
  uint16_t low = ReadByte();
  uint16_t high = ReadByte();
  return low | high << 8;
}

// Forgets the handle without closing it.
void ResetDiskReader() {
  ImageFile = HFILE_ERROR;
  memset(ReaderBuffer, 0, sizeof ReaderBuffer);
  ReaderPosition = 0;
  ReaderLimit = 0;
  ReaderRanOut = false;
}
