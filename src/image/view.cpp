// The ImageBuffer and its resizing, the drawing of rows into the view pane
// (1:1, or fitted to it), the pane's window procedure with its drag-scrolling
// and wheel, and the dispatch of a selected file to its reader.
#include "image/image.h"

#include "browser/browser.h"
#include "image/diskreader.h"
#include "image/gif.h"
#include "settings/settings.h"
#include "shell/shell.h"

#include <algorithm>
#include <cstring>

HGLOBAL ImageBufferHandle = 0;
uint8_t *ImageBufferPtr = nullptr;
uint32_t ColorTableSize = 0;
HDC ViewDC = 0;
int16_t ScrollX = 0;
int16_t ScrollY = 0;
POINT DragPoint = {0, 0};
int16_t ShownType = Other;
int16_t CurrentRow = 0;
int16_t ViewFitted = 0;
bool PictureReduced = false;

namespace {
// Set while the Z key shows the same file again: its view stays 1:1.
bool KeepView = false;
} // namespace
int32_t FilledRows = MaxPictureSide;

namespace {

// The colour-table size the picture now in the block was laid out with: a
// resize that fails puts ColorTableSize back to it.
uint32_t PictureColorTableSize = 0;

// What the pane shows, for its repaints. ShownPath is the file as
// ShowSelectedFile was given it, ShownFolder the current directory then: a
// drive button or a folder entered changes the directory, and SelectedPath
// with it, while the pane goes on showing that file. PictureShown is set
// once a reader has laid its picture out in the ImageBuffer; until then
// the buffer holds another file's picture, or a skipped one's zeroed rows,
// and the cleared pane stays clear.
char ShownPath[PathSize] = "";
char ShownFolder[PathSize] = "";
bool PictureShown = false;

// Set while the rows from CurrentRow on hold whatever the memory held
// before the decode began: zeroing a large picture's pixel area costs a
// fifth of its JPEG decode, and is needed only if those rows are drawn
// before the decode stores them, or are left behind by a decode that ends
// early.
bool UnclearedRows = false;

void LockImageBuffer() {
  ImageBufferPtr = static_cast<uint8_t *>(GlobalLock(ImageBufferHandle));
}

// Sets the block to total bytes, keeping its first keep bytes. It is cut
// back to keep bytes first, so that growing it copies only those, and a
// pixel area asked for with GMEM_ZEROINIT comes back zeroed. A grow that
// fails puts the block back at its old size, which asks only for memory it
// held a moment ago, so the picture in it stays whole.
bool SetImageBufferSize(DWORD keep, DWORD total, UINT growFlags) {
  if (!ImageBufferHandle)
    return false;
  DWORD oldSize = GlobalSize(ImageBufferHandle);
  GlobalUnlock(ImageBufferHandle);
  HGLOBAL cut = GlobalReAlloc(ImageBufferHandle, keep, GMEM_MOVEABLE | GMEM_ZEROINIT);
  HGLOBAL grown = cut ? GlobalReAlloc(cut, total, GMEM_MOVEABLE | growFlags) : 0;
  if (grown)
    ImageBufferHandle = grown;
  else if (cut)
    GlobalReAlloc(cut, oldSize, GMEM_MOVEABLE);
  LockImageBuffer();
  return grown && ImageBufferPtr;
}

// A reader that writes no BITMAPINFOHEADER of its own gets a plain one: a
// BMP's compression, colour count or longer header must not stay behind
// for the next GIF, PCX or JPEG picture.
void MakePlainHeader() {
  BITMAPINFOHEADER *header = ImageHeader();
  header->biSize = InfoHeaderSize;
  header->biPlanes = 1;
  header->biCompression = BI_RGB;
  header->biSizeImage = 0;
  header->biXPelsPerMeter = 0;
  header->biYPelsPerMeter = 0;
  header->biClrUsed = 0;
  header->biClrImportant = 0;
}

// How far one notch of the wheel moves the picture, in pixels.
constexpr int WheelStep = 48;
int ViewWheelRest = 0; // the part of a notch a fine wheel has turned so far

int16_t ClampSide(int64_t side) {
  if (side < 0)
    side = -side;
  return (int16_t)std::min<int64_t>(side, MaxPictureSide);
}

// Moves one scroll offset by delta within [-range, 0]: the picture's edge
// stops at the pane's edge.
int16_t MoveOffset(int16_t offset, int32_t delta, int32_t range) {
  int32_t moved = offset + delta;
  if (delta < 0 && moved < -range)
    moved = -range;
  if (delta > 0 && moved > 0)
    moved = 0;
  return (int16_t)moved;
}

} // namespace

DWORD ImageBufferSize() {
  return ImageBufferHandle ? GlobalSize(ImageBufferHandle) : 0;
}

uint32_t RowStride(uint32_t width) {
  return ((width * 8 + 31) & ~31u) / 8;
}

int16_t PictureWidth() {
  return ImageBufferPtr ? ClampSide(ImageHeader()->biWidth) : 0;
}

int16_t PictureHeight() {
  return ImageBufferPtr ? ClampSide(ImageHeader()->biHeight) : 0;
}

uint8_t *ImageRow(int32_t row) {
  const BITMAPINFOHEADER *header = ImageHeader();
  size_t fromBottom = (size_t)(header->biHeight - 1 - row);
  return ImageBufferPtr + InfoHeaderSize + ColorTableSize + RowStride(header->biWidth) * fromBottom;
}

namespace {

bool ResizePixelArea(uint32_t pixelBytes, UINT growFlags) {
  uint64_t keep = (uint64_t)InfoHeaderSize + ColorTableSize;
  uint64_t total = keep + pixelBytes;
  if (total > 0xFFFFFFFFu || !SetImageBufferSize((DWORD)keep, (DWORD)total, growFlags)) {
    ColorTableSize = PictureColorTableSize;
    return false;
  }
  PictureColorTableSize = ColorTableSize;
  FilledRows = MaxPictureSide;
  MakePlainHeader();
  PictureShown = true;
  return true;
}

} // namespace

bool ResizeImageBuffer(uint32_t pixelBytes) {
  if (!ResizePixelArea(pixelBytes, GMEM_ZEROINIT))
    return false;
  UnclearedRows = false;
  return true;
}

bool ResizeImageBufferForDecode(uint32_t pixelBytes, uint32_t rowBytes) {
  if (rowBytes > pixelBytes || !ResizePixelArea(pixelBytes, 0))
    return false;
  uint32_t start = InfoHeaderSize + ColorTableSize;
  memset(ImageBufferPtr + start + rowBytes, 0, pixelBytes - rowBytes);
  UnclearedRows = true;
  return true;
}

namespace {

bool HoldsOnlyZeros(const uint8_t *bytes, size_t count) {
  uint64_t any = 0;
  for (size_t i = 0; i < count; ++i)
    any |= bytes[i];
  return any == 0;
}

// Zeroes count bytes, writing only the pages that hold something: pages of
// the block that no picture ever wrote are the host's fresh zero pages,
// which reading leaves uncommitted. So stopping, or drawing, a huge picture
// of which a few rows are decoded commits no more memory than those rows.
void ZeroWhatHoldsData(uint8_t *bytes, size_t count) {
  constexpr uintptr_t Page = 4096;
  uint8_t *end = bytes + count;
  while (bytes < end) {
    uint8_t *next = reinterpret_cast<uint8_t *>(((uintptr_t)bytes / Page + 1) * Page);
    size_t length = (size_t)(std::min(next, end) - bytes);
    if (!HoldsOnlyZeros(bytes, length))
      memset(bytes, 0, length);
    bytes += length;
  }
}

} // namespace

void ClearUndecodedRows() {
  if (!UnclearedRows || !ImageBufferPtr)
    return;
  UnclearedRows = false;
  const BITMAPINFOHEADER *header = ImageHeader();
  // Only a JPEG decode leaves rows uncleared: 8, 16 or 24 bits, at most
  // 32767 wide.
  uint64_t stride = RowStride((uint32_t)header->biWidth * header->biBitCount / 8);
  uint64_t rows = header->biHeight > CurrentRow ? (uint64_t)(header->biHeight - CurrentRow) : 0;
  // Bottom-up: the picture's last rows are the block's first.
  uint64_t start = (uint64_t)InfoHeaderSize + ColorTableSize;
  uint64_t size = ImageBufferSize();
  if (start >= size)
    return;
  ZeroWhatHoldsData(ImageBufferPtr + start, (size_t)std::min(rows * stride, size - start));
}

bool ReallocateImageBuffer(DWORD bytes, uint32_t colorTableBytes) {
  if (bytes < InfoHeaderSize || !SetImageBufferSize(InfoHeaderSize, bytes, 0))
    return false;
  ColorTableSize = PictureColorTableSize = colorTableBytes;
  FilledRows = MaxPictureSide;
  UnclearedRows = false;
  PictureShown = true;
  return true;
}

bool PrepareIndexedPicture(uint32_t width, uint32_t height, uint16_t tableEntries) {
  if (height > (uint32_t)MaxPictureSide)
    return false;
  uint64_t pixelBytes = (uint64_t)RowStride(width) * height;
  if (pixelBytes > 0xFFFFFFFFu)
    return false;
  ColorTableSize = 1024;
  if (!ResizeImageBuffer((uint32_t)pixelBytes))
    return false;
  BITMAPINFOHEADER *header = ImageHeader();
  header->biWidth = (LONG)width;
  header->biHeight = (LONG)height;
  header->biBitCount = 8;
  WriteColorTable(tableEntries);
  return true;
}

namespace {

// The pane's width and height (0 or more).
int16_t PaneWidth() {
  return std::max<int16_t>(0, ViewClient.right);
}

int16_t PaneHeight() {
  return std::max<int16_t>(0, ViewClient.bottom);
}

} // namespace

// The sides stay in proportion: the side that meets the pane's edge first
// is the pane's, the other rounded (never below one pixel).
bool FitIntoPane(int32_t width, int32_t height, int32_t *fittedWidth, int32_t *fittedHeight) {
  int64_t paneWidth = PaneWidth(), paneHeight = PaneHeight();
  if (width <= 0 || height <= 0 || paneWidth == 0 || paneHeight == 0 ||
      (width <= paneWidth && height <= paneHeight))
    return false;
  if ((int64_t)width * paneHeight >= (int64_t)height * paneWidth) {
    *fittedWidth = (int32_t)paneWidth;
    *fittedHeight = (int32_t)std::max<int64_t>(1, (height * paneWidth + width / 2) / width);
  } else {
    *fittedHeight = (int32_t)paneHeight;
    *fittedWidth = (int32_t)std::max<int64_t>(1, (width * paneHeight + height / 2) / height);
  }
  return true;
}

bool PictureIsFitted() {
  int32_t width, height;
  return ViewFitted && ImageBufferPtr &&
         FitIntoPane(PictureWidth(), PictureHeight(), &width, &height);
}

namespace {

const uint8_t *PictureBits() {
  return ImageBufferPtr + InfoHeaderSize + ColorTableSize;
}

const BITMAPINFO *PictureInfo() {
  return reinterpret_cast<const BITMAPINFO *>(ImageBufferPtr);
}

int32_t CeilDiv(int64_t a, int64_t b) {
  return (int32_t)((a + b - 1) / b);
}

// What a pixel of value 0 shows: colour-table entry 0, or black.
COLORREF ZeroPixelColour() {
  if (ImageHeader()->biBitCount > 8 || ColorTableSize < sizeof(RGBQUAD))
    return RGB(0, 0, 0);
  const auto *entry = reinterpret_cast<const RGBQUAD *>(ImageBufferPtr + InfoHeaderSize);
  return RGB(entry->rgbRed, entry->rgbGreen, entry->rgbBlue);
}

// The pane pixels that the rectangle of the picture reaches and that
// cover only decoded pixels, each the average of what it covers. A band of
// a decode in order draws the pane rows it completes; the pane row that
// reaches into rows not decoded yet waits for the next band, so each is
// averaged once. Pane rows that cover only rows known to hold 0 are
// filled, not averaged: a file whose header claims a huge picture costs
// what it holds.
void DrawFittedArea(RECT area, RECT decoded) {
  int32_t width = PictureWidth(), height = PictureHeight(), fittedWidth, fittedHeight;
  if (!FitIntoPane(width, height, &fittedWidth, &fittedHeight))
    return;
  auto low = [](int64_t edge, int32_t fitted, int32_t side) {
    return (int32_t)(edge * fitted / side);
  };
  auto high = [](int64_t edge, int32_t fitted, int32_t side) {
    return CeilDiv(edge * fitted, side);
  };
  int32_t paneLeft =
      std::max(low(area.left, fittedWidth, width), high(decoded.left, fittedWidth, width));
  int32_t paneRight =
      std::min(high(area.right, fittedWidth, width), low(decoded.right, fittedWidth, width));
  int32_t paneTop =
      std::max(low(area.top, fittedHeight, height), high(decoded.top, fittedHeight, height));
  int32_t paneBottom =
      std::min(high(area.bottom, fittedHeight, height), low(decoded.bottom, fittedHeight, height));
  if (paneRight <= paneLeft || paneBottom <= paneTop)
    return;
  int32_t paneFilled = high(std::min(FilledRows, height), fittedHeight, height);
  int32_t averagedBottom = std::min(paneBottom, paneFilled);
  if (averagedBottom > paneTop) {
    if (CeilDiv((int64_t)averagedBottom * height, fittedHeight) > CurrentRow)
      ClearUndecodedRows();
    SaveDC(ViewDC);
    IntersectClipRect(ViewDC, paneLeft, paneTop, paneRight, averagedBottom);
    StretchDIBits(ViewDC, 0, 0, fittedWidth, fittedHeight, 0, 0, width, height, PictureBits(),
                  PictureInfo(), DIB_RGB_COLORS, SRCCOPY);
    RestoreDC(ViewDC, -1);
  }
  if (paneBottom > paneFilled) {
    RECT empty{(int16_t)paneLeft, (int16_t)std::max(paneTop, paneFilled), (int16_t)paneRight,
               (int16_t)paneBottom};
    HBRUSH brush = CreateSolidBrush(ZeroPixelColour());
    FillRect(ViewDC, &empty, brush);
    DeleteObject(brush);
  }
}

RECT WholePicture() {
  return RECT{0, 0, PictureWidth(), PictureHeight()};
}

} // namespace

void DrawImageArea(int16_t left, int16_t top, int16_t right, int16_t bottom, const RECT *decoded) {
  if (!ImageBufferPtr || right <= left || bottom <= top)
    return;
  if (PictureIsFitted()) {
    DrawFittedArea(RECT{left, top, right, bottom}, decoded ? *decoded : WholePicture());
    return;
  }
  if (bottom > CurrentRow)
    ClearUndecodedRows();
  int16_t height = PictureHeight();
  SetDIBitsToDevice(ViewDC, ScrollX + left, ScrollY + top, right - left, bottom - top, left,
                    height - bottom, 0, height, PictureBits(), PictureInfo(), DIB_RGB_COLORS);
}

void DrawImageRows(int16_t firstRow, int16_t rowCount, int16_t sourceRow) {
  if (!ImageBufferPtr)
    return;
  if (PictureIsFitted()) {
    // A band that CurrentRow has just reached ends the rows decoded so far.
    RECT decoded = WholePicture();
    if (firstRow + rowCount == CurrentRow)
      decoded.bottom = CurrentRow;
    DrawFittedArea(RECT{0, firstRow, PictureWidth(), (int16_t)(firstRow + rowCount)}, decoded);
    return;
  }
  if (firstRow + rowCount > CurrentRow)
    ClearUndecodedRows();
  // The whole bitmap goes to the platform every time; it picks the rows.
  SetDIBitsToDevice(ViewDC, ScrollX, ScrollY + firstRow, PictureWidth(), rowCount, 0, sourceRow, 0,
                    PictureHeight(), ImageBufferPtr + InfoHeaderSize + ColorTableSize,
                    reinterpret_cast<const BITMAPINFO *>(ImageBufferPtr), DIB_RGB_COLORS);
}

uint32_t RowPixels(int32_t rows) {
  return rows > 0 ? (uint32_t)rows * (uint32_t)std::max<int16_t>(PictureWidth(), 1) : 0;
}

void DrawFinishedBand() {
  int16_t height = PictureHeight();
  if (CurrentRow % BandRows == 0)
    DrawImageRows((int16_t)(CurrentRow - BandRows), BandRows, (int16_t)(height - CurrentRow));
  else if (CurrentRow >= height)
    DrawImageRows((int16_t)(CurrentRow - CurrentRow % BandRows), (int16_t)(CurrentRow % BandRows),
                  0);
}

namespace {

// The reader of the shown picture while its decode runs; null otherwise.
const Reader *DecodingReader() {
  const Reader *reader = ReaderOf(ShownType);
  return ImageBufferPtr && reader && reader->active && *reader->active ? reader : nullptr;
}

// The decode timer runs only while a decode does: an idle program wakes
// only for input.
void StartDecodeTimer() {
  SetTimer(MainWindow, DecodeTimer, 1, nullptr);
}

void StopDecodeTimer() {
  if (MainWindow)
    KillTimer(MainWindow, DecodeTimer);
}

bool IsRelativePath(const char *path) {
  char drive[_MAX_DRIVE], directory[_MAX_DIR];
  _splitpath(path, drive, directory, nullptr, nullptr);
  return !drive[0] && directory[0] != '\\' && directory[0] != '/';
}

// The pane is cleared and shows nothing until a reader draws.
void ForgetShownFile() {
  ShownPath[0] = 0;
  ShownFolder[0] = 0;
  PictureShown = false;
}

} // namespace

bool ShownFilePath(char *path) {
  path[0] = 0;
  if (!ShownPath[0])
    return false;
  char current[PathSize];
  bool sameFolder = _getdcwd(0, current, PathSize) && strcmp(current, ShownFolder) == 0;
  if (sameFolder || !ShownFolder[0] || !IsRelativePath(ShownPath)) {
    lstrcpyn(path, ShownPath, PathSize);
    return true;
  }
  return JoinPath(ShownFolder, ShownPath, path);
}

// The pane names its file by the bare name ShowSelectedFile was given (in
// the folder it was shown from) or by a full path; either form of the old
// name becomes the same form of the new one.
void FollowRenamedFile(const char *oldName, const char *newName) {
  char shown[PathSize], old[PathSize], renamed[PathSize];
  if (!ShownFilePath(shown))
    return;
  if (strcmp(shown, oldName) == 0)
    lstrcpyn(ShownPath, newName, PathSize);
  else if (FullPathOf(oldName, old) && strcmp(shown, old) == 0 && FullPathOf(newName, renamed))
    lstrcpyn(ShownPath, renamed, PathSize);
}

void DrawShownFile() {
  if (ShownType == Icons)
    DrawIconSheet();
  else if (PictureShown)
    DrawImageRows(0, PictureHeight(), 0);
}

// An empty SelectedPath stands for a path that did not fit: nothing is
// opened, and the pane stays clear. The Z key shows the same file 1:1 by
// way of this too.
void ShowSelectedFile() {
  ScrollX = 0;
  ScrollY = 0;
  if (!KeepView)
    ViewFitted = FitFlag ? 1 : 0;
  PictureReduced = false;
  StopImage();
  ClearView();
  ForgetShownFile();
  if (!SelectedPath[0]) {
    ShownType = Other;
    return;
  }
  lstrcpyn(ShownPath, SelectedPath, PathSize);
  if (!_getdcwd(0, ShownFolder, PathSize))
    ShownFolder[0] = 0;
  ShownType = IdentifyFile(SelectedPath);
  if (const Reader *reader = ReaderOf(ShownType))
    reader->start();
  if (DecodingReader())
    StartDecodeTimer();
}

void StopImage() {
  for (size_t i = 0; i < ReaderCount; ++i)
    if (Readers[i].abort)
      Readers[i].abort();
  StopDecodeTimer();
}

// Bands until the tick's work reaches its budget, or the last row is in:
// the tick after that one ends the decode. A band that did nothing ends
// the tick, so a decode that cannot go on never holds the loop.
void AdvanceDecode() {
  const Reader *reader = DecodingReader();
  if (!reader) {
    StopDecodeTimer(); // a decode the library's error ended
    return;
  }
  if (reader->finished()) {
    reader->finish();
    StopDecodeTimer();
    return;
  }
  uint32_t work = 0;
  do {
    uint32_t band = reader->step();
    if (band == 0)
      break;
    work += band;
  } while (work < TickPixelBudget && *reader->active && !reader->finished());
}

// The main window's DC only carries the palette here. It is taken with
// GetDC, not BeginPaint: BeginPaint would validate the main window and
// swallow a repaint it has pending (its drive bar and list never drawn).
void PaintView() {
  HDC dc = GetDC(MainWindow);
  HPALETTE kept = 0;
  if (ImagePalette) {
    kept = SelectPalette(dc, ImagePalette, FALSE);
    if (ImageBufferPtr && ImageHeader()->biBitCount == 8)
      RealizePalette(dc);
  }
  DrawShownFile();
  if (ImagePalette)
    SelectPalette(dc, kept, FALSE);
  ReleaseDC(MainWindow, dc);
}

// A picture decoded reduced for its fitted view is decoded again, whole,
// for 1:1: the file shown, whatever SelectedPath names since.
void ToggleFit() {
  ViewFitted = ViewFitted ? 0 : 1;
  ScrollX = 0;
  ScrollY = 0;
  char path[PathSize];
  if (!ViewFitted && PictureReduced && ShownFilePath(path)) {
    char kept[PathSize];
    lstrcpyn(kept, SelectedPath, PathSize);
    lstrcpyn(SelectedPath, path, PathSize);
    KeepView = true;
    ShowSelectedFile();
    KeepView = false;
    lstrcpyn(SelectedPath, kept, PathSize);
    return;
  }
  ClearView();
  PaintView();
}

void KeepPictureInPane() {
  int32_t rangeX = std::max<int32_t>(0, PictureWidth() - ViewClient.right);
  int32_t rangeY = std::max<int32_t>(0, PictureHeight() - ViewClient.bottom);
  ScrollX = (int16_t)std::max<int32_t>(ScrollX, -rangeX);
  ScrollY = (int16_t)std::max<int32_t>(ScrollY, -rangeY);
}

namespace {

// A notch moves the picture as far as a drag of WheelStep pixels would,
// within the same limits; Shift turns it sideways. A fitted picture is
// whole in the pane and stays.
void WheelView(int delta, bool sideways) {
  if (ShownType == Icons || PictureIsFitted())
    return;
  ViewWheelRest += delta;
  int notches = ViewWheelRest / WHEEL_DELTA;
  ViewWheelRest -= notches * WHEEL_DELTA;
  if (notches == 0)
    return;
  int32_t range = sideways ? std::max<int32_t>(0, PictureWidth() - ViewClient.right)
                           : std::max<int32_t>(0, PictureHeight() - ViewClient.bottom);
  int16_t &offset = sideways ? ScrollX : ScrollY;
  int16_t moved = MoveOffset(offset, notches * WheelStep, range);
  if (moved == offset)
    return;
  offset = moved;
  PaintView();
}

// A fitted picture is whole in the pane: there is nothing to move.
void DragScroll(int16_t x, int16_t y) {
  if (PictureIsFitted()) {
    DragPoint = {x, y};
    return;
  }
  int32_t dx = x - DragPoint.x;
  int32_t dy = y - DragPoint.y;
  int32_t rangeX = std::max<int32_t>(0, PictureWidth() - ViewClient.right);
  int32_t rangeY = std::max<int32_t>(0, PictureHeight() - ViewClient.bottom);
  DragPoint = {x, y};
  ScrollX = MoveOffset(ScrollX, dx, rangeX);
  ScrollY = MoveOffset(ScrollY, dy, rangeY);
  if (dx != 0 || dy != 0)
    PaintView();
}

} // namespace

LRESULT CALLBACK ViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ViewWindow = window;
  switch (message) {
  case WM_CREATE:
    ViewDC = GetDC(window);
    SetStretchBltMode(ViewDC, HALFTONE); // fitted pictures are averaged, not thinned
    return 0;
  case WM_DESTROY:
    ReleaseDC(window, ViewDC);
    ViewDC = 0;
    return 0;
  case WM_SIZE:
    PaintView();
    return 0;
  case WM_PAINT: {
    // Uncovering the pane alone invalidates only the pane (the main window
    // clips its children), so it redraws itself: the class background
    // would leave it blank.
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);
    ClearView();
    PaintView();
    EndPaint(window, &paint);
    return 0;
  }
  case WM_MOUSEMOVE:
    // The left button alone: Shift, Control or a second button held means
    // the user is doing something else.
    if (wParam == MK_LBUTTON && ShownType != Icons)
      DragScroll((int16_t)LOWORD(lParam), (int16_t)HIWORD(lParam));
    return 0;
  case WM_LBUTTONDOWN:
    DragPoint = {(int16_t)LOWORD(lParam), (int16_t)HIWORD(lParam)};
    return 0;
  case WM_MOUSEWHEEL:
    WheelView((int16_t)wParam, GetKeyState(VK_SHIFT) < 0);
    return 0;
  default:
    return DefWindowProc(window, message, wParam, lParam);
  }
}

void FatalPictureError(LPCSTR text, LPCSTR title) {
  MessageBox(MainWindow, text, title, MB_OK | MB_ICONHAND | MB_SYSTEMMODAL);
  _dos_exit(0);
}

void RefusePicture() {
  ForgetShownFile();
  CurrentRow = 0;
  ClearView();
}

void ResetImage() {
  StopImage();
  for (size_t i = 0; i < ReaderCount; ++i)
    if (Readers[i].reset)
      Readers[i].reset();
  ImageBufferHandle = 0;
  ImageBufferPtr = nullptr;
  ColorTableSize = 0;
  PictureColorTableSize = 0;
  UnclearedRows = false;
  ForgetShownFile();
  ResetPalette();
  ViewDC = 0;
  ScrollX = 0;
  ScrollY = 0;
  DragPoint = {0, 0};
  ViewWheelRest = 0;
  ShownType = Other;
  CurrentRow = 0;
  ViewFitted = 0;
  PictureReduced = false;
  FilledRows = MaxPictureSide;
  ResetDiskReader();
  ResetOrientation();
}
