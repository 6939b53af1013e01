// The DiskReader: the one forward-only buffered reader over ImageFile that
// the PCX and GIF readers take their bytes from, a 10000-byte block at a
// time. It knows where the file ends: past it every read gives 0 and sets
// ReaderRanOut, which the readers' loops test, so a short file never feeds
// them stale bytes of an earlier block.
#pragma once

#include "win16.h"

constexpr uint16_t ReaderBufferSize = 10000;

extern uint8_t ReaderBuffer[ReaderBufferSize];
// Index of the next byte to hand out; ReaderLimit means the block is used up.
extern uint16_t ReaderPosition;
// Bytes of ReaderBuffer that hold file data: 10000 except for the file's
// last block, which the file's end cuts short.
extern uint16_t ReaderLimit;
// Set when a read asked for bytes past the end of the file; stays set until
// the next PrimeReader.
extern bool ReaderRanOut;

// Reads the block at the file's current position (after opening or a seek).
void PrimeReader();
// ReadByte once the block may be used up. The PCX rows take the block's
// bytes through a pointer of their own and come here at its end.
uint8_t ReadByteAfterBlock();

// One comparison and one load while the block lasts.
inline uint8_t ReadByte() {
  if (ReaderPosition < ReaderLimit)
    return ReaderBuffer[ReaderPosition++];
  return ReadByteAfterBlock();
}

// Copies count bytes of the file to destination, across blocks as needed;
// returns how many the file had. The rest of destination is set to 0.
uint16_t ReadBlock(void *destination, uint16_t count);
void SkipBytes(uint16_t count);
// Two bytes, least significant first, taken as ReadByte takes them (a word
// may lie across two blocks).
uint16_t ReadWord();

void ResetDiskReader();
