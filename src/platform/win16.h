// The Win16 interface that Quilvo sees: types, constants, structures and
// functions of KERNEL, USER, GDI, COMMDLG, SHELL, the 3-D control library,
// Windows Help and the DOS run-time. The program includes nothing else of
// the platform. Handles are 16-bit values; WPARAM is 16 bits and LPARAM 32
// bits, so the message packing of the period holds.
#pragma once

#include <cstdint>
#include <cstdio>

// ---------------------------------------------------------------- types

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
// This is a signed 16-bit number, not bool, so a wider value is cut when stored: the flag
// 0x00010000 kept in a BOOL becomes 0. Compare with zero before storing.
typedef int16_t BOOL;
typedef uint16_t UINT;
typedef int32_t LONG;
typedef uint16_t WPARAM;
// Two packed 16-bit words fit here, but a host pointer does not where pointers are 64 bits wide.
typedef int32_t LPARAM;
typedef int32_t LRESULT;
typedef uint16_t ATOM;
typedef uint32_t COLORREF;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef void *LPVOID;

// The handle types below are aliases of this one integer type, so the compiler accepts an HDC
// where an HWND is wanted, and functions cannot be overloaded on them.
typedef uint16_t HANDLE;
typedef HANDLE HWND;
typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HBRUSH;
typedef HANDLE HPEN;
typedef HANDLE HFONT;
typedef HANDLE HBITMAP;
typedef HANDLE HPALETTE;
typedef HANDLE HGLOBAL;
typedef HANDLE HICON;
typedef HANDLE HCURSOR;
typedef HANDLE HMENU;
typedef HANDLE HINSTANCE;
typedef int16_t HFILE;

#define FAR
#define NEAR
#define PASCAL
#define CALLBACK
#define WINAPI
#define EXPORT

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
// Handles are integers, so an empty one is a plain 0 rather than a null pointer.
#define NULL_HANDLE 0

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT, DWORD);
typedef void (*FARPROC)();

#define LOWORD(l) ((WORD)((DWORD)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)((w)&0xFF))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
#define MAKELONG(lo, hi) ((LONG)(((DWORD)(WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)MAKELONG(lo, hi))
#define RGB(r, g, b)                                                                               \
  ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (WORD)(i)))
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))
#define IS_INTRESOURCE(p) (((uintptr_t)(p)) <= 0xFFFF)

// ------------------------------------------------------------ structures

struct RECT {
  // By the GDI convention right and bottom lie just outside the area, so the width is right - left
  // with no 1 added.
  int16_t left, top, right, bottom;
};
typedef RECT *LPRECT;

struct POINT {
  int16_t x, y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

// BeginPaint fills this in, and the same structure goes back to EndPaint.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
};

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int16_t cbClsExtra;
  int16_t cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  // By the Windows convention this is a brush handle or a COLOR_ index plus one; the one keeps
  // COLOR_SCROLLBAR, which is 0, distinct from no brush.
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};

struct CREATESTRUCT {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  // Size comes before position and y before x, the reverse of CreateWindow's arguments, which
  // matters to a positional initializer.
  int16_t cy, cx, y, x;
  // Signed, while the WS_ constants are unsigned: WS_POPUP makes this negative, so test bits with
  // & and not with > 0.
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

struct TEXTMETRIC {
  int16_t tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading;
  int16_t tmAveCharWidth, tmMaxCharWidth, tmWeight;
  BYTE tmItalic, tmUnderlined, tmStruckOut, tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar,
      tmPitchAndFamily, tmCharSet;
  int16_t tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY;
};

#pragma pack(push, 2)
// This mirrors the bytes at the start of a .bmp file. Two-byte packing puts bfSize at offset 2;
// with the usual four-byte alignment it would move to 4 and the structure would grow to 16 bytes.
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14, "BITMAPFILEHEADER is 14 bytes");

// The members fall on their natural boundaries, so this matches the 40-byte file layout without
// packing.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  // A positive height means the rows are stored bottom row first.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  // May be 0 for BI_RGB, so the size has to be computed. Rows are padded to 4 bytes: 10 pixels of
  // 24 bits are 240 bits, and (240 + 31) / 32 * 4 gives 32 bytes.
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // Zero means the full table for the depth, so 256 entries at 8 bits per pixel.
  DWORD biClrUsed;
  DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");

// The older 12-byte header. The leading size field, 12 against 40, distinguishes it from
// BITMAPINFOHEADER, and the colour table after it has three-byte entries, not RGBQUADs.
struct BITMAPCOREHEADER {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};

// Blue comes first here but red comes first in PALETTEENTRY, so convert member by member; a block
// copy would swap red and blue.
struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};

// The one-element array stands for a table of variable length, so sizeof is too small for a real
// table: 256 colours need 40 + 256 * 4 = 1064 bytes.
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};

// Variable length as well: n entries take 4 + 4 * n bytes, 1028 for 256. Windows expects
// palVersion to be 0x300.
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};

struct OPENFILENAME {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  // Pairs of strings, description then pattern, each ended by a zero, with one more zero after the
  // last pair.
  LPCSTR lpstrFilter;
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  // Counts the filter pairs from 1, not 0.
  DWORD nFilterIndex;
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  // Both offsets index into lpstrFile: for "h:\pics\cat.gif" the name starts at 8 and the
  // extension, after its dot, at 12.
  UINT nFileOffset;
  UINT nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPVOID lpfnHook;
  LPCSTR lpTemplateName;
};

// --------------------------------------------------------------- KERNEL

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
// Size and flags are in the opposite order to GlobalAlloc, and swapped arguments still compile.
// Keep the old handle until the result is known to be nonzero, because on failure the old block
// stays allocated.
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags);
// A handle is not an address; the memory is reached through this pointer. Pair each lock with a
// GlobalUnlock, and do not use the pointer after the last one, as a movable block may then move.
void *GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
// Returns 0 on success and the handle itself on failure.
HGLOBAL GlobalFree(HGLOBAL mem);
DWORD GlobalSize(HGLOBAL mem);

// Test for this value and not for zero when opening a file.
#define HFILE_ERROR ((HFILE)-1)
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define SEEK_SET_ 0

HFILE _lopen(LPCSTR path, int mode);
// Failure is reported as HFILE_ERROR in an unsigned type, 65535. Cast the result to HFILE before
// comparing, since 65535 and -1 differ once both are promoted to int.
UINT _lread(HFILE file, void *buffer, UINT bytes);
LONG _hread(HFILE file, void *buffer, LONG bytes);
LONG _llseek(HFILE file, LONG offset, int origin); // origin 0 start, 1 current, 2 end
HFILE _lclose(HFILE file);

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR file);
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                            LPCSTR file);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
UINT GetWindowsDirectory(LPSTR buffer, UINT size);

// ----------------------------------------------------- DOS run-time

// Paths here are DOS paths ("h:\pics\cat.gif"), relative paths with \ or /,
// or native absolute paths; names keep the host's case and length.
#define _MAX_PATH 4096
#define _MAX_DRIVE 3
#define _MAX_DIR 4096
#define _MAX_FNAME 256
#define _MAX_EXT 256

#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_VOLID 0x08
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20

// Pass the same structure from _dos_findfirst on to _dos_findnext, because the position of the
// search travels in it.
struct find_t {
  uint32_t search;   // the platform's search record; not for the program
  BYTE reserved[21]; // the platform's record of the file found: the same bytes, the same file
  BYTE attrib;
  // DOS packing: hours in the top 5 bits, minutes in the next 6, then seconds halved in the low 5.
  // 0x6DA0 is 13:45:00.
  WORD wr_time;
  // DOS packing: years since 1980 in the top 7 bits, month in the next 4, day in the low 5. Dates
  // therefore compare correctly as plain numbers.
  WORD wr_date;
  int32_t size;
  char name[256];
};

unsigned _dos_findfirst(const char *pattern, unsigned attributes, find_t *found);
unsigned _dos_findnext(find_t *found);
int _getdrive();         // 1 = a:
int _chdrive(int drive); // 1 = a:; 0 on success, -1 when the drive does not exist
char *_getdcwd(int drive, char *buffer, int size); // drive 0 = current, 1 = a:
int _chdir(const char *path);                      // 0 on success
void _splitpath(const char *path, char *drive, char *dir, char *fname, char *ext);
char *_strlwr(char *text);
int _dos_remove(const char *path);                         // files only; 0 on success
int _dos_rename(const char *oldName, const char *newName); // never replaces; 0 on success
FILE *_dos_fopen(const char *path, const char *mode);      // regular files only
[[noreturn]] void _dos_exit(int status);
// The DOS error code of the last _dos_remove or _dos_rename that failed,
// as the run-time keeps it beside errno. The codes are the ones later
// Windows kept for the same errors.
extern int _doserrno;
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_WRITE_PROTECT 19
#define ERROR_GEN_FAILURE 31
#define ERROR_SHARING_VIOLATION 32
#define ERROR_FILE_EXISTS 80
#define ERROR_DISK_FULL 112
#define ERROR_INVALID_NAME 123
#define ERROR_FILENAME_EXCED_RANGE 206

int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
int lstrlen(LPCSTR text);
LPSTR lstrcpy(LPSTR dest, LPCSTR src);
LPSTR lstrcpyn(LPSTR dest, LPCSTR src, int size);
LPSTR lstrcat(LPSTR dest, LPCSTR src);
// wsprintf with the buffer's size: the program's texts hold host paths.
int wsnprintf(LPSTR buffer, int size, LPCSTR format, ...);
LPSTR AnsiLower(LPSTR text);
// Steps through a text by whole characters: a valid UTF-8 sequence is one
// character, any other byte one Windows-1252 character. AnsiNext stops at
// the terminating zero; AnsiPrev stops at start.
LPSTR AnsiNext(LPCSTR current);
LPSTR AnsiPrev(LPCSTR start, LPCSTR current);

// ----------------------------------------------------------------- USER

// Messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTECHANGED 0x0311
#define WM_NCDESTROY 0x0082
#define WM_NCACTIVATE 0x0086
#define WM_NCLBUTTONDOWN 0x00A1
#define HTMENU 5
#define WM_GETDLGCODE 0x0087
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_CTLCOLOR 0x0019
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
// The wheel, as a later Windows delivered it: wParam is the turn, WHEEL_DELTA
// a notch, positive away from the user; lParam the pointer in the client
// coordinates of the window under it, to which it goes (DefWindowProc hands
// it on to the parent). The keys held come from GetKeyState.
#define WM_MOUSEWHEEL 0x020A
#define WHEEL_DELTA 120
#define WM_DROPFILES 0x0233
#define WM_USER 0x0400

// Window styles
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_OVERLAPPEDWINDOW                                                                        \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

#define DS_MODALFRAME 0x80u
#define DS_SETFONT 0x40u

#define CW_USEDEFAULT ((int16_t)0x8000)

// Class styles
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_BYTEALIGNWINDOW 0x2000

// ShowWindow
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWDEFAULT 10

// SetWindowPos
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010

// Mouse key state
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// Virtual keys
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F4 0x73
#define VK_F10 0x79

// System colours
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
DWORD GetSysColor(int index);

// Resources
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)

// Buttons
#define BS_PUSHBUTTON 0x00u
#define BS_DEFPUSHBUTTON 0x01u
#define BS_CHECKBOX 0x02u
#define BS_AUTOCHECKBOX 0x03u
#define BS_RADIOBUTTON 0x04u
#define BS_3STATE 0x05u
#define BS_AUTO3STATE 0x06u
#define BS_GROUPBOX 0x07u
#define BS_AUTORADIOBUTTON 0x09u
#define BN_CLICKED 0
#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
#define BST_UNCHECKED 0
#define BST_CHECKED 1

// Static controls
#define SS_LEFT 0x00u
#define SS_CENTER 0x01u
#define SS_RIGHT 0x02u
#define SS_ICON 0x03u
#define SS_NOPREFIX 0x80u

// Edit controls
#define ES_LEFT 0x0000u
#define ES_CENTER 0x0001u
#define ES_RIGHT 0x0002u
#define ES_MULTILINE 0x0004u
#define ES_UPPERCASE 0x0008u
#define ES_LOWERCASE 0x0010u
#define ES_PASSWORD 0x0020u
#define ES_AUTOVSCROLL 0x0040u
#define ES_AUTOHSCROLL 0x0080u
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
#define EM_GETSEL (WM_USER + 0)
#define EM_SETSEL (WM_USER + 1)
#define EM_GETMODIFY (WM_USER + 8)
#define EM_SETMODIFY (WM_USER + 9)
#define EM_LIMITTEXT (WM_USER + 21)

// Dialogs
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_WANTCHARS 0x0080

// Message boxes
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_YESNO 0x0004
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000

ATOM RegisterClass(const WNDCLASS *wc);
HWND CreateWindow(LPCSTR className, LPCSTR text, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
BOOL IsWindowVisible(HWND window);
BOOL ShowWindow(HWND window, int command);
void UpdateWindow(HWND window);
BOOL SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags);
void MoveWindow(HWND window, int x, int y, int cx, int cy, BOOL repaint);
void GetClientRect(HWND window, RECT *rect);
void GetWindowRect(HWND window, RECT *rect);
void SetWindowText(HWND window, LPCSTR text);
int GetWindowText(HWND window, LPSTR buffer, int size);
int GetWindowTextLength(HWND window);
HWND GetParent(HWND window);
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
LONG GetWindowLong(HWND window, int index);
#define GWL_STYLE (-16)
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Returns 0 on WM_QUIT, which ends the message loop.
BOOL GetMessage(MSG *msg, HWND window, UINT first, UINT last);
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
BOOL PeekMessage(MSG *msg, HWND window, UINT first, UINT last, UINT flags);
BOOL TranslateMessage(const MSG *msg);
LRESULT DispatchMessage(const MSG *msg);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// The top bit means the key is down, so the signed result is negative then; the low bit is the
// toggle state.
int16_t GetKeyState(int vk);

// The interval is 16 bits wide, at most 65535 ms; 70000 would wrap to 4464.
UINT SetTimer(HWND window, UINT id, UINT milliseconds, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT id);

// Marks the update region as valid, which stops further WM_PAINT messages, and must be matched by
// EndPaint.
HDC BeginPaint(HWND window, PAINTSTRUCT *paint);
void EndPaint(HWND window, const PAINTSTRUCT *paint);
void InvalidateRect(HWND window, const RECT *rect, BOOL erase);
void ValidateRect(HWND window, const RECT *rect);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);

HWND SetFocus(HWND window);
HWND GetFocus();
HWND GetActiveWindow();

HICON LoadIcon(HINSTANCE instance, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
// The pointer's shape until the next SetCursor, or until the pointer moves
// into another window, which shows its class cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
HWND SetCapture(HWND window);
void ReleaseCapture();
HWND GetCapture();
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DestroyIcon(HICON icon);

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
BOOL EndDialog(HWND dialog, int result);
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size);

// --------------------------------------------------------------- GDI

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16

#define TRANSPARENT 1
#define OPAQUE 2

#define SRCCOPY 0x00CC0020u

#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define RC_PALETTE 0x0100

#define BI_RGB 0u
#define BI_RLE8 1u
#define BI_RLE4 2u
#define BI_BITFIELDS 3u
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// Stretch modes. HALFTONE, as later Windows has it, averages the area of
// the source that each destination pixel covers; the others take the
// nearest source pixel.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4

#define NULLREGION 1
#define SIMPLEREGION 2

#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_NOPREFIX 0x0800
#define DT_CALCRECT 0x0400

HGDIOBJ GetStockObject(int object);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
HBRUSH CreateSolidBrush(COLORREF color);
HPEN CreatePen(int style, int width, COLORREF color);
int FillRect(HDC dc, const RECT *rect, HBRUSH brush);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL MoveTo(HDC dc, int x, int y);
BOOL LineTo(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HBITMAP LoadBitmap(HINSTANCE instance, LPCSTR name);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                 BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR face);
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int length);
int DrawText(HDC dc, LPCSTR text, int length, RECT *rect, UINT format);
DWORD GetTextExtent(HDC dc, LPCSTR text, int length); // MAKELONG(width, height)
BOOL GetTextMetrics(HDC dc, TEXTMETRIC *metrics);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF SetBkColor(HDC dc, COLORREF color);
int SetBkMode(HDC dc, int mode);
int GetDeviceCaps(HDC dc, int index);
HPALETTE CreatePalette(const LOGPALETTE *palette);
// The halftone palette of later Windows: the 6 x 6 x 6 colour cube, entry
// red * 36 + green * 6 + blue for levels 0, 51, ... 255. Realized in a DC
// whose stretch mode is HALFTONE, it makes SetDIBitsToDevice and
// StretchDIBits dither direct colours onto the cube (an ordered dither).
HPALETTE CreateHalftonePalette(HDC dc);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);
int SetDIBitsToDevice(HDC dc, int x, int y, int width, int height, int srcX, int srcY,
                      UINT startScan, UINT scanLines, const void *bits, const BITMAPINFO *info,
                      UINT colorUse);
// Source rectangles count their rows as SetDIBitsToDevice does (from the
// bottom row of a bottom-up DIB); only positive sizes and SRCCOPY draw.
// Returns the scan lines of the source rectangle, 0 when nothing is drawn.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                  int srcHeight, const void *bits, const BITMAPINFO *info, UINT colorUse,
                  DWORD rop);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
// SaveDC keeps the clip rectangle, the stretch mode, the colours and the
// background mode (not the selected objects); RestoreDC(dc, -1) brings back
// the state saved last.
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);
// Limits the DC's drawing to the rectangle (DC coordinates), within any
// earlier limit: SIMPLEREGION, or NULLREGION when nothing is left; 0 for a
// bad DC.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);

// ------------------------------------------------------------ COMMDLG

#define OFN_READONLY 0x00000001
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000

// Zero means cancelled as well as failed; in neither case should lpstrFile be used.
BOOL GetOpenFileName(OPENFILENAME *ofn);

// -------------------------------------------------------------- SHELL

HICON ExtractIcon(HINSTANCE instance, LPCSTR file, UINT index);

// Files dropped from a file manager: a window that accepts them gets
// WM_DROPFILES with the drop in wParam.
typedef HANDLE HDROP;
void DragAcceptFiles(HWND window, BOOL accept);
// index 0xFFFF: the number of files; else the file's path (a host path)
// into buffer, and its length, or 0 when it does not fit.
UINT DragQueryFile(HDROP drop, UINT index, LPSTR buffer, UINT size);
void DragFinish(HDROP drop);

// File operations of the shell. FO_DELETE of the names in pFrom (each ended
// by a zero, the list by another) deletes them for good, or with
// FOF_ALLOWUNDO moves them to the trash. A bare name the current
// directory's listing reported is acted on in the folder that was listed,
// and only while it is still the file that was listed. Returns 0 when it
// was done, else a DE_ error and nothing done.
#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004
#define FOF_SILENT 0x0004
#define FOF_NOCONFIRMATION 0x0010
#define FOF_ALLOWUNDO 0x0040
#define FOF_NOERRORUI 0x0400
#define DE_ACCESSDENIED 0x0005
#define DE_FILENOTFOUND 0x0002
#define DE_INVALIDPARAMETER 0x0057
// This platform's own: no trash can be had on the file's volume (nothing
// was done; the caller may delete for good instead).
#define DE_NOTRASH 0x0700
struct SHFILEOPSTRUCT {
  HWND hwnd;
  UINT wFunc;
  LPCSTR pFrom;
  LPCSTR pTo;
  WORD fFlags;
  BOOL fAnyOperationsAborted;
  LPVOID hNameMappings;
  LPCSTR lpszProgressTitle;
};
int SHFileOperation(SHFILEOPSTRUCT *operation);

// --------------------------------------------------------- 3-D controls

BOOL Ctl3dRegister(HINSTANCE instance);
// Needs Ctl3dRegister first; Ctl3dUnregister closes the pair at exit.
BOOL Ctl3dAutoSubclass(HINSTANCE instance);
BOOL Ctl3dUnregister(HINSTANCE instance);

// ------------------------------------------------------ Windows Help

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003

BOOL WinHelp(HWND owner, LPCSTR file, UINT command, DWORD data);

// ------------------------------------------------------ program entry

// The program defines this; the platform's launcher and quilvo-script call it.
int PASCAL WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandTail, int show);
