// The file browser: the entries of the current directory, their kinds, the
// directory scan, sorting, the list's layout and navigation, and the file
// operations.
#pragma once

#include "win16.h"

// File entries, directory scan and identification
enum FileType : int16_t {
  Other = 0,
  Directory = 1,
  Parent = 2,
  Icons = 3,
  Jpeg = 4,
  Pcx = 5,
  Gif = 6,
  Bmp = 7,
  Png = 8,
  WebP = 9,
};

// The list holds every entry the directory search reports: at most 100,000
// names, and "..". Lists of up to ExactSortEntries are sorted by the
// exchange-sort passes of the period, ties included; longer ones by the
// same keys with ties broken by name.
constexpr int32_t MaxEntries = 100000 + 1;
constexpr int32_t ExactSortEntries = 1251;
constexpr int NameSize = 256;  // a host name of up to 255 bytes
constexpr int PathSize = 4096; // the host's longest path

struct FileEntry {
  int16_t cellX;
  int16_t cellY;
  int16_t kind;
  int16_t group;
  uint8_t attributes;
  uint8_t unidentified; // 1 while identification by content has yet to read the file
  uint16_t writeTime;
  uint16_t writeDate;
  int32_t size;
  // Exactly as the search reported it, with its case, in the names block:
  // the list's memory grows with its names.
  const char *name;
  const char *extension;                   // from the last dot of name, inside it; "" without one
  BYTE identity[sizeof(find_t::reserved)]; // the search's record of the file the entry stands for
};

// The entries in one movable block that grows with the list, their names
// in another; both are made at window creation and freed at destruction.
extern FileEntry *EntryTable;
extern HGLOBAL EntryTableHandle;
extern char *EntryNames;
extern HGLOBAL EntryNamesHandle;
extern int32_t EntryCount;
extern int32_t SelectedIndex;
extern int32_t PreviousIndex;
extern int32_t TopIndex;
extern int16_t RowsPerColumn;
extern char SelectedPath[PathSize];
extern HWND DriveButtons[26];

bool AllocateEntryTable();
void FreeEntryTable();
// A new entry at index EntryCount, the table grown to hold it; null when
// the list is full or no memory is left. The caller counts it.
FileEntry *NewEntry();
int32_t ScanDirectory();
// The name as on disk, copied into the names block, and its extension;
// false (and the name left empty) when the block cannot hold it.
bool SetEntryName(FileEntry *entry, const char *name);
FileType IdentifyFile(const char *path);
int32_t FindEntryByName(const char *path);
// The index of the entry of exactly this name on disk, or -1.
int32_t FindEntryByDiskName(const char *diskName);
// Identification by content of a list too long to identify while it is
// listed: the kinds fill in a batch per tick of IdentifyTimer, the entries
// in view first. True while entries wait.
bool IdentifyingEntries();
void IdentifyNextEntries();
// True when the entry stands for the file that identity was taken from.
bool IsSameFile(const FileEntry &entry, const BYTE *identity);
void UpdateSelectedPath();
// The current directory's full path and a name in it; false, and path
// left empty, when it does not fit PathSize.
bool FullPathOf(const char *name, char *path);
// The same with a directory given as a full path.
bool JoinPath(const char *directory, const char *name, char *path);
void CreateDriveButtons();
// After the loop dispatched a message: the release of a click on a drive
// button gives the keyboard back to the main window.
void ReturnFocusFromDriveButton(const MSG *msg);
// True when SelectedIndex names a valid entry (the list may be empty).
bool HasSelection();
// Puts the selected entry's name as found on disk into SelectedPath and
// shows that file; an entry whose full path does not fit is not opened (the
// pane is cleared).
void ShowSelectedEntry();

// Sorting
void SortEntries(uint16_t mode);
// The list sorted again by SortMode and drawn, the selected entry still
// selected and in view.
void SortKeepingSelection();

// List layout, drawing, selection and navigation
void LayoutEntries();
int16_t ScrollToSelection();
void HitTestEntry(int16_t x, int16_t y);
void DrawEntry(int32_t index);
// True when the entry's cell lies whole in the list as it is drawn now.
bool IsEntryInView(int32_t index);
// The list area, its cells and the strip left of it; the rename box is put
// over its entry first.
void DrawList();
// The arrow keys, PageUp and PageDown (a page of columns), Home and End.
bool IsMoveKey(WORD vk);
void MoveSelection(WORD vk);
void FollowSelection();
// The wheel over the list, delta as WM_MOUSEWHEEL gives it (120 a notch,
// positive away from the user): a column per notch.
void WheelList(int delta);
void ResetList();
void ClickEntry(int16_t x, int16_t y);
void DoubleClickEntry(int16_t x, int16_t y);

// File operations
extern HWND RenameEdit;
extern int16_t RenameActive;
extern char RenameText[NameSize];
// The entry the rename edit was opened for: its name on disk, the file it
// stood for and the directory that was current then.
extern char RenameDiskName[NameSize];
extern BYTE RenameIdentity[sizeof(FileEntry::identity)];
extern char RenameDirectory[PathSize];
void EnterSelectedEntry();
// Backspace: the parent folder, with the folder left selected.
void EnterParentFolder();
void ReloadList();
// Delete: to the trash with TrashFlag on, else for good; Shift+Delete: for good.
void DeleteSelectedEntry();
void DeleteSelectedEntryForGood();
void BeginRename();
void EndRename();
void CancelRename();
// The rename box over its entry's name wherever the list now puts that
// entry; an entry out of view, or gone from the list, ends the edit as
// Escape ends it.
void PlaceRenameEdit();
// Return and Escape for the rename box, before the loop translates them:
// true when the message was taken.
bool FilterRenameKey(const MSG *msg);
void SelectDrive(int16_t drive);
void OpenFileCommand();
// The Open dialog's filters: pairs of label and pattern, each ended by a
// zero byte, and a zero byte after the last; one for each reader, then all files.
const char *OpenDialogFilter();
// The Open dialog's first filter, from the kind of the file shown last.
DWORD OpenDialogFilterIndex();
// After the Open dialog accepted a file (its path in SelectedPath): lists
// its directory, selects and shows it.
void ListOpenedFile();
// A file or folder dropped on the window, by its path.
void ShowDroppedFile(const char *path);

void ResetBrowser();
