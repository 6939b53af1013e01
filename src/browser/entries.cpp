// The list of the current directory: the scan that fills EntryTable, the
// kind of a file by its first bytes, the lookup of an entry by name, the
// title path of the selection and the row of drive buttons.
#include "browser/browser.h"

#include "image/image.h"
#include "settings/settings.h"
#include "shell/shell.h"

#include <cstring>

FileEntry *EntryTable = nullptr;
HGLOBAL EntryTableHandle = 0;
int16_t EntryCount = 0;
int16_t SelectedIndex = 0;
int16_t PreviousIndex = 0;
int16_t TopIndex = 0;
char SelectedPath[PathSize] = "";
HWND DriveButtons[26] = {};

namespace {

constexpr unsigned ListedAttributes = 0x37; // all but volume labels

// The search reports "." and ".." first in a subdirectory. Only these two
// exact names are special: a name such as "..notes" is an ordinary file.
bool IsCurrentDirectoryEntry(const char *name) {
  return strcmp(name, ".") == 0;
}
bool IsParentEntry(const char *name) {
  return strcmp(name, "..") == 0;
}

bool Matches(const FileSignature &signature, const uint8_t *b) {
  if (signature.length == 0)
    return false;
  for (int i = 0; i < signature.length; ++i)
    if (!(signature.any >> i & 1) && b[i] != signature.bytes[i])
      return false;
  return true;
}

// The kind whose reader's files begin so; no two readers' signatures
// begin alike.
FileType KindFromFirstBytes(const uint8_t b[SignatureBytes]) {
  for (size_t i = 0; i < ReaderCount; ++i)
    for (const FileSignature &signature : Readers[i].signatures)
      if (Matches(signature, b))
        return (FileType)Readers[i].kind;
  return Other;
}

// The file part of a path ("c:\pics\cat.gif" gives "cat.gif").
void FileNameOfPath(const char *path, char *name, int size) {
  char drive[_MAX_DRIVE];
  char directory[_MAX_DIR];
  char fileName[_MAX_FNAME];
  char extension[_MAX_EXT];
  _splitpath(path, drive, directory, fileName, extension);
  wsnprintf(name, size, "%s%s", fileName, extension);
}

} // namespace

bool HasSelection() {
  return EntryTable && SelectedIndex >= 0 && SelectedIndex < EntryCount;
}

FileType IdentifyFile(const char *path) {
  HFILE file = _lopen(path, OF_READ);
  if (file == HFILE_ERROR)
    return Directory;
  // A byte that a short file lacks stays 0.
  uint8_t first[SignatureBytes] = {};
  _lread(file, first, SignatureBytes);
  _lclose(file);
  return KindFromFirstBytes(first);
}

void FillEntry(FileEntry *entry, const find_t *found) {
  entry->cellX = 0;
  entry->cellY = 0;
  entry->kind = Other;
  if (IdentifyFlag)
    entry->kind = IdentifyFile(found->name);
  else if (found->attrib & _A_SUBDIR)
    entry->kind = Directory;
  entry->group = entry->kind == Directory ? 1 : 0;
  entry->attributes = found->attrib;
  entry->writeTime = found->wr_time;
  entry->writeDate = found->wr_date;
  entry->size = found->size;
  memcpy(entry->identity, found->reserved, sizeof entry->identity);
  SetEntryName(entry, found->name);
}

void SetEntryName(FileEntry *entry, const char *name) {
  lstrcpyn(entry->name, name, NameSize);
  const char *dot = strrchr(entry->name, '.');
  lstrcpyn(entry->extension, dot ? dot : "", ExtensionSize);
}

// A directory with more entries than the table holds lists the first
// MaxEntries that the search reports: "..", then the names in byte order.
int16_t ScanDirectory() {
  if (!EntryTable)
    return 0;
  find_t found;
  if (_dos_findfirst("*.*", ListedAttributes, &found) != 0)
    return 0;
  int16_t count = 0;
  do {
    if (IsCurrentDirectoryEntry(found.name))
      continue;
    FileEntry *entry = &EntryTable[count];
    FillEntry(entry, &found);
    if (IsParentEntry(found.name)) {
      entry->kind = Parent;
      entry->group = 2;
    }
    ++count;
  } while (count < MaxEntries && _dos_findnext(&found) == 0);
  return count;
}

// An exact match of the name as it is on disk wins, so of two files whose
// names differ only in case the one the path names is selected; otherwise
// the first name equal but for case.
int16_t FindEntryByName(const char *path) {
  if (!EntryTable)
    return 0;
  char wanted[NameSize * 2];
  FileNameOfPath(path, wanted, sizeof wanted);
  for (int16_t i = 0; i < EntryCount; ++i)
    if (strcmp(EntryTable[i].name, wanted) == 0)
      return i;
  for (int16_t i = 0; i < EntryCount; ++i)
    if (lstrcmpi(EntryTable[i].name, wanted) == 0)
      return i;
  return 0;
}

int16_t FindEntryByDiskName(const char *diskName) {
  if (!EntryTable)
    return -1;
  for (int16_t i = 0; i < EntryCount; ++i)
    if (strcmp(EntryTable[i].name, diskName) == 0)
      return i;
  return -1;
}

bool IsSameFile(const FileEntry &entry, const BYTE *identity) {
  return memcmp(entry.identity, identity, sizeof entry.identity) == 0;
}

bool JoinPath(const char *directory, const char *name, char *path) {
  int length = lstrlen(directory);
  bool endsInBackslash = length > 0 && directory[length - 1] == '\\';
  int full = wsnprintf(path, PathSize, endsInBackslash ? "%s%s" : "%s\\%s", directory, name);
  if (full >= 0 && full < PathSize)
    return true;
  path[0] = 0;
  return false;
}

bool FullPathOf(const char *name, char *path) {
  char directory[PathSize];
  if (!_getdcwd(0, directory, PathSize)) {
    path[0] = 0;
    return false;
  }
  return JoinPath(directory, name, path);
}

// A path that does not fit SelectedPath is never cut, which would name
// another file: SelectedPath is left empty, so nothing opens it, and the
// title shows the entry's name alone.
void UpdateSelectedPath() {
  if (!HasSelection()) {
    // An empty list: the title shows the directory alone.
    if (!_getdcwd(0, SelectedPath, PathSize))
      SelectedPath[0] = 0;
  } else if (!FullPathOf(EntryTable[SelectedIndex].name, SelectedPath)) {
    SetWindowText(MainWindow, EntryTable[SelectedIndex].name);
    return;
  }
  SetWindowText(MainWindow, SelectedPath);
}

void ShowSelectedEntry() {
  if (!HasSelection())
    return;
  char path[PathSize];
  if (FullPathOf(EntryTable[SelectedIndex].name, path))
    wsnprintf(SelectedPath, PathSize, "%s", EntryTable[SelectedIndex].name);
  else
    SelectedPath[0] = 0;
  ShowSelectedFile();
}

// A button's place follows its drive number, so a missing drive leaves a gap.
void CreateDriveButtons() {
  int currentDrive = _getdrive();
  for (int drive = 0; drive < 26; ++drive) {
    if (_chdrive(drive + 1) != 0)
      continue;
    char text[] = "a:";
    text[0] = (char)('a' + drive);
    HWND button = CreateWindow("BUTTON", text, WS_CHILD, drive * 30, 1, 30, 20, MainWindow, 0,
                               AppInstance, nullptr);
    DriveButtons[drive] = button;
    ShowWindow(button, SW_SHOW);
  }
  _chdrive(currentDrive);
}

// A press on a button gives it the keyboard, and a release outside it
// lists nothing: the keyboard would stay on the button, and the list take
// no key. So after every click on one, taken or not, it goes back.
void ReturnFocusFromDriveButton(const MSG *msg) {
  if (msg->message != WM_LBUTTONUP || !msg->hwnd || GetFocus() == MainWindow)
    return;
  for (HWND button : DriveButtons)
    if (button == msg->hwnd) {
      SetFocus(MainWindow);
      return;
    }
}

void ResetBrowser() {
  EntryTable = nullptr;
  EntryTableHandle = 0;
  EntryCount = 0;
  SelectedIndex = 0;
  PreviousIndex = 0;
  TopIndex = 0;
  RowsPerColumn = 0;
  SelectedPath[0] = 0;
  for (HWND &button : DriveButtons)
    button = 0;
  RenameEdit = 0;
  RenameActive = 0;
  RenameText[0] = 0;
  RenameDiskName[0] = 0;
  memset(RenameIdentity, 0, sizeof RenameIdentity);
  RenameDirectory[0] = 0;
}
