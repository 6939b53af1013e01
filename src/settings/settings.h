// Settings and help: the preferences, their profile file and dialog, the
// help command and the About dialog.
#pragma once

#include "win16.h"

extern uint16_t DitherMode;
extern uint16_t SortMode;
extern uint16_t IdentifyFlag;
extern uint16_t FancyUpFlag;
extern uint16_t SlowDctFlag;
extern uint16_t TwoPassFlag;
// The list's width in pixels, set with the divider (default 300: three
// columns of 100), and whether Delete moves a file to the trash (default
// on) rather than deleting it for good.
extern uint16_t ListWidth;
extern uint16_t TrashFlag;
constexpr uint16_t DefaultListWidth = 300;
extern uint16_t FitFlag; // pictures larger than the pane start fitted to it

void LoadPreferences();
void SavePreferences();
BOOL CALLBACK PrefsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void ShowPreferences();

void ShowHelpContents();
void ShowAbout();
BOOL CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void ResetSettings();
