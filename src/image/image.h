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
// The rows from the top that may hold pixels other than 0; the rest are
// known to be 0 (a file that ended early). Every resize sets it to
// MaxPictureSide (any row may); a reader that meets the end of its data
// lowers it, so a fitted view does not average rows that hold nothing.
extern int32_t FilledRows;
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
// Puts PaletteRecord, ImagePalette, SavedPalette and PaletteBits back to
// their start values (part of the image reset; palette.cpp).
void ResetPalette();
// Copies the first entries of PaletteRecord into the ImageBuffer's
// 256-entry colour table and makes the rest black.
void WriteColorTable(uint16_t entries);
// False when no palette could be made; the previous one then stays.
bool InstallPalette();
// A picture of direct colours (PNG, WebP) on an 8-bit display: the
// halftone palette, onto which the pane dithers its colours (the pane's DC
// draws in HALFTONE mode). Nothing at other depths.
void InstallHalftonePalette();
void DrawImageRows(int16_t firstRow, int16_t rowCount, int16_t sourceRow);
// Draws the rectangle [left, right) x [top, bottom) of the picture: 1:1 at
// the scroll offsets, or the part of the fitted picture that it makes, as
// far as the pane's pixels cover only the decoded rectangle (null: the
// whole picture).
void DrawImageArea(int16_t left, int16_t top, int16_t right, int16_t bottom,
                   const RECT *decoded = nullptr);
void ShowSelectedFile();
// What the pane shows, drawn again: the icon sheet, the picture, or
// nothing, for a pane that ShowSelectedFile cleared and no reader drew on.
void DrawShownFile();
// The file the pane shows, as the current directory reaches it now: as
// ShowSelectedFile was given it while that directory is still current, else
// joined to the directory it was shown from. False, and path empty, when
// nothing is shown or the path does not fit _MAX_PATH bytes.
bool ShownFilePath(char *path);
// A file of the current directory was renamed: if the pane shows it, it
// goes on showing it, under its new name.
void FollowRenamedFile(const char *oldName, const char *newName);
void StopImage();
void GifAbort();
LRESULT CALLBACK ViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintView();

// Fit to the pane. A picture larger than the pane is drawn whole, reduced
// with its sides in proportion (each pane pixel the average of the part of
// the picture it covers), while ViewFitted is set; 1:1 otherwise. Each new
// picture starts as FitFlag says; the Z key switches the shown one.
extern int16_t ViewFitted;
// The shown picture was decoded reduced (a JPEG at a DCT scale) for its
// fitted view; 1:1 decodes it again.
extern bool PictureReduced;
// A width x height picture is fitted into the pane: true, and the size it
// is drawn at; false when it fits 1:1 as it is.
bool FitIntoPane(int32_t width, int32_t height, int32_t *fittedWidth, int32_t *fittedHeight);
// The shown picture is drawn fitted now.
bool PictureIsFitted();
// The Z key: fitted to 1:1 or back, for the picture shown.
void ToggleFit();
// After the pane changed size: offsets within the limits of a drag again.
void KeepPictureInPane();
// The few fatal conditions of picture files: a system-modal stop box owned
// by the main window, then the program ends with status 0.
[[noreturn]] void FatalPictureError(LPCSTR text, LPCSTR title);
// A picture its reader refuses (a library's error) leaves nothing behind:
// the pane is cleared and stays so until the next picture.
void RefusePicture();
// The light grey of a cleared pane, over which transparent pixels are
// composed, and a channel of a pixel of that alpha composed over it.
constexpr uint8_t PaneGreyLevel = 192;
inline uint8_t OverPane(uint8_t channel, uint8_t alpha) {
  return (uint8_t)((channel * alpha + PaneGreyLevel * (255 - alpha) + 127) / 255);
}

// Orientation
//
// How the camera was held, as its EXIF data says: 1 upright, 2 mirrored
// left to right, 3 turned half round, 4 mirrored top to bottom, 5 to 8 the
// same four turned a quarter (orient.cpp, exif.cpp).
constexpr int16_t UprightOrientation = 1;
// The orientation in a TIFF structure (an EXIF block): its first directory's
// entry, or 1 when it has none or the bytes say nothing sound.
int16_t ExifOrientation(const uint8_t *tiff, uint32_t size);
// The same in the data of a JPEG APP1 segment ("Exif", two zeros, TIFF).
int16_t App1Orientation(const uint8_t *app1, uint32_t size);
extern int16_t PictureOrientation;
// 5 to 8: the upright picture's width is the decoded height.
bool OrientationTurns(int16_t orientation);
// The picture now decoded: its orientation and its size as decoded.
void OrientPicture(int16_t orientation, uint32_t width, uint32_t height);
uint32_t UprightWidth();
uint32_t UprightHeight();
// Stores decoded row `row` (bytesPerPixel-byte pixels, its whole width)
// where the upright picture in the ImageBuffer has it.
void StoreDecodedRow(int32_t row, const uint8_t *pixels, uint32_t bytesPerPixel);
// Stores one pixel's value at decoded columns [column, column + count) of
// decoded row `row`, as far as the picture reaches.
void FillDecodedPixels(uint32_t row, uint32_t column, uint32_t count, const uint8_t *pixel,
                       uint32_t bytesPerPixel);
// Draws what decoded rows [first, end) make; inOrder: every decoded row
// before them is in too (a fitted view then waits for the pane pixels that
// reach beyond them).
void DrawDecodedRows(int32_t first, int32_t end, bool inOrder = true);
void ResetOrientation();

// Readers
//
// The readers, a row each (readers.cpp): the first bytes of its files, which
// IdentifyFile matches; its Open filter and icon cell; start, which shows
// SelectedPath; and for a reader that the timer advances, its active flag
// (which start sets), step (one band of rows, decoded and drawn; it reports
// the pixels of the work it did), finished (every row is in), finish (ends
// the decode) and abort (StopImage stops it early). A reader whose picture
// is whole when start returns has start alone. reset puts the reader's
// globals back.
// IdentifyFile reads this many first bytes of a file (0 past its end).
constexpr int SignatureBytes = 12;
struct FileSignature {
  uint8_t length; // 0: no signature
  uint8_t bytes[SignatureBytes];
  uint16_t any = 0; // bit i set: byte i may be anything (a size, say)
};
struct Reader {
  int16_t kind; // its FileType
  FileSignature signatures[2];
  // Its entry in the Open dialog's filters (null: none), and its cell in
  // the icon strip, which bears its mark.
  const char *filterLabel;
  const char *filterPattern;
  int16_t iconCell;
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
bool GifFinished();
void GifFinish();
void DrawIconSheet();
void JpegStart();
uint32_t JpegStep();
void JpegFinish();
void JpegAbort();

void WebpStart();
uint32_t WebpStep();
bool WebpFinished();
void WebpFinish();
void WebpAbort();
void ResetWebp();

void PngStart();
uint32_t PngStep();
bool PngFinished();
void PngFinish();
void PngAbort();
void ResetPng();

extern int16_t GifActive;
extern int16_t JpegActive;
extern int16_t PngActive;
extern int16_t WebpActive;
// Every row of the JPEG picture is decoded.
bool JpegFinished();
// The JPEG decoder's output_scanline.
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
