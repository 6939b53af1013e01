// The settings, their profile file quilvo.ini and the Preferences dialog.
// A flag switched in the dialog becomes its bitwise complement, so "on" is
// written as 65535.
#include "settings/settings.h"

#include "browser/browser.h"
#include "shell/shell.h"

uint16_t DitherMode = 0;
uint16_t SortMode = 0;
uint16_t IdentifyFlag = 0;
uint16_t FancyUpFlag = 0;
uint16_t SlowDctFlag = 0;
uint16_t TwoPassFlag = 0;
uint16_t ListWidth = DefaultListWidth;
uint16_t TrashFlag = 0xFFFF;
uint16_t FitFlag = 0xFFFF;

namespace {

const char ProfileFile[] = "quilvo.ini";
const char Section[] = "Prefs";

enum : int {
  TwoPassBox = 1002,
  SlowDctBox = 1003,
  FancyUpBox = 1004,
  FloydSteinbergRadio = 1006,
  NoDitherRadio = 1008,
  SortByNameRadio = 1009,
  SortByTypeRadio = 1013,
  IdentifyBox = 1014,
  TrashBox = 1017,
  FitBox = 1018,
};

// In the order of the file; a missing key gives the default.
struct Setting {
  const char *key;
  uint16_t *value;
  uint16_t byDefault;
};
const Setting Settings[] = {
    {"DitherMode", &DitherMode, 0},
    {"SortMode", &SortMode, 0},
    {"IdentifyFlag", &IdentifyFlag, 0},
    {"FancyUpFlag", &FancyUpFlag, 0},
    {"SlowDctFlag", &SlowDctFlag, 0},
    {"TwoPassFlag", &TwoPassFlag, 0},
    {"ListWidth", &ListWidth, DefaultListWidth},
    {"TrashFlag", &TrashFlag, 0xFFFF},
    {"FitFlag", &FitFlag, 0xFFFF},
};

UINT CheckFor(uint16_t flag) {
  return flag ? BST_CHECKED : BST_UNCHECKED;
}

void Toggle(uint16_t *flag) {
  *flag = (uint16_t) ~*flag;
}

// A value out of range checks no button of its group.
void InitPrefsDialog(HWND dialog) {
  CheckDlgButton(dialog, IdentifyBox, CheckFor(IdentifyFlag));
  CheckDlgButton(dialog, TwoPassBox, CheckFor(TwoPassFlag));
  CheckDlgButton(dialog, SlowDctBox, CheckFor(SlowDctFlag));
  CheckDlgButton(dialog, FancyUpBox, CheckFor(FancyUpFlag));
  CheckDlgButton(dialog, TrashBox, CheckFor(TrashFlag));
  CheckDlgButton(dialog, FitBox, CheckFor(FitFlag));
  CheckRadioButton(dialog, SortByNameRadio, SortByTypeRadio, SortByNameRadio + SortMode);
  CheckRadioButton(dialog, FloydSteinbergRadio, NoDitherRadio, FloydSteinbergRadio + DitherMode);
}

// A new order applies at once, behind the open dialog. The list shows it
// from its start as far as the selected file allows, which stays selected
// and in view, as the title and the pane go on showing it.
void ChangeSortMode(uint16_t mode) {
  SortMode = mode;
  TopIndex = 0;
  SortKeepingSelection();
}

void HandlePrefsCommand(HWND dialog, int id) {
  if (id == IDOK) {
    SavePreferences();
    EndDialog(dialog, 1);
  } else if (id == TwoPassBox) {
    Toggle(&TwoPassFlag);
  } else if (id == SlowDctBox) {
    Toggle(&SlowDctFlag);
  } else if (id == FancyUpBox) {
    Toggle(&FancyUpFlag);
  } else if (id >= FloydSteinbergRadio && id <= NoDitherRadio) {
    DitherMode = (uint16_t)(id - FloydSteinbergRadio);
  } else if (id >= SortByNameRadio && id <= SortByTypeRadio) {
    ChangeSortMode((uint16_t)(id - SortByNameRadio));
  } else if (id == IdentifyBox) {
    Toggle(&IdentifyFlag);
  } else if (id == TrashBox) {
    Toggle(&TrashFlag);
  } else if (id == FitBox) {
    Toggle(&FitFlag); // from the next picture on
  }
  // Anything else, IDCANCEL included, leaves the dialog open and unchanged.
}

} // namespace

void LoadPreferences() {
  for (const Setting &setting : Settings)
    *setting.value =
        (uint16_t)GetPrivateProfileInt(Section, setting.key, setting.byDefault, ProfileFile);
}

void SavePreferences() {
  for (const Setting &setting : Settings) {
    char text[12];
    wsnprintf(text, sizeof text, "%u", (unsigned)*setting.value);
    WritePrivateProfileString(Section, setting.key, text, ProfileFile);
  }
}

BOOL CALLBACK PrefsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
  case WM_INITDIALOG:
    InitPrefsDialog(dialog);
    return TRUE; // the focus goes to the first tab stop, OK
  case WM_COMMAND:
    HandlePrefsCommand(dialog, wParam);
    return TRUE;
  default:
    return FALSE;
  }
}

void ShowPreferences() {
  FARPROC proc = MakeProcInstance(reinterpret_cast<FARPROC>(PrefsDlgProc), AppInstance);
  DialogBox(AppInstance, MAKEINTRESOURCE(PrefsDialogResource), MainWindow,
            reinterpret_cast<DLGPROC>(proc));
  FreeProcInstance(proc);
}

void ResetSettings() {
  for (const Setting &setting : Settings)
    *setting.value = setting.byDefault;
}
