// The Help menu: the program's help file and the About dialog, whose two
// buttons open the maker's catalogue help file.
#include "settings/settings.h"

#include "shell/shell.h"

namespace {

const char HelpFile[] = "QUILVO.HLP";
const char CatalogFile[] = "kestrelo.hlp";

enum : int {
  CatalogButton = 1015,
  CompanyButton = 1016,
};

} // namespace

void ShowHelpContents() {
  WinHelp(MainWindow, HelpFile, HELP_CONTEXT, 1);
}

// The dialog's result is not needed.
void ShowAbout() {
  FARPROC proc = MakeProcInstance(reinterpret_cast<FARPROC>(AboutDlgProc), AppInstance);
  DialogBox(AppInstance, MAKEINTRESOURCE(AboutDialogResource), MainWindow,
            reinterpret_cast<DLGPROC>(proc));
  FreeProcInstance(proc);
}

// Only OK ends the dialog; Escape arrives as IDCANCEL and is accepted
// without closing it. The help window belongs to the main window.
BOOL CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
  case WM_INITDIALOG:
    return TRUE;
  case WM_COMMAND:
    if (wParam == IDOK)
      EndDialog(dialog, 1);
    else if (wParam == CatalogButton)
      WinHelp(MainWindow, CatalogFile, HELP_CONTEXT, 1);
    else if (wParam == CompanyButton)
      WinHelp(MainWindow, CatalogFile, HELP_CONTEXT, 2);
    return TRUE;
  default:
    return FALSE;
  }
}
