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
constexpr uint32_t InfoHeaderSize = 40;        // the BITMAPINFOHEADER every reader but BMP writes
// Rows are counted in signed 16-bit numbers (CurrentRow, the arguments of
// DrawImageRows), and so are the scroll offsets: no picture is taller, and
// none is drawn wider, than this.
constexpr int32_t MaxPictureSide = 32767;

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
// Bytes of one 8-bit row raised to a multiple of 4 (of any row, given
// its bytes).
uint32_t RowStride(uint32_t width);
// The picture's width and height as drawn: the header's values, a
// top-down height made positive, both cut to MaxPictureSide; 0 before the
// first picture.
int16_t PictureWidth();
int16_t PictureHeight();
// The first byte of image row r (0 at the top) of an 8-bit picture.
uint8_t *ImageRow(int32_t row);

// Resizes the block to header, colour table and a zeroed pixel area of
// pixelBytes, and makes the header a plain 40-byte one (keeping biWidth,
// biHeight and biBitCount, which the reader may write before or after).
// On failure the block, ImageBufferPtr and ColorTableSize stay as they were
// and the result is false: the caller shows nothing new.
bool ResizeImageBuffer(uint32_t pixelBytes);
// ResizeImageBuffer for a reader that stores every row in turn from
// CurrentRow 0 on (JPEG): of the pixel area, the first rowBytes (the rows
// of the bitmap) are zeroed only when they must be, the rest at once. The
// rows not stored yet (from CurrentRow on) read as 0 whenever they are
// drawn; a decode that ends before its last row calls ClearUndecodedRows.
bool ResizeImageBufferForDecode(uint32_t pixelBytes, uint32_t rowBytes);
// Zeroes the rows from CurrentRow on that a decode sized with
// ResizeImageBufferForDecode has not stored; nothing otherwise.
void ClearUndecodedRows();
// Makes the block exactly bytes long for a reader that then fills all of
// it (BMP), with colorTableBytes as the new ColorTableSize; the old
// contents are not kept. On failure nothing changes and the result is false.
bool ReallocateImageBuffer(DWORD bytes, uint32_t colorTableBytes);
// Makes the ImageBuffer an 8-bit picture of width x height, all rows
// index 0, whose colour table holds the first tableEntries entries of
// PaletteRecord (the rest black). False, with the old picture kept, when
// the picture is too tall or its block cannot be had.
bool PrepareIndexedPicture(uint32_t width, uint32_t height, uint16_t tableEntries);
// False when no palette could be made; the previous one then stays.
bool InstallPalette();
void DrawImageRows(int16_t firstRow, int16_t rowCount, int16_t sourceRow);
void ShowSelectedFile();
// What the pane shows, drawn again: the icon sheet, the picture, or
// nothing, for a pane that ShowSelectedFile cleared and no reader drew on.
void DrawShownFile();
// The file the pane shows, as the current directory reaches it now: as
// ShowSelectedFile was given it while that directory is still current, else
// joined to the directory it was shown from. False, and path empty, when
// nothing is shown or the path does not fit _MAX_PATH bytes.
bool ShownFilePath(char *path);
void StopImage();
void GifAbort();
LRESULT CALLBACK ViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintView();
// After the pane changed size: offsets within the limits of a drag again.
void KeepPictureInPane();
// The few fatal conditions of picture files: a system-modal stop box owned
// by the main window, then the program ends with status 0.
[[noreturn]] void FatalPictureError(LPCSTR text, LPCSTR title);

// Readers
//
// The readers, a row each (view.cpp): the first bytes of its files, which
// IdentifyFile matches; start, which shows SelectedPath; and for a reader
// that the timer advances, its active flag (which start sets), step (one
// band of rows, decoded and drawn; it reports the pixels of the work it
// did), finished (every row is in), finish (ends the decode) and abort
// (StopImage stops it early). A reader whose picture is whole when start
// returns has start alone. reset puts the reader's globals back.
struct FileSignature {
  uint8_t length; // 0: no signature
  uint8_t bytes[4];
};
struct Reader {
  int16_t kind; // its FileType
  FileSignature signatures[2];
  void (*start)();
  int16_t *active = nullptr;
  uint32_t (*step)() = nullptr;
  bool (*finished)() = nullptr;
  void (*finish)() = nullptr;
  void (*abort)() = nullptr;
  void (*reset)() = nullptr;
};
extern const Reader Readers[];
extern const size_t ReaderCount;
const Reader *ReaderOf(int16_t kind); // null for a kind that no reader shows

// The rows a progressive reader stores between two draws: a band.
constexpr int16_t BandRows = 16;
// One timer tick decodes and draws whole bands until their work reaches
// this many pixels (at least one band): a tick stays a few milliseconds
// long, and a picture completes at the speed of its decode. The work is
// counted, not timed, so a tick does the same on every machine.
constexpr uint32_t TickPixelBudget = 1048576;
// The work of rows of the picture being decoded, in pixels: a row of a
// picture no wider than nothing still counts one.
uint32_t RowPixels(int32_t rows);
// Draws the band of rows that CurrentRow has just completed: every
// BandRows rows, and the picture's last rows once CurrentRow reaches its
// height; nothing in between.
void DrawFinishedBand();

void BmpLoad();
void PcxLoad();
// Reads 1 << PaletteBits colour entries (red, green, blue) into
// PaletteRecord. The ImageBuffer's colour table takes them only once the
// picture's block is had (PrepareIndexedPicture), so a picture that cannot
// be shown leaves the old one whole.
void ReadColorMap();
void GifStart();
uint32_t GifStep();
void GifFinish();
void DrawIconSheet();
void JpegStart();
uint32_t JpegStep();
void JpegFinish();
void JpegAbort();

extern int16_t GifActive;
extern int16_t JpegActive;
// The JPEG decoder's output_scanline, for the main window's timer.
uint32_t JpegOutputScanline();
// Start-up: the library's standard error manager for the whole run, its
// fatal-error exit replaced by the JPEG unit's own (jpeg.cpp).
void SetupJpegErrorHandling();
// Releases any decode and its file (part of the image reset).
void ResetJpeg();

// The timer dispatch: advances the decode of the shown picture by one
// tick's work, or ends it on the tick after its last row.
void AdvanceDecode();

// Stops any decode and puts every global of the image unit back to its
// start value (tests).
void ResetImage();
