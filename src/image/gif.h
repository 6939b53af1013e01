// GIF pictures: the file structure up to the first image's data (gif.cpp)
// and the LZW decoding of that data into the ImageBuffer, a band of rows per
// timer tick (giflzw.cpp).
#pragma once

#include "win16.h"

extern int16_t GifInterlaced;
extern uint8_t LzwMinCodeSize;
// 0 to 3 while the passes of an interlaced picture run, 4 when all are done.
extern int16_t InterlacePass;

// The code reader: variable-width codes, least significant bit first, cut
// from the image's data sub-blocks.
void ResetCodeReader();
// The next code of width bits (1 to 12), or -1 once the image data has
// ended (its terminator, or the end of the file).
int16_t ReadCode(int16_t width);

// The LZW decoder. Its tables, and the part of a string that did not fit
// the row it ended, are fixed arrays that keep their state between timer
// ticks.
constexpr int16_t LzwTableSize = 4096;
// What LzwNextIndex gives once the image data has ended: after an end code,
// at the end of the data, or at a code that no valid stream holds.
constexpr int16_t LzwNoIndex = -2;
extern int16_t LzwClearCode;
extern int16_t LzwCodeWidth;
extern int16_t LzwNextFreeCode;
// Set once the image data has ended; every later index is LzwNoIndex.
extern bool LzwEnded;

void LzwInit(uint8_t minimumCodeSize);
// The next index, as a row stores it (8 bits), or LzwNoIndex.
int16_t LzwNextIndex();

void ResetGif();
