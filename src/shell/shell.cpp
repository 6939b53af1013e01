// The program entry and the main window's procedure: the start-up sequence,
// the message loop, and which message reaches which operation.
#include "shell/shell.h"

#include "browser/browser.h"
#include "image/image.h"
#include "settings/settings.h"

HINSTANCE AppInstance = 0;
HWND MainWindow = 0;
HWND ViewWindow = 0;

namespace {

constexpr UINT ClassStyle = CS_DBLCLKS | CS_BYTEALIGNWINDOW;
constexpr DWORD MainWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD ViewWindowStyle = WS_CHILD | WS_BORDER;
constexpr HBRUSH WindowColourBrush = COLOR_WINDOW + 1;

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

void RegisterWindowClass(const char *name, WNDPROC proc, LPCSTR menu) {
  WNDCLASS wc = {};
  wc.style = ClassStyle;
  wc.lpfnWndProc = proc;
  wc.hInstance = AppInstance;
  wc.hIcon = LoadIcon(AppInstance, MAKEINTRESOURCE(AppIconResource));
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.hbrBackground = WindowColourBrush;
  wc.lpszMenuName = menu;
  wc.lpszClassName = name;
  RegisterClass(&wc); // registered at every start; the result is not needed
}

// A path longer than SelectedPath holds would open another file, or none:
// such a tail is not taken.
void TakeCommandTail(LPCSTR commandTail) {
  if (commandTail && commandTail[0] && lstrlen(commandTail) < PathSize)
    lstrcpyn(SelectedPath, commandTail, PathSize);
}

void CreateWindows(int show) {
  MainWindow = CreateWindow("MainClass", "Quilvo", MainWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, AppInstance, nullptr);
  DragAcceptFiles(MainWindow, TRUE);
  ViewWindow = CreateWindow("ViewClass", "", ViewWindowStyle, 0, 22, 100, 100, MainWindow, 0,
                            AppInstance, nullptr);
  ShowWindow(ViewWindow, show);
  ShowWindow(MainWindow, show);
}

// Lists the current directory and selects the entry SelectedPath names.
void ListCurrentDirectory() {
  EntryCount = ScanDirectory();
  SortEntries(SortMode);
  if (SelectedPath[0]) {
    SelectedIndex = FindEntryByName(SelectedPath);
    ScrollToSelection();
    LayoutEntries();
  }
}

// The decode timer starts with each decode (ShowSelectedFile) and stops
// with it.
void CreateMainWindow() {
  LoadPreferences();
  CreateGdiResources();
  AllocateEntryTable();
}

void DestroyMainWindow() {
  StopImage();
  FreeEntryTable();
  DestroyGdiResources(); // StopImage has stopped the decode timer
  SavePreferences();
  PostQuitMessage(0);
}

// Every other key does nothing; the repeat count is not looked at.
void HandleKey(WPARAM key) {
  if (IsMoveKey(key)) {
    MoveSelection(key);
    return;
  }
  switch (key) {
  case VK_RETURN:
    EnterSelectedEntry();
    break;
  case VK_BACK:
    EnterParentFolder();
    break;
  case VK_ESCAPE:
    StopImage(); // what was drawn so far stays in the pane
    break;
  case VK_DELETE:
    if (GetKeyState(VK_SHIFT) < 0)
      DeleteSelectedEntryForGood();
    else
      DeleteSelectedEntry();
    break;
  case VK_F2:
    BeginRename(); // nothing while an edit is open
    break;
  case 'Z':
    ToggleFit(); // a large picture fitted to the pane, or 1:1
    break;
  default:
    break;
  }
}

// The drive buttons all have id 0: only their handles tell them apart. The
// rename box notifies too; its keys end it in the loop (FilterRenameKey).
void HandleControl(HWND control) {
  for (int16_t drive = 0; drive < 26; ++drive)
    if (DriveButtons[drive] && DriveButtons[drive] == control)
      SelectDrive(drive);
}

void HandleMenuCommand(WPARAM id) {
  switch (id) {
  case CommandExit:
    DestroyWindow(MainWindow);
    break;
  case CommandPreferences:
    ShowPreferences();
    break;
  case CommandOpen:
    OpenFileCommand();
    break;
  case CommandHelpContents:
    ShowHelpContents();
    break;
  case CommandAbout:
    ShowAbout();
    break;
  default:
    break;
  }
}

void HandleCommand(WPARAM id, LPARAM lParam) {
  HWND control = LOWORD(lParam);
  if (control)
    HandleControl(control);
  else
    HandleMenuCommand(id);
}

POINT PointOf(LPARAM lParam) {
  return POINT{(int16_t)LOWORD(lParam), (int16_t)HIWORD(lParam)};
}

// The first file of a drop is shown as a command line's would be; a file
// manager may drop more, which are left alone.
void TakeDroppedFiles(HDROP drop) {
  char path[PathSize];
  UINT count = DragQueryFile(drop, 0xFFFF, nullptr, 0);
  bool taken = count > 0 && DragQueryFile(drop, 0, path, sizeof path) > 0;
  DragFinish(drop);
  if (taken)
    ShowDroppedFile(path);
}

} // namespace

void StartProgram(HINSTANCE instance, LPCSTR commandTail, int show) {
  Ctl3dRegister(instance);
  Ctl3dAutoSubclass(instance);
  AppInstance = instance;
  TakeCommandTail(commandTail);
  RegisterWindowClass("MainClass", MainWndProc, MAKEINTRESOURCE(MainMenuResource));
  RegisterWindowClass("ViewClass", ViewWndProc, nullptr);
  CreateWindows(show);
  PlaceViewPane();
  CreateDriveButtons();
  UpdateWindow(MainWindow);
  // The JPEG library's error manager, once for the whole run. The point its
  // errors return to lies in the JPEG unit, around each of its own calls
  // into the library; after an error it releases the decode and calls
  // RecoverFromJpegError, and the loop that was running goes on.
  SetupJpegErrorHandling();
  ListCurrentDirectory();
  if (SelectedPath[0])
    ShowSelectedFile(); // the file named on the command line, wherever it lies
  UpdateSelectedPath();
  DrawList();
}

namespace {

int RunMessageLoop() {
  MSG msg = {};
  while (GetMessage(&msg, 0, 0, 0)) {
    if (FilterRenameKey(&msg))
      continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    ReturnFocusFromDriveButton(&msg);
  }
  return msg.wParam;
}

} // namespace

int PASCAL WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandTail, int show) {
  StartProgram(instance, commandTail, show);
  int result = RunMessageLoop();
  Ctl3dUnregister(instance);
  return result;
}

// The file whose decode failed is not shown again: starting it anew would
// fail the same way, without end. The list is listed afresh and the entry
// SelectedPath names is selected, as at start-up.
void RecoverFromJpegError() {
  ListCurrentDirectory();
  if (!HasSelection()) {
    SelectedIndex = 0;
    TopIndex = 0;
    LayoutEntries();
  }
  UpdateSelectedPath();
  DrawList();
}

namespace {

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  MainWindow = window; // valid already inside WM_CREATE
  switch (message) {
  case WM_CREATE:
    CreateMainWindow();
    return 0;
  case WM_DESTROY:
    DestroyMainWindow();
    return 0;
  case WM_SIZE:
    ResizeMainWindow();
    return 0;
  case WM_PAINT:
  case WM_QUERYNEWPALETTE:
    PaintMain();
    return 0;
  case WM_KEYDOWN:
    HandleKey(wParam);
    return 0;
  case WM_COMMAND:
    HandleCommand(wParam, lParam);
    return 0;
  case WM_TIMER:
    // Each decode tick goes to the reader of the shown kind while its
    // decode runs (image unit).
    if (wParam == IdentifyTimer)
      IdentifyNextEntries();
    else
      AdvanceDecode();
    return 0;
  case WM_LBUTTONDOWN: {
    POINT point = PointOf(lParam);
    if (!BeginDividerDrag(point.x, point.y))
      ClickEntry(point.x, point.y);
    return 0;
  }
  case WM_LBUTTONDBLCLK: {
    // On the divider the second click of a pair takes hold of it again.
    POINT point = PointOf(lParam);
    if (!BeginDividerDrag(point.x, point.y))
      DoubleClickEntry(point.x, point.y);
    return 0;
  }
  case WM_MOUSEMOVE: {
    POINT point = PointOf(lParam);
    SetCursorAt(point.x, point.y);
    DragDivider(point.x);
    return 0;
  }
  case WM_LBUTTONUP:
    EndDividerDrag();
    return 0;
  case WM_MOUSEWHEEL: {
    POINT point = PointOf(lParam); // over the drive bar it does nothing
    if (point.x >= MainClient.right - ListAreaWidth())
      WheelList((int16_t)wParam);
    return 0;
  }
  case WM_DROPFILES:
    TakeDroppedFiles(wParam);
    return 0;
  default:
    return DefWindowProc(window, message, wParam, lParam);
  }
}

void ResetShell() {
  AppInstance = 0;
  MainWindow = 0;
  ViewWindow = 0;
  ResetLayout();
}

} // namespace

void ResetProgram() {
  ResetShell();
  ResetBrowser();
  ResetImage();
  ResetSettings();
}
