// The application shell: the program entry, the two window classes and
// windows, the main window's message dispatch and timer, and the main
// window's layout, painting and drawing resources.
#pragma once

#include "win16.h"

// Start-up, windows and message dispatch
extern HINSTANCE AppInstance;
extern HWND MainWindow;
extern HWND ViewWindow;

// The start-up sequence up to the message loop (WinMain runs it, then the
// loop); tests call it to bring up the program without a loop of its own.
void StartProgram(HINSTANCE instance, LPCSTR commandTail, int show);

// Menu 104 and the other resource ids.
enum : int {
  MainMenuResource = 104,
  AppIconResource = 105,
  IconStripResource = 109,
  PrefsDialogResource = 110,
  AboutDialogResource = 111,
};
enum : WORD {
  CommandExit = 40001,
  CommandPreferences = 40002,
  CommandOpen = 40003,
  CommandHelpContents = 40004,
  CommandAbout = 40006,
};
constexpr UINT DecodeTimer = 1;
constexpr UINT IdentifyTimer = 2; // while a long list's kinds fill in

// Main window layout and painting
extern RECT MainClient;
extern RECT ViewClient;
extern int16_t ListColumns;
extern HDC MainDC;
extern HDC IconStripDC;
extern HBITMAP IconStripBitmap;
extern HFONT ListFont;

// The list area's width: the user's ListWidth within the window,
// at least 100 pixels a column, and a whole number of columns.
int16_t ListAreaWidth();
int16_t ColumnWidth();
// The divider between the pane and the list, dragged with the left button.
bool BeginDividerDrag(int16_t x, int16_t y); // false when the point is not on it
void DragDivider(int16_t x);
void EndDividerDrag();
// The divider's cursor over the divider and while it is dragged, else the arrow.
void SetCursorAt(int16_t x, int16_t y);

void CreateGdiResources();
void DestroyGdiResources();
void PlaceViewPane();
void ResizeMainWindow();
void PaintMain();
void ClearView();

// The recovery after a JPEG library error: rescan, sort, select, lay out,
// title and redraw, then back to the message loop that was running.
void RecoverFromJpegError();

void ResetLayout();
// Every unit's reset, in one call.
void ResetProgram();
