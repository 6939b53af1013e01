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

constexpr int MaxEntries = 1251;
constexpr int NameSize = 256; // a host name of up to 255 bytes
constexpr int ExtensionSize = 256;
constexpr int PathSize = 4096; // the host's longest path

struct FileEntry {
  int16_t cellX;
  int16_t cellY;
  int16_t kind;
  int16_t group;
  uint8_t attributes;
  uint16_t writeTime;
  uint16_t writeDate;
  int32_t size;
  char name[NameSize];                     // exactly as the search reported it, with its case
  char extension[ExtensionSize];           // from the last dot of the name
  BYTE identity[sizeof(find_t::reserved)]; // the search's record of the file the entry stands for
};

extern FileEntry *EntryTable;
extern HGLOBAL EntryTableHandle;
constexpr DWORD EntryTableBytes = sizeof(FileEntry) * MaxEntries;
extern int16_t EntryCount;
extern int16_t SelectedIndex;
extern int16_t PreviousIndex;
extern int16_t TopIndex;
extern int16_t RowsPerColumn;
extern char SelectedPath[PathSize];
extern HWND DriveButtons[26];

int16_t ScanDirectory();
void FillEntry(FileEntry *entry, const find_t *found);
// The name as on disk and its extension.
void SetEntryName(FileEntry *entry, const char *name);
FileType IdentifyFile(const char *path);
int16_t FindEntryByName(const char *path);
// The index of the entry of exactly this name on disk, or -1.
int16_t FindEntryByDiskName(const char *diskName);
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

// List layout, drawing, selection and navigation
void LayoutEntries();
int16_t ScrollToSelection();
void HitTestEntry(int16_t x, int16_t y);
void DrawEntry(int16_t index);
void DrawList();
void MoveSelection(WORD vk); // the four arrow-key moves
void FollowSelection();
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
void ReloadList();
void DeleteSelectedEntry();
void RemoveEntry(int16_t index);
void BeginRename();
void EndRename();
void CancelRename();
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

void ResetBrowser();
