// What the user does to the list besides moving the selection: enter a
// directory, change the drive, delete, rename in place, and pick a file
// through the Open dialog. Each acts on the file the entry stands for, by
// the name the directory search reported, or on none: the platform acts on
// a listed name only while it still is the file that was listed, and the
// list is scanned again afterwards, so it shows what is on disk.
#include "browser/browser.h"

#include "image/image.h"
#include "settings/settings.h"
#include "shell/shell.h"

#include <algorithm>
#include <cstring>

HWND RenameEdit = 0;
int16_t RenameActive = 0;
char RenameText[NameSize] = "";
char RenameDiskName[NameSize] = "";
BYTE RenameIdentity[sizeof(FileEntry::identity)] = {};
char RenameDirectory[PathSize] = "";

namespace {

// One line that scrolls sideways to keep the caret in view, so a name of
// any length fits; the case of every letter is kept.
constexpr DWORD RenameEditStyle = WS_CHILD | WS_BORDER | ES_AUTOHSCROLL;
constexpr int RenameBoxMinWidth = 80;
constexpr int RenameBoxBorder = 1;
// The box's text starts this far right of its left edge: its border and the
// edit control's margin.
constexpr int RenameTextInset = 2;
constexpr int RenameCaretRoom = 4; // the caret after the name's last letter

// The Open dialog's filters: each reader's, in the order of the readers,
// then one that shows every file.
const char AllFilesLabel[] = "All Files (*.*)";
const char AllFilesPattern[] = "*.*";
char OpenFilter[1024];

void AppendFilterText(const char *text, size_t *at) {
  size_t length = strlen(text) + 1;
  if (*at + length < sizeof OpenFilter) {
    memcpy(OpenFilter + *at, text, length);
    *at += length;
  }
}

} // namespace

const char *OpenDialogFilter() {
  size_t at = 0;
  for (size_t i = 0; i < ReaderCount; ++i)
    if (Readers[i].filterLabel) {
      AppendFilterText(Readers[i].filterLabel, &at);
      AppendFilterText(Readers[i].filterPattern, &at);
    }
  AppendFilterText(AllFilesLabel, &at);
  AppendFilterText(AllFilesPattern, &at);
  OpenFilter[at] = 0;
  return OpenFilter;
}

namespace {

const char DeleteTitle[] = "ARE YOU SURE?";
const char TrashQuestion[] = "Move this file to the trash?";
const char DeleteQuestion[] = "Really delete this file?";
const char NoTrashQuestion[] = "This file cannot be moved to the trash. Delete it for good?";

char OpenTitle[NameSize];
char ChosenPath[PathSize];

// Refusals: what was not done, to which file, and why, in a message box
// over the list as it is on disk. The file system's reasons come as the DOS
// error codes that the run-time leaves in _doserrno, or that
// SHFileOperation returns (the same numbers for the same reasons).
const char DeleteRefusedTitle[] = "CANNOT DELETE";
const char RenameRefusedTitle[] = "CANNOT RENAME";
const char NotDeleted[] = "Not deleted:";
const char NotTrashed[] = "Not moved to the trash:";
const char FolderNotDeleted[] = "Quilvo deletes files, not folders.";
const char NotAPlainName[] = "A name may not be empty, be . or .., or hold \\, / or :.";
char UnknownRefusal[48];

const char *RefusalReason(int error) {
  switch (error) {
  case ERROR_FILE_NOT_FOUND:
    return "It is not there any more: another program removed or replaced it.";
  case ERROR_PATH_NOT_FOUND:
    return "Its folder is not there any more.";
  case ERROR_ACCESS_DENIED:
    return "Access denied: the file or its folder is read-only, or not yours to change.";
  case ERROR_WRITE_PROTECT:
    return "The disk is read-only.";
  case ERROR_SHARING_VIOLATION:
    return "It is in use: another program or the system holds it.";
  case ERROR_FILE_EXISTS:
    return "A file or folder of that name is there already.";
  case ERROR_DISK_FULL:
    return "The disk is full.";
  case ERROR_INVALID_NAME:
    return "The disk does not take that name.";
  case ERROR_FILENAME_EXCED_RANGE:
    return "Its name or its path is too long.";
  default:
    wsnprintf(UnknownRefusal, sizeof UnknownRefusal, "The system refused it (error %d).", error);
    return UnknownRefusal;
  }
}

void SayRefused(const char *title, const char *what, const char *name, const char *reason) {
  char text[2 * NameSize + 160];
  wsnprintf(text, sizeof text, "%s\n%s\n\n%s", what, name, reason);
  MessageBox(MainWindow, text, title, MB_OK | MB_ICONEXCLAMATION);
}

// The new name, when there is one, is part of what was not done.
void SayNotRenamed(const char *reason) {
  char what[NameSize + 24];
  if (RenameText[0])
    wsnprintf(what, sizeof what, "Not renamed to %s:", RenameText);
  else
    lstrcpyn(what, "Not renamed:", sizeof what);
  SayRefused(RenameRefusedTitle, what, RenameDiskName, reason);
}

void CurrentDirectory(char *buffer) {
  if (!_getdcwd(0, buffer, PathSize))
    buffer[0] = 0;
}

// The last part of the current directory's path ("sub" of "c:\pics\sub"),
// empty at a root.
void CurrentFolderName(char *name) {
  char directory[PathSize];
  CurrentDirectory(directory);
  const char *last = strrchr(directory, '\\');
  lstrcpyn(name, last ? last + 1 : "", NameSize);
}

// A new name is a name in the same directory: no drive, no directory, not
// one of the directory entries, and something at all.
bool IsPlainName(const char *name) {
  if (!name[0] || strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
    return false;
  return !strpbrk(name, "\\/:");
}

// The box covers the name: as wide as the name needs, at least 80 pixels,
// at most to the right edge of the list area; a longer name scrolls.
int RenameBoxWidthFor(const FileEntry &entry, int x) {
  int textWidth = LOWORD(GetTextExtent(MainDC, entry.name, lstrlen(entry.name)));
  int width = std::max(RenameBoxMinWidth, textWidth + 2 * RenameTextInset + RenameCaretRoom);
  int room = MainClient.right - x;
  return std::max(RenameBoxMinWidth, std::min(width, room));
}

// Tall enough for the list font's ascent and descent inside the border.
int RenameBoxHeight() {
  TEXTMETRIC metrics;
  GetTextMetrics(MainDC, &metrics);
  return metrics.tmHeight + 2 * RenameBoxBorder;
}

// The box's place over an entry: its text where the cell's name is.
struct BoxPlace {
  int x, y, width, height;
};
BoxPlace RenameBoxOver(const FileEntry &entry) {
  int x = entry.cellX + 20 - RenameTextInset;
  return {x, entry.cellY - RenameBoxBorder, RenameBoxWidthFor(entry, x), RenameBoxHeight()};
}

void CloseRenameEdit() {
  bool hadFocus = GetFocus() == RenameEdit;
  DestroyWindow(RenameEdit);
  RenameEdit = 0;
  RenameActive = 0;
  if (hadFocus)
    SetFocus(MainWindow); // the keys go back to the list
}

// The entry the edit was opened for, if the list still shows its directory
// and the entry still stands for the same file (a scan in the meantime may
// have found another under its name).
int32_t RenamedEntry() {
  char directory[PathSize];
  CurrentDirectory(directory);
  if (strcmp(directory, RenameDirectory) != 0)
    return -1;
  int32_t index = FindEntryByDiskName(RenameDiskName);
  return index >= 0 && IsSameFile(EntryTable[index], RenameIdentity) ? index : -1;
}

// The rename of the entry at index to RenameText: 0 when done, else why not.
int RenameListedFile(int32_t index) {
  char path[PathSize];
  if (index < 0)
    return ERROR_FILE_NOT_FOUND; // the list no longer holds the file the box was opened for
  if (!FullPathOf(RenameDiskName, path) || !FullPathOf(RenameText, path))
    return ERROR_FILENAME_EXCED_RANGE;
  return _dos_rename(RenameDiskName, RenameText) == 0 ? 0 : _doserrno;
}

// After an act on the folder, whether it was done or refused: the list is
// scanned again, the entry named select is selected if it is listed, else
// the one at the same place, and the selection is scrolled into view.
void ListAgain(const char *select) {
  int32_t place = SelectedIndex;
  EntryCount = ScanDirectory();
  SortEntries(SortMode);
  int32_t found = FindEntryByDiskName(select);
  SelectedIndex =
      found >= 0 ? found : std::max<int32_t>(std::min<int32_t>(place, EntryCount - 1), 0);
  if (ScrollToSelection())
    LayoutEntries();
  DrawList();
  UpdateSelectedPath();
}

// The text is read whole, or not at all: a name the file system cannot hold
// is not cut into another. False when it is no plain name.
bool ReadNewName() {
  RenameText[0] = 0;
  int length = GetWindowTextLength(RenameEdit);
  if (length <= 0 || length >= NameSize)
    return false;
  GetWindowText(RenameEdit, RenameText, NameSize);
  return IsPlainName(RenameText);
}

} // namespace

void ReloadList() {
  EntryCount = ScanDirectory();
  SelectedIndex = 0;
  TopIndex = 0;
  SortEntries(SortMode);
  DrawList();
  UpdateSelectedPath();
}

// A failed change of directory lists the same directory again. Going up,
// the folder the user came from is selected and scrolled into view.
void EnterSelectedEntry() {
  if (!HasSelection())
    return;
  const FileEntry &entry = EntryTable[SelectedIndex];
  if (entry.kind == Parent) {
    EnterParentFolder();
    return;
  }
  if (entry.kind != Directory)
    return;
  _chdir(entry.name);
  ReloadList();
}

// At a drive's root there is no parent, and nothing changes.
void EnterParentFolder() {
  char folder[NameSize];
  CurrentFolderName(folder);
  if (_chdir("..") != 0) {
    if (HasSelection() && EntryTable[SelectedIndex].kind == Parent)
      ReloadList(); // Return on "..", as on any folder that cannot be entered
    return;
  }
  ReloadList();
  int32_t cameFrom = FindEntryByDiskName(folder);
  if (cameFrom <= 0)
    return;
  SelectedIndex = cameFrom;
  if (ScrollToSelection())
    LayoutEntries();
  DrawList();
  UpdateSelectedPath();
}

namespace {

// The entry that takes the place of the deleted one: the next, or the new
// last.
const char *FollowingEntryName() {
  int32_t next = SelectedIndex + 1 < EntryCount ? SelectedIndex + 1 : SelectedIndex - 1;
  return next >= 0 ? EntryTable[next].name : "";
}

// The file a question speaks of: the selected entry when it was asked.
struct AskedFile {
  char diskName[NameSize];
  BYTE identity[sizeof(FileEntry::identity)];
};

// Takes the selected entry. A folder (or "..") is not deleted, and one that
// the program cannot name whole is not either: either is said at once,
// before any question.
bool TakeSelectedFile(AskedFile *file) {
  if (!HasSelection())
    return false;
  const FileEntry &entry = EntryTable[SelectedIndex];
  char path[PathSize];
  if (entry.kind == Parent || (entry.attributes & _A_SUBDIR)) {
    SayRefused(DeleteRefusedTitle, NotDeleted, entry.name, FolderNotDeleted);
    return false;
  }
  if (!FullPathOf(entry.name, path)) {
    SayRefused(DeleteRefusedTitle, NotDeleted, entry.name,
               RefusalReason(ERROR_FILENAME_EXCED_RANGE));
    return false;
  }
  lstrcpyn(file->diskName, entry.name, NameSize);
  memcpy(file->identity, entry.identity, sizeof file->identity);
  return true;
}

// The question with the file's name on a line of its own, so the user sees
// which file it speaks of. The question is modal, but the list may change
// under it: Yes counts only while the selection is still that file.
bool Confirm(const char *question, const AskedFile &file) {
  char text[sizeof NoTrashQuestion + NameSize + 1];
  wsnprintf(text, sizeof text, "%s\n%s", question, file.diskName);
  if (MessageBox(MainWindow, text, DeleteTitle, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return false;
  return HasSelection() && strcmp(EntryTable[SelectedIndex].name, file.diskName) == 0 &&
         IsSameFile(EntryTable[SelectedIndex], file.identity);
}

// The one name in the form the shell's file operations take: each name
// ended by a zero, the list by another.
int MoveFileToTrash(const AskedFile &file) {
  char from[NameSize + 1];
  size_t length = strlen(file.diskName);
  memcpy(from, file.diskName, length + 1);
  from[length + 1] = 0;
  SHFILEOPSTRUCT operation = {};
  operation.hwnd = MainWindow;
  operation.wFunc = FO_DELETE;
  operation.pFrom = from;
  operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
  return SHFileOperation(&operation);
}

// Whether done or refused, the folder is listed again: the entry that took
// the deleted one's place is selected and shown, or the same one stays.
void ListAfterDelete(const AskedFile &file, const char *following, bool done) {
  ListAgain(done ? following : file.diskName);
  if (done && HasSelection() && EntryTable[SelectedIndex].kind != Directory)
    ShowSelectedEntry();
}

// 0 when the file is gone, else why not.
int DeleteForGood(const AskedFile &file) {
  return _dos_remove(file.diskName) == 0 ? 0 : _doserrno;
}

// A delete that was asked for and not done says why.
void FinishDelete(const AskedFile &file, const char *following, const char *what, int error) {
  ListAfterDelete(file, following, error == 0);
  if (error != 0)
    SayRefused(DeleteRefusedTitle, what, file.diskName, RefusalReason(error));
}

} // namespace

// With TrashFlag on, the file goes to the trash; where its volume has none,
// the user is asked whether to delete it for good instead, never silently.
void DeleteSelectedEntry() {
  if (!TrashFlag) {
    DeleteSelectedEntryForGood();
    return;
  }
  StopImage();
  AskedFile file;
  if (!TakeSelectedFile(&file) || !Confirm(TrashQuestion, file))
    return;
  char following[NameSize];
  lstrcpyn(following, FollowingEntryName(), NameSize);
  int result = MoveFileToTrash(file);
  if (result != DE_NOTRASH)
    FinishDelete(file, following, NotTrashed, result);
  else if (Confirm(NoTrashQuestion, file))
    FinishDelete(file, following, NotDeleted, DeleteForGood(file));
  else
    ListAfterDelete(file, following, false);
}

void DeleteSelectedEntryForGood() {
  StopImage();
  AskedFile file;
  if (!TakeSelectedFile(&file) || !Confirm(DeleteQuestion, file))
    return;
  char following[NameSize];
  lstrcpyn(following, FollowingEntryName(), NameSize);
  FinishDelete(file, following, NotDeleted, DeleteForGood(file));
}

// The box's text stands where the cell's name was, the caret after it. A
// selection that the wheel took out of view is scrolled back first: the box
// opens only where the user sees it.
void BeginRename() {
  if (RenameActive || !HasSelection())
    return;
  StopImage();
  if (ScrollToSelection()) {
    LayoutEntries();
    DrawList();
  }
  if (!IsEntryInView(SelectedIndex))
    return;
  const FileEntry &entry = EntryTable[SelectedIndex];
  lstrcpyn(RenameDiskName, entry.name, NameSize);
  memcpy(RenameIdentity, entry.identity, sizeof RenameIdentity);
  CurrentDirectory(RenameDirectory);
  BoxPlace box = RenameBoxOver(entry);
  RenameEdit = CreateWindow("EDIT", entry.name, RenameEditStyle, box.x, box.y, box.width,
                            box.height, MainWindow, 0, AppInstance, nullptr);
  SendMessage(RenameEdit, EM_LIMITTEXT, NameSize - 1, 0);
  ShowWindow(RenameEdit, SW_SHOW);
  SendMessage(RenameEdit, WM_SETFONT, ListFont, MAKELPARAM(TRUE, 0));
  WORD end = (WORD)lstrlen(entry.name);
  SendMessage(RenameEdit, EM_SETSEL, 0, MAKELPARAM(end, end));
  RenameActive = 1;
  SetFocus(RenameEdit);
}

// The rename acts on the entry the edit was opened for, wherever the
// selection went since, and never replaces another file. The list is then
// scanned again and the selection follows the file to its new place, and
// the pane, if it shows the file, to its new name. A rename that cannot be
// done says why, over the list as it is on disk.
void EndRename() {
  if (!RenameActive)
    return;
  bool modified = SendMessage(RenameEdit, EM_GETMODIFY, 0, 0) != 0;
  bool plainName = modified && ReadNewName();
  CloseRenameEdit();
  if (!modified)
    return;
  if (!plainName) {
    SayNotRenamed(NotAPlainName);
    return;
  }
  int32_t index = RenamedEntry();
  char selected[NameSize];
  lstrcpyn(selected, HasSelection() ? EntryTable[SelectedIndex].name : "", NameSize);
  int error = RenameListedFile(index);
  if (error == 0) {
    FollowRenamedFile(RenameDiskName, RenameText);
    SelectedIndex = index;
    ListAgain(RenameText);
    return;
  }
  ListAgain(selected);
  SayNotRenamed(RefusalReason(error));
}

void CancelRename() {
  if (RenameActive)
    CloseRenameEdit(); // the list beneath is painted again
}

// Every drawing of the list comes here first, so whatever moved the cells
// (a new size, the divider, the wheel, the keys, another order, another
// folder) moves the box too, or ends the edit.
void PlaceRenameEdit() {
  if (!RenameActive)
    return;
  int32_t index = RenamedEntry();
  if (index < 0 || !IsEntryInView(index)) {
    CancelRename();
    return;
  }
  BoxPlace box = RenameBoxOver(EntryTable[index]);
  SetWindowPos(RenameEdit, 0, box.x, box.y, box.width, box.height, SWP_NOZORDER);
}

// Return and Escape in the box end the edit. They are taken from the loop
// before the box sees them: the box ends nothing itself, and when it is
// full it refuses a key without ending the edit.
bool FilterRenameKey(const MSG *msg) {
  if (!RenameActive || msg->hwnd != RenameEdit || msg->message != WM_KEYDOWN)
    return false;
  if (msg->wParam == VK_RETURN)
    EndRename();
  else if (msg->wParam == VK_ESCAPE)
    CancelRename();
  else
    return false;
  return true;
}

void SelectDrive(int16_t drive) {
  SetFocus(MainWindow);
  _chdrive(drive + 1);
  ReloadList();
}

// The filter of the reader of the kind shown last; before anything was
// shown, or after a file that is no picture, the first one.
DWORD OpenDialogFilterIndex() {
  DWORD index = 0;
  for (size_t i = 0; i < ReaderCount; ++i) {
    if (!Readers[i].filterLabel)
      continue;
    ++index;
    if (Readers[i].kind == ShownType)
      return index;
  }
  return 1;
}

void OpenFileCommand() {
  SelectedPath[0] = 0;
  OPENFILENAME ofn;
  memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof(OPENFILENAME);
  ofn.hwndOwner = MainWindow;
  ofn.lpstrFilter = OpenDialogFilter();
  ofn.nFilterIndex = OpenDialogFilterIndex();
  ofn.lpstrFile = SelectedPath;
  ofn.nMaxFile = PathSize;
  ofn.lpstrFileTitle = OpenTitle;
  ofn.nMaxFileTitle = NameSize;
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (!GetOpenFileName(&ofn))
    return;
  ListOpenedFile();
}

// A file dropped on the window goes as a command line's: its folder is
// listed with it selected, and it is shown; a folder is entered.
void ShowDroppedFile(const char *path) {
  if (_chdir(path) == 0) {
    ReloadList();
    return;
  }
  char drive[_MAX_DRIVE], directory[_MAX_DIR], name[_MAX_FNAME], extension[_MAX_EXT];
  _splitpath(path, drive, directory, name, extension);
  char folder[PathSize];
  if (wsnprintf(folder, PathSize, "%s%s", drive, directory) < PathSize && folder[0])
    _chdir(folder); // a folder outside every drive: the list stays, the file is shown
  lstrcpyn(SelectedPath, path, PathSize);
  ListOpenedFile();
}

// The dialog left the file's directory current and its full path in
// SelectedPath. The title becomes the selected entry's path, but the file
// shown is the one chosen, by the path the dialog gave.
void ListOpenedFile() {
  lstrcpyn(ChosenPath, SelectedPath, PathSize);
  EntryCount = ScanDirectory();
  SortEntries(SortMode);
  SelectedIndex = FindEntryByName(ChosenPath);
  ScrollToSelection();
  LayoutEntries();
  DrawList();
  UpdateSelectedPath();
  lstrcpyn(SelectedPath, ChosenPath, PathSize);
  ShowSelectedFile();
}
