// Image loading and display: the ImageBuffer (one device-independent bitmap
// in one movable global block), its palette, the view pane, and the dispatch
// of a selected file to its reader.
#pragma once

#include "win16.h"

// ImageBuffer, palette and view pane
extern HGLOBAL ImageBufferHandle;
extern uint8_t *ImageBufferPtr;
extern uint32_t ColorTableSize;
constexpr DWORD ImageBufferInitialSize = 1064; // header and a 256-entry colour table

struct PaletteRecordType {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[256];
};
extern PaletteRecordType PaletteRecord;
extern HPALETTE ImagePalette;
extern HPALETTE SavedPalette;
extern HDC ViewDC;
extern int16_t ScrollX;
extern int16_t ScrollY;
extern POINT DragPoint;
extern int16_t ShownType;
extern int16_t CurrentRow;
extern uint16_t PaletteBits;
extern HFILE ImageFile;

inline BITMAPINFOHEADER *ImageHeader() {
  return reinterpret_cast<BITMAPINFOHEADER *>(ImageBufferPtr);
}
// The size in bytes of the ImageBuffer block as it stands.
DWORD ImageBufferSize();
// Bytes of one 8-bit row raised to a multiple of 4.
uint32_t RowStride(uint32_t width);

// Resizes the block to header, colour table and a zeroed pixel area of
// pixelBytes. On failure the block and ImageBufferPtr stay as they were and
// the result is false: the caller shows nothing new.
bool ResizeImageBuffer(uint32_t pixelBytes);
// Makes sure the block holds at least header and colour table before a
// reader writes the table (after a small picture it can be shorter).
bool ReserveColorTable(uint32_t tableBytes);
void InstallPalette();
void DrawImageRows(int16_t firstRow, int16_t rowCount, int16_t sourceRow);
void ShowSelectedFile();
void StopImage();
void GifAbort();
LRESULT CALLBACK ViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintView();
void DragScroll(int16_t x, int16_t y);

// Readers
void BmpLoad();
void PcxLoad();
void ReadColorMap();
void PcxDecodeRows();
void GifStart();
void GifStep();
void GifFinish();
void DrawIconSheet();
void JpegStart();
void JpegStep();
void JpegFinish();
void JpegAbort();

extern int16_t GifActive;
extern int16_t JpegActive;
// The JPEG decoder's output_scanline, for the main window's timer.
uint32_t JpegOutputScanline();
// Start-up: the library's standard error manager for the whole run, its
// fatal-error exit replaced by the JPEG unit's own (jpeg.cpp).
void SetupJpegErrorHandling();
// Releases any decode and its file (tests; part of the image reset).
void ResetJpeg();

void ResetImage();
