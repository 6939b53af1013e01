// The main window's client area: the drive bar along the top left, the view
// pane below it and the list along the right side; the drawing resources
// that the list and the pane use for the whole run; the repaint.
#include "shell/shell.h"

#include "browser/browser.h"
#include "image/image.h"
#include "settings/settings.h"

#include <algorithm>
#include <cstring>

RECT MainClient = {0, 0, 0, 0};
RECT ViewClient = {0, 0, 0, 0};
int16_t ListColumns = 3;
HDC MainDC = 0;
HDC IconStripDC = 0;
HBITMAP IconStripBitmap = 0;
HFONT ListFont = 0;

namespace {

constexpr int MinColumnWidth = 100;
constexpr int DriveBarHeight = 22;
constexpr int PaneMargin = 2;
// The divider: the strip between the pane and the list and the first two
// pixels of the list, where the cursor shows that it can be dragged.
constexpr int DividerLeft = -PaneMargin;
constexpr int DividerRight = 2;
// A list widened by the divider leaves the pane this much of the window.
constexpr int MinPaneRoom = 100;

// What the icon strip and the list font replaced, put back before deletion.
HBITMAP KeptBitmap = 0;
HFONT KeptFont = 0;

void DrawDriveBar();
bool OnDivider(int16_t x, int16_t y);

// While the divider is dragged: how far right of the list's left edge the
// pointer took hold of it.
bool DividerHeld = false;
int DividerGrip = 0;

int MinListAreaWidth() {
  return ListColumns * MinColumnWidth;
}

// The widest list the window has room for, and never less than the least.
int MaxListAreaWidth() {
  return std::max(MinListAreaWidth(), (int)MainClient.right - MinPaneRoom);
}

int ClampListWidth(int width) {
  return std::clamp(width, MinListAreaWidth(), MaxListAreaWidth());
}

HCURSOR CursorAt(int16_t x, int16_t y) {
  return LoadCursor(0, DividerHeld || OnDivider(x, y) ? IDC_SIZEWE : IDC_ARROW);
}

void CreateImageBuffer() {
  ImageBufferHandle = GlobalAlloc(GMEM_MOVEABLE, ImageBufferInitialSize);
  ImageBufferPtr = static_cast<uint8_t *>(GlobalLock(ImageBufferHandle));
  if (!ImageBufferPtr)
    return;
  BITMAPINFOHEADER *header = ImageHeader();
  memset(header, 0, sizeof *header);
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biPlanes = 1;
}

void FreeImageBuffer() {
  GlobalUnlock(ImageBufferHandle);
  GlobalFree(ImageBufferHandle);
  ImageBufferHandle = 0;
  ImageBufferPtr = nullptr;
}

} // namespace

void CreateGdiResources() {
  MainDC = GetDC(MainWindow);
  IconStripDC = CreateCompatibleDC(MainDC);
  IconStripBitmap = LoadBitmap(AppInstance, MAKEINTRESOURCE(IconStripResource));
  KeptBitmap = SelectObject(IconStripDC, IconStripBitmap);
  // Height 14, normal weight, variable-pitch sans-serif: the mapper's choice of face.
  ListFont = CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, nullptr);
  KeptFont = SelectObject(MainDC, ListFont);
  CreateImageBuffer();
  SetBkMode(MainDC, TRANSPARENT);
}

// In reverse order of creation. ViewDC itself goes with the view pane.
void DestroyGdiResources() {
  if (ImagePalette) {
    SelectPalette(ViewDC, SavedPalette, FALSE);
    DeleteObject(ImagePalette);
    ImagePalette = 0;
  }
  FreeImageBuffer();
  SelectObject(MainDC, KeptFont);
  DeleteObject(ListFont);
  ListFont = 0;
  SelectObject(IconStripDC, KeptBitmap);
  DeleteObject(IconStripBitmap);
  IconStripBitmap = 0;
  DeleteDC(IconStripDC);
  IconStripDC = 0;
  ReleaseDC(MainWindow, MainDC);
  MainDC = 0;
}

int16_t ListAreaWidth() {
  int width = ClampListWidth(ListWidth);
  return (int16_t)(width / ListColumns * ListColumns);
}

int16_t ColumnWidth() {
  return (int16_t)(ListAreaWidth() / ListColumns);
}

namespace {

// Whether a point of the client area lies on the divider between the pane
// and the list.
bool OnDivider(int16_t x, int16_t y) {
  int left = MainClient.right - ListAreaWidth();
  return y >= 0 && y < MainClient.bottom && x >= left + DividerLeft && x < left + DividerRight;
}

} // namespace

// A rename in progress goes on: its box follows its entry as the columns
// move (DrawList places it).
bool BeginDividerDrag(int16_t x, int16_t y) {
  if (!OnDivider(x, y))
    return false;
  DividerHeld = true;
  DividerGrip = x - (MainClient.right - ListAreaWidth());
  SetCapture(MainWindow);
  SetCursor(LoadCursor(0, IDC_SIZEWE));
  return true;
}

// The list takes the width the pointer gives it, within the window; the
// selection stays in view and the picture within its pane.
void DragDivider(int16_t x) {
  if (!DividerHeld)
    return;
  int width = ClampListWidth(MainClient.right - (x - DividerGrip)) / ListColumns * ListColumns;
  if (width == ListAreaWidth())
    return;
  ListWidth = (uint16_t)width;
  PlaceViewPane();
  LayoutEntries();
  if (ScrollToSelection())
    LayoutEntries();
  KeepPictureInPane();
  PaintMain();
}

void EndDividerDrag() {
  if (!DividerHeld)
    return;
  DividerHeld = false;
  ReleaseCapture();
}

void SetCursorAt(int16_t x, int16_t y) {
  SetCursor(CursorAt(x, y));
}

// A client area narrower than the list and the margins, or lower than the
// drive bar, gives a pane of width or height 0 rather than a negative one.
void PlaceViewPane() {
  GetClientRect(MainWindow, &MainClient);
  int width = MainClient.right - ListAreaWidth() - 2 * PaneMargin;
  int height = MainClient.bottom - DriveBarHeight - PaneMargin;
  SetWindowPos(ViewWindow, 0, PaneMargin, DriveBarHeight, width > 0 ? width : 0,
               height > 0 ? height : 0, SWP_NOZORDER);
  GetClientRect(ViewWindow, &ViewClient);
}

// The selection stays where the user put it and is scrolled into the new
// layout: the title and the pane, which are not redone, go on showing the
// highlighted entry, so Delete and F2 act on the file the user sees.
void ResizeMainWindow() {
  PlaceViewPane();
  TopIndex = 0;
  LayoutEntries(); // the new height's rows per column
  if (ScrollToSelection())
    LayoutEntries();
  ScrollX = 0;
  ScrollY = 0;
  PaintMain();
}

// Everything is drawn through the held DCs, whatever part was invalid; the
// paint DC only realizes the palette and validates the window.
void PaintMain() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(MainWindow, &paint);
  HPALETTE keptPalette = 0;
  if (ImagePalette) {
    keptPalette = SelectPalette(dc, ImagePalette, FALSE);
    if (ImageBufferPtr && ImageHeader()->biBitCount == 8)
      RealizePalette(dc);
  }
  DrawDriveBar();
  DrawList();
  ClearView();
  DrawShownFile();
  if (ImagePalette)
    SelectPalette(dc, keptPalette, FALSE);
  EndPaint(MainWindow, &paint);
}

namespace {

// A window so narrow that the bar's right edge is at or left of 0 gets none.
void DrawDriveBar() {
  RECT bar = {MainClient.left, MainClient.top,
              (int16_t)(MainClient.right - (ListAreaWidth() + PaneMargin)),
              (int16_t)(MainClient.top + DriveBarHeight)};
  FillRect(MainDC, &bar, GetStockObject(LTGRAY_BRUSH));
  bar.bottom = (int16_t)(bar.top + 1);
  FillRect(MainDC, &bar, GetStockObject(WHITE_BRUSH));
}

} // namespace

void ClearView() {
  RECT pane = {0, 0, 0, 0};
  GetClientRect(ViewWindow, &pane);
  FillRect(ViewDC, &pane, GetStockObject(LTGRAY_BRUSH));
}

void ResetLayout() {
  MainClient = RECT{0, 0, 0, 0};
  ViewClient = RECT{0, 0, 0, 0};
  ListColumns = 3;
  MainDC = 0;
  IconStripDC = 0;
  IconStripBitmap = 0;
  ListFont = 0;
  KeptBitmap = 0;
  KeptFont = 0;
  DividerHeld = false;
  DividerGrip = 0;
}
