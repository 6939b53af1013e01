// The dialog manager's records: a dialog template (from a DIALOG resource or
// built in code, as the message box and the common dialogs do) and the
// running modal dialog.
#pragma once

#include "user/user.h"

#include <string>
#include <vector>

namespace user {

struct DialogItem {
  std::string className; // "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX"
  std::string text;
  int id = -1;
  DWORD style = 0;
  int x = 0, y = 0, width = 0, height = 0; // dialog units
};

struct DialogTemplate {
  DWORD style = WS_POPUP | WS_CAPTION;
  std::string caption;
  std::string fontFace;
  int pointSize = 0;
  int x = 0, y = 0, width = 0, height = 0; // dialog units
  std::vector<DialogItem> items;
  bool pixels = false;    // geometry given in pixels (built-in dialogs)
  HINSTANCE instance = 0; // the module whose resources the controls show
};

// Reads a DIALOG resource's lines; false for one it cannot read.
bool ParseDialogTemplate(const std::vector<std::string> &header,
                         const std::vector<std::string> &lines, DialogTemplate *out);

// Runs a modal dialog made from a template: disables the owner, pumps the
// shared queue until EndDialog, and returns EndDialog's result (-1 when the
// dialog could not be made).
int RunModalDialog(const DialogTemplate &t, HWND owner, DLGPROC proc, LPARAM initParam);

} // namespace user
