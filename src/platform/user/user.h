// USER's internal interface: window records, the queue and input routing,
// shared by the window manager, the controls, menus, dialogs and the
// common dialogs.
#pragma once

#include "display/display.h"
#include "gdi/gdi.h"
#include "win16.h"

#include <memory>
#include <string>
#include <vector>

namespace user {

using display::Rect;

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = 0;
  HICON icon = 0;
  HCURSOR cursor = 0;
  HBRUSH background = 0;
  std::string menuName; // "#104" for a numbered menu
};

struct Menu;

// Extra state a built-in control keeps; each control kind derives its own.
struct ControlState {
  virtual ~ControlState() = default;
  bool focused = false; // it holds the focus, which its face shows
};

struct Window {
  HWND handle = 0;
  const WindowClass *windowClass = nullptr;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  int id = 0;
  HWND parent = 0;            // child windows
  HWND owner = 0;             // top-level windows owned by another
  HINSTANCE instance = 0;     // the module whose resources it draws (icons)
  std::vector<HWND> children; // bottom of the z-order first
  Rect rect;                  // window rectangle in the parent's client coordinates
  std::string text;
  bool visible = false;
  bool enabled = true;
  bool destroyed = false;
  HFONT font = 0;
  // Painting
  Rect update; // the invalid part of the client area (bounding rectangle)
  bool erase = false;
  // Top-level windows only
  display::Surface surface;
  int backendId = 0;
  Menu *menu = nullptr;
  int menuBarHeight = 0;
  HWND lastFocus = 0;        // the focus it had while last active, given back when it is again
  bool acceptsFiles = false; // DragAcceptFiles: files dropped on it come as WM_DROPFILES
  // Built-in controls and dialogs
  ControlState *control = nullptr;
  DLGPROC dialogProc = nullptr;
  void *dialog = nullptr; // the dialog manager's record
};

Window *GetWindow(HWND window);
// A built-in control's state, made on first use.
template <typename T> T *ControlStateOf(Window *w) {
  if (!w->control)
    w->control = new T;
  return static_cast<T *>(w->control);
}
bool IsTopLevel(const Window *w);
Window *TopLevelOf(Window *w);
// The client area in the window's own client coordinates and in surface coordinates.
Rect ClientRect(const Window *w);
Rect ClientRectOnSurface(const Window *w);
bool ReallyVisible(const Window *w);                     // it and every ancestor are visible
Rect OuterRectOnSurface(const Window *w);                // frame included
void DrawFrame(Window *w);                               // the WS_BORDER line of a child
HWND ChildAt(HWND topLevel, int surfaceX, int surfaceY); // deepest visible window there

// WM_SETFOCUS and WM_KILLFOCUS of a built-in control: it notes whether it
// holds the focus and paints its face again.
void FocusChanged(Window *w, ControlState *state, UINT message);

// Built-in window classes register themselves at start-up.
void RegisterBuiltinClass(const char *name, WNDPROC proc, UINT style);
void RegisterButtonClass();
void RegisterEditClass();
void RegisterStaticClass();
void RegisterMenuClass();

// Queue
void Invalidate(Window *w, const Rect *clientRect, bool erase);
void HandleInputEvent(const display::InputEvent &event);
display::Backend *Backend();

// Menus
extern const char MenuPopupClass[]; // the class of a menu's open pop-up
Menu *LoadMenuResource(int id);
void FreeMenu(Menu *menu);
int MenuBarHeight();
void DrawMenuBar(Window *w);
// While set, that top-level window's DCs reach its whole surface (the menu bar).
extern HWND NonClientWindow;
// Enters menu mode for a top-level window: the pop-up of index (-1: the bar
// only) is open; returns when a command was chosen (posted as WM_COMMAND) or
// the menu was cancelled.
void TrackMenu(Window *w, int popupIndex, bool fromMouse);
bool MenuBarHit(Window *w, int surfaceX, int surfaceY, int *popupIndex);
bool OpenPopupByMnemonic(Window *w, char letter);
// While a menu is open it takes the keyboard and the mouse.
bool MenuTakesInput(const display::InputEvent &event);

// Modal loops: a nested loop on the shared queue until done is set. The
// filter sees each message first and returns true when it took it (a
// dialog's keyboard interface).
using MessageFilter = bool (*)(MSG &msg);
void RunModalLoop(const bool &done, MessageFilter filter = nullptr);
// One round of such a loop: waits for a message and handles it; false after
// WM_QUIT, which is posted again for the loop outside.
bool PumpOnce(MessageFilter filter = nullptr);

// Pointers do not fit a 32-bit LPARAM here: a message that carries one
// carries a token for it, valid while the message is handled.
LPARAM PointerToParam(const void *pointer);
void *ParamToPointer(LPARAM param);
void ReleaseParam(LPARAM param);

// The window that gets mouse input whatever the pointer's place (buttons
// while held down).
void SetCapture(HWND window);
void ReleaseCapture();
HWND GetCapture();
int Modifiers(); // display::Modifier bits now held
// The key that types c on a US keyboard, and whether it needs Shift.
bool KeyForCharacter(char c, int *vk, bool *shift);
// The next click starts afresh, however soon it comes (scripted clicks).
void ForgetLastClick();

// The 3-D look of the period.
void DrawRaisedEdge(HDC dc, const RECT &r, bool pressed);
void DrawFocusRect(HDC dc, const RECT &r);
// An ASCII-art glyph: every character mark of the rows is a pixel of ink.
void DrawGlyph(HDC dc, int x, int y, const char *const *rows, int count, COLORREF ink, char mark);

void StartUser(std::unique_ptr<display::Backend> backend);
void ResetUser();
void ResetWindows();
void ResetInput();
void ResetCursor();
// A drop's record in a global block (the HDROP): the number of files as a
// 16-bit word, then each host path ended by a zero.
HGLOBAL MakeDrop(const std::vector<std::string> &files);
void ResetDialogs();
void ResetMessageBoxes();
// Activation as the period's window system did it: the old active window
// gets WM_NCACTIVATE and WM_ACTIVATE(WA_INACTIVE), the new one the same
// with how (WA_ACTIVE, WA_CLICKACTIVE), and its default handling gives the
// focus back to the control that had it. The host is asked to raise and
// focus the window unless the host itself brought the change (or brings
// it, as for a window being shown).
void ActivateWindow(HWND window, WPARAM how, bool fromHost = false);
// WM_ACTIVATE's default: the focus goes back to the control that had it
// while the window was last active, if it can still take it; else to the
// window itself.
void RestoreFocus(Window *w);
// A parent that does not clip its children erased over them: those under
// the erased part (client coordinates) paint again.
void RepaintChildrenUnder(Window *w, const Rect &clientRect);
// The host activated a window: a disabled one (the owner of a modal
// dialog) hands the activation to the window it waits for.
void HostActivated(Window *top);
// A combo box's list or a menu's pop-up: a top-level window of its own
// that never becomes active.
bool IsPopupList(const Window *w);
void EndMenuMode();                   // a menu being tracked closes with no command
void CloseDropDowns(HWND except = 0); // an open combo box list closes with no choice
// When the next timer falls due; any is false when no timer runs.
uint32_t NextTimerDue(bool *any);
// Moves the virtual clock to the next timer that falls due; false when no
// timer runs.
bool AdvanceToNextTimer();
// Where a window's DCs draw: its top-level surface, the origin of its
// client area (its whole window while it is NonClientWindow) and the
// visible part. StartUser registers it as GDI's resolver of window DCs.
bool WindowDrawTarget(HWND window, gdi::DrawTarget *target);
// The client size of a main window made with CW_USEDEFAULT (800 x 600).
void SetDefaultClientSize(int width, int height);

} // namespace user
