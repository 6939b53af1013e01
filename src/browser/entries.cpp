// The list of the current directory: the scan that fills EntryTable, the
// kind of a file by its first bytes, the lookup of an entry by name, the
// title path of the selection and the row of drive buttons.
#include "browser/browser.h"

#include "image/image.h"
#include "settings/settings.h"
#include "shell/shell.h"

#include <algorithm>
#include <cstring>

FileEntry *EntryTable = nullptr;
HGLOBAL EntryTableHandle = 0;
char *EntryNames = nullptr;
HGLOBAL EntryNamesHandle = 0;
int32_t EntryCount = 0;
int32_t SelectedIndex = 0;
int32_t PreviousIndex = 0;
int32_t TopIndex = 0;
char SelectedPath[PathSize] = "";
HWND DriveButtons[26] = {};

namespace {

void StopIdentifying();

constexpr unsigned ListedAttributes = 0x37; // all but volume labels

// The blocks start at the size of an ordinary folder's list and double
// when it needs more.
constexpr int32_t FirstEntryCapacity = ExactSortEntries;
constexpr DWORD FirstNamesBytes = 32768;
int32_t EntryCapacity = 0;
DWORD EntryNamesBytes = 0;
DWORD EntryNamesUsed = 0;

// A list of up to this many entries is identified as it is listed, as the
// period did it; a longer one on the timer, so that it shows at once.
constexpr int32_t IdentifiedWhileListed = ExactSortEntries;
// Files opened for their first bytes in one tick: a small part of a
// millisecond's work, so the keys and the mouse are answered between two.
constexpr int IdentifyBatch = 64;
// The entry the next batch goes on from, and the directory whose entries
// wait: a change of directory without a new listing stops them.
int32_t IdentifyNext = 0;
char IdentifyDirectory[PathSize] = "";
bool IdentifyPending = false;
bool IdentifyRegrouped = false; // an identified entry changed its group

// Grows a block to at least bytes, doubling; false when it cannot.
bool GrowBlock(HGLOBAL *handle, void **data, DWORD *size, DWORD bytes) {
  DWORD grown = *size ? *size : bytes;
  while (grown < bytes)
    grown = grown > 0x40000000u / 2 ? 0x40000000u : grown * 2;
  if (grown < bytes)
    return false;
  GlobalUnlock(*handle);
  HGLOBAL moved = GlobalReAlloc(*handle, grown, GMEM_MOVEABLE);
  if (moved)
    *handle = moved;
  *data = GlobalLock(*handle);
  if (!moved || !*data)
    return false;
  *size = grown;
  return true;
}

// Names moved with their block: every entry's pointers follow them.
void RebaseNames(const char *oldBase) {
  for (int32_t i = 0; i < EntryCount + 1 && i < EntryCapacity; ++i) {
    FileEntry &entry = EntryTable[i];
    if (entry.name >= oldBase && entry.name < oldBase + EntryNamesUsed) {
      entry.extension = EntryNames + (entry.extension - oldBase);
      entry.name = EntryNames + (entry.name - oldBase);
    }
  }
}

// Room for bytes more in the names block.
char *ReserveName(DWORD bytes) {
  if (!EntryNames)
    return nullptr;
  if (EntryNamesUsed + bytes > EntryNamesBytes) {
    const char *oldBase = EntryNames;
    void *data = EntryNames;
    bool grown = GrowBlock(&EntryNamesHandle, &data, &EntryNamesBytes, EntryNamesUsed + bytes);
    EntryNames = static_cast<char *>(data);
    if (EntryNames != oldBase)
      RebaseNames(oldBase);
    if (!grown)
      return nullptr;
  }
  char *at = EntryNames + EntryNamesUsed;
  EntryNamesUsed += bytes;
  return at;
}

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

void StartIdentifying() {
  if (!_getdcwd(0, IdentifyDirectory, PathSize))
    return;
  IdentifyNext = 0;
  IdentifyRegrouped = false;
  IdentifyPending = true;
  SetTimer(MainWindow, IdentifyTimer, 1, nullptr);
}

// Reads a waiting entry's first bytes. A file that cannot be opened counts
// as a directory, as it does when it is identified while listed.
void IdentifyEntry(int32_t index) {
  FileEntry &entry = EntryTable[index];
  entry.kind = IdentifyFile(entry.name);
  entry.unidentified = 0;
  int16_t group = entry.kind == Directory ? 1 : 0;
  IdentifyRegrouped |= group != entry.group;
  entry.group = group;
}

bool InView(int32_t index) {
  return index >= TopIndex && index < TopIndex + ListColumns * RowsPerColumn;
}

// Once every kind is known, the order follows them where it depends on
// them: by kind, or where a file that cannot be opened joins the
// directories. The selected entry stays selected and in view.
void SortIdentifiedEntries() {
  if (SortMode != 4 && !IdentifyRegrouped)
    return;
  SortKeepingSelection();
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

bool AllocateEntryTable() {
  EntryTableHandle = GlobalAlloc(GMEM_MOVEABLE, sizeof(FileEntry) * FirstEntryCapacity);
  EntryTable = static_cast<FileEntry *>(GlobalLock(EntryTableHandle));
  EntryNamesHandle = GlobalAlloc(GMEM_MOVEABLE, FirstNamesBytes);
  EntryNames = static_cast<char *>(GlobalLock(EntryNamesHandle));
  EntryCapacity = EntryTable ? FirstEntryCapacity : 0;
  EntryNamesBytes = EntryNames ? FirstNamesBytes : 0;
  EntryNamesUsed = 0;
  return EntryTable && EntryNames;
}

void FreeEntryTable() {
  StopIdentifying();
  for (HGLOBAL *handle : {&EntryTableHandle, &EntryNamesHandle}) {
    GlobalUnlock(*handle);
    GlobalFree(*handle);
    *handle = 0;
  }
  EntryTable = nullptr; // nothing may read the freed blocks afterwards
  EntryNames = nullptr;
  EntryCount = 0;
  EntryCapacity = 0;
  EntryNamesBytes = 0;
  EntryNamesUsed = 0;
}

FileEntry *NewEntry() {
  if (!EntryTable || !EntryNames || EntryCount >= MaxEntries)
    return nullptr;
  if (EntryCount >= EntryCapacity) {
    void *data = EntryTable;
    DWORD bytes = (DWORD)(sizeof(FileEntry) * (size_t)EntryCapacity);
    bool grown =
        GrowBlock(&EntryTableHandle, &data, &bytes, (DWORD)(sizeof(FileEntry) * (EntryCount + 1)));
    EntryTable = static_cast<FileEntry *>(data);
    EntryCapacity = (int32_t)(bytes / sizeof(FileEntry));
    if (!grown || !EntryTable)
      return nullptr;
  }
  FileEntry *entry = &EntryTable[EntryCount];
  *entry = FileEntry{};
  entry->name = entry->extension = "";
  return entry;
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

bool IdentifyingEntries() {
  return IdentifyPending;
}

namespace {

void StopIdentifying() {
  if (IdentifyPending)
    KillTimer(MainWindow, IdentifyTimer);
  IdentifyPending = false;
}

} // namespace

// The entries in view first, then on through the list; a change of
// directory that no listing followed (the Open dialog, cancelled) ends it,
// as the names would be looked up in another folder.
void IdentifyNextEntries() {
  char directory[PathSize];
  if (!IdentifyPending || !EntryTable || !_getdcwd(0, directory, PathSize) ||
      strcmp(directory, IdentifyDirectory) != 0) {
    StopIdentifying();
    return;
  }
  int budget = IdentifyBatch;
  int32_t viewEnd = std::min(EntryCount, TopIndex + ListColumns * RowsPerColumn);
  for (int32_t i = std::max(TopIndex, 0); i < viewEnd && budget > 0; ++i)
    if (EntryTable[i].unidentified) {
      IdentifyEntry(i);
      DrawEntry(i);
      --budget;
    }
  for (; IdentifyNext < EntryCount && budget > 0; ++IdentifyNext)
    if (EntryTable[IdentifyNext].unidentified) {
      IdentifyEntry(IdentifyNext);
      if (InView(IdentifyNext))
        DrawEntry(IdentifyNext);
      --budget;
    }
  if (IdentifyNext < EntryCount)
    return;
  StopIdentifying();
  SortIdentifiedEntries();
}

namespace {

// With identification on, a file gets the kind of its attributes until it
// is read (ScanDirectory reads it at once in a folder of ordinary size).
// A directory cannot be opened, so it is a directory either way.
void FillEntry(FileEntry *entry, const find_t *found) {
  entry->cellX = 0;
  entry->cellY = 0;
  entry->kind = Other;
  entry->unidentified = 0;
  if (found->attrib & _A_SUBDIR)
    entry->kind = Directory;
  else if (IdentifyFlag)
    entry->unidentified = 1;
  entry->group = entry->kind == Directory ? 1 : 0;
  entry->attributes = found->attrib;
  entry->writeTime = found->wr_time;
  entry->writeDate = found->wr_date;
  entry->size = found->size;
  memcpy(entry->identity, found->reserved, sizeof entry->identity);
  SetEntryName(entry, found->name);
}

} // namespace

bool SetEntryName(FileEntry *entry, const char *name) {
  DWORD length = (DWORD)lstrlen(name);
  char *copy = ReserveName(length + 1);
  if (!copy) {
    entry->name = entry->extension = "";
    return false;
  }
  memcpy(copy, name, length + 1);
  const char *dot = strrchr(copy, '.');
  entry->name = copy;
  entry->extension = dot ? dot : copy + length;
  return true;
}

// Every entry the search reports, up to MaxEntries: "..", then the names
// in byte order. The count is kept in EntryCount as the list grows, so
// that the blocks know what they hold; callers store the result there too.
int32_t ScanDirectory() {
  StopIdentifying();
  EntryCount = 0;
  EntryNamesUsed = 0;
  if (!EntryTable)
    return 0;
  find_t found;
  if (_dos_findfirst("*.*", ListedAttributes, &found) != 0)
    return 0;
  bool waiting = false;
  do {
    if (IsCurrentDirectoryEntry(found.name))
      continue;
    FileEntry *entry = NewEntry();
    if (!entry)
      break; // the list is full, or no memory is left: it holds what it has
    FillEntry(entry, &found);
    if (!entry->name[0])
      break; // a listed name is never empty: the names block is full
    if (IsParentEntry(found.name)) {
      entry->kind = Parent;
      entry->group = 2;
    }
    waiting |= entry->unidentified != 0;
    ++EntryCount;
  } while (_dos_findnext(&found) == 0);
  if (waiting && EntryCount > IdentifiedWhileListed) {
    StartIdentifying();
  } else if (waiting) {
    for (int32_t i = 0; i < EntryCount; ++i)
      if (EntryTable[i].unidentified)
        IdentifyEntry(i);
  }
  return EntryCount;
}

// An exact match of the name as it is on disk wins, so of two files whose
// names differ only in case the one the path names is selected; otherwise
// the first name equal but for case.
int32_t FindEntryByName(const char *path) {
  if (!EntryTable)
    return 0;
  char wanted[NameSize * 2];
  FileNameOfPath(path, wanted, sizeof wanted);
  for (int32_t i = 0; i < EntryCount; ++i)
    if (strcmp(EntryTable[i].name, wanted) == 0)
      return i;
  for (int32_t i = 0; i < EntryCount; ++i)
    if (lstrcmpi(EntryTable[i].name, wanted) == 0)
      return i;
  return 0;
}

int32_t FindEntryByDiskName(const char *diskName) {
  if (!EntryTable)
    return -1;
  for (int32_t i = 0; i < EntryCount; ++i)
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
  EntryNames = nullptr;
  EntryNamesHandle = 0;
  EntryCapacity = 0;
  EntryNamesBytes = 0;
  EntryNamesUsed = 0;
  IdentifyNext = 0;
  IdentifyDirectory[0] = 0;
  IdentifyPending = false;
  IdentifyRegrouped = false;
  EntryCount = 0;
  SelectedIndex = 0;
  PreviousIndex = 0;
  TopIndex = 0;
  ResetList();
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
