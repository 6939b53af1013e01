// GetOpenFileName: the Open dialog of the period. A file name box over the
// list of matching files, the current path over the directories list, the
// "List Files of Type" box from the caller's filter, the drives box, OK and
// Cancel. Patterns match without regard to case. On OK the full path goes
// into the caller's buffer and the chosen file's drive and directory stay
// current; Cancel puts the drive and directories back as they were.
#include "commdlg/commdlg.h"
#include "kernel/kernel.h"
#include "user/dialog.h"
#include "user/listbox.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace {

using namespace commdlg;

// One line of the type box: the label is what the user sees, the pattern what MatchingFiles
// searches for, possibly several joined by semicolons.
struct Filter {
  std::string label, pattern;
};

// What the dialog procedure and its helpers share while the dialog runs. directoryPaths and
// driveNumbers run parallel to the lines of their boxes: a selected index is used directly as an
// index into them, so a line and its entry must be added together.
struct OpenState {
  // Borrowed from the caller and set only while the dialog runs.
  OPENFILENAME *ofn = nullptr;
  std::vector<Filter> filters;
  std::string pattern = "*.*";
  std::vector<std::string> directoryPaths; // the DOS path each directory line stands for
  std::vector<int> driveNumbers;           // 1 = a:
};
// There is a single state, so only one Open dialog can run at a time. GetOpenFileName starts it
// afresh for each call.
OpenState State;

// Drive 0 asks for the current drive. A failure gives an empty text, which InDirectory and
// FullPath pass on as an empty path.
std::string CurrentDirectory() {
  char buffer[_MAX_PATH];
  return _getdcwd(0, buffer, sizeof buffer) ? buffer : "";
}

// A name in a DOS directory; nothing when there is no directory to join it
// to (a path that is not known is not guessed).
std::string InDirectory(const std::string &directory, const std::string &name) {
  if (directory.empty())
    return "";
  // Only a root ends in a backslash already: "c:\" and "A.BMP" give "c:\A.BMP", while "c:\PICS"
  // needs one put in between.
  return directory + (directory.back() == '\\' ? "" : "\\") + name;
}

// A null filter gives an empty list, for which OpenDlgProc falls back to "*.*".
std::vector<Filter> ParseFilter(LPCSTR filter) {
  std::vector<Filter> filters;
  // Pairs of label and pattern, each ended by a zero, the list by an empty text.
  for (const char *p = filter; p && *p;) {
    Filter f;
    f.label = p;
    p += strlen(p) + 1;
    // A label with no pattern after it ends the list and is dropped.
    if (!*p)
      break;
    f.pattern = p;
    p += strlen(p) + 1;
    filters.push_back(f);
  }
  return filters;
}

// Accept asks this of the last part of a path only, to tell a pattern to list from a name to open.
bool HasWildcard(const std::string &s) {
  return s.find_first_of("*?") != std::string::npos;
}

// Looks in the current directory when the pattern has no path, as with both callers here, and
// returns bare names. Nothing found gives an empty list.
std::vector<std::string> Search(const std::string &pattern, bool directories) {
  std::vector<std::string> names;
  find_t found{};
  // Hidden directories are asked for, hidden files are not.
  unsigned mask = directories ? _A_SUBDIR | _A_HIDDEN : _A_NORMAL | _A_RDONLY | _A_ARCH;
  for (unsigned r = _dos_findfirst(pattern.c_str(), mask, &found); r == 0;
       r = _dos_findnext(&found)) {
    // A search for directories also brings ordinary files, since the attribute widens the search
    // and does not narrow it, so each entry is checked again. The dot entries go because
    // FillDirectories already lists the parents.
    bool isDirectory = (found.attrib & _A_SUBDIR) != 0;
    if (isDirectory != directories || strcmp(found.name, ".") == 0 || strcmp(found.name, "..") == 0)
      continue;
    names.push_back(found.name);
  }
  std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  });
  return names;
}

// Each pattern of a filter ("*.JPG;*.JPEG") in turn.
std::vector<std::string> MatchingFiles(const std::string &patterns) {
  // Names are sorted within each pattern, not across the whole list, and a file that two patterns
  // match is listed once, at its first place.
  std::vector<std::string> names;
  size_t start = 0;
  // The limit includes the size itself, so a closing semicolon is harmless: "*.JPG;" goes on with
  // start 6, takes an empty piece, skips it and stops.
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    std::string one =
        patterns.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!one.empty())
      for (const std::string &n : Search(one, false))
        if (std::find(names.begin(), names.end(), n) == names.end())
          names.push_back(n);
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return names;
}

// For "c:\PICS\OLD" the lines are "c:\", "PICS" indented by two and "OLD" by four, and the
// directories inside OLD follow, indented by six. The paths kept beside them are "c:\", "c:\PICS"
// and "c:\PICS\OLD".
void FillDirectories(HWND dialog) {
  std::string cwd = CurrentDirectory();
  SetDlgItemText(dialog, PathLabel, cwd.c_str());
  std::vector<std::string> lines;
  State.directoryPaths.clear();
  // The path from the root down, then the directories below it.
  std::string path = cwd.substr(0, 3); // "c:\"
  lines.push_back(path);
  State.directoryPaths.push_back(path);
  std::string indent = "  ";
  size_t start = 3;
  while (start < cwd.size()) {
    size_t end = cwd.find('\\', start);
    std::string part =
        cwd.substr(start, end == std::string::npos ? std::string::npos : end - start);
    path += (path.back() == '\\' ? "" : "\\") + part;
    lines.push_back(indent + part);
    State.directoryPaths.push_back(path);
    indent += "  ";
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  // The last line of the path so far is the current directory. It must be taken before the
  // subdirectories are added: 2 in the example above.
  int current = (int)lines.size() - 1;
  for (const std::string &d : Search("*.*", true)) {
    lines.push_back(indent + d);
    State.directoryPaths.push_back(InDirectory(cwd, d));
  }
  user::ListSetItems(GetDlgItem(dialog, DirectoryList), lines, current);
}

void FillFiles(HWND dialog) {
  user::ListSetItems(GetDlgItem(dialog, FileList), MatchingFiles(State.pattern), -1);
}

// A drive counts as present if it can be made current. With a: and c: present and c: current, the
// lines are "a:" and "c:", the numbers 1 and 3, and the selection 1.
void FillDrives(HWND dialog) {
  std::vector<std::string> lines;
  State.driveNumbers.clear();
  int current = _getdrive(), selection = 0;
  for (int d = 1; d <= 26; ++d) {
    if (_chdrive(d) != 0)
      continue;
    char letter[4] = {(char)('a' + d - 1), ':', 0};
    if (d == current)
      selection = (int)lines.size();
    lines.push_back(letter);
    State.driveNumbers.push_back(d);
  }
  // The probing leaves the last drive found current, so the one in use has to be restored before
  // anything else looks at the current directory.
  _chdrive(current);
  user::ListSetItems(GetDlgItem(dialog, DriveBox), lines, selection);
}

// Called after the drive or directory has changed. It leaves the file name box alone; callers set
// that afterwards.
void Refresh(HWND dialog) {
  FillDirectories(dialog);
  FillFiles(dialog);
  FillDrives(dialog);
}

// The pattern is kept in State, so a later change of directory or drive lists the same kind of
// files.
void ShowPattern(HWND dialog, const std::string &pattern) {
  State.pattern = pattern;
  SetDlgItemText(dialog, FileNameBox, pattern.c_str());
  FillFiles(dialog);
}

// Tests a directory by entering it, then makes the former drive and directory current again.
// Without a known current directory there would be no way back, so the answer is then false.
bool IsDirectory(const std::string &dosPath) {
  std::string host;
  if (!kernel::ToHostPath(dosPath.c_str(), &host))
    return false;
  char cwd[_MAX_PATH];
  int drive = _getdrive();
  if (!_getdcwd(0, cwd, sizeof cwd))
    return false;
  bool ok = _chdir(dosPath.c_str()) == 0;
  if (ok) {
    _chdrive(drive);
    _chdir(cwd);
  }
  return ok;
}

bool ChangeTo(const std::string &dosPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    // Drives count from 1, in either case of letter: "D:" gives 4.
    int drive = tolower((unsigned char)dosPath[0]) - 'a' + 1;
    if (_chdrive(drive) != 0)
      return false;
  }
  return _chdir(dosPath.c_str()) == 0;
}

// The full DOS path of a name typed relative to the listed directory.
std::string FullPath(const std::string &typed) {
  if (typed.size() >= 2 && typed[1] == ':' && typed.size() >= 3 &&
      (typed[2] == '\\' || typed[2] == '/'))
    return typed;
  // A leading slash marks a path of the host system, which is translated to its DOS form. If there
  // is none, the text stays as typed.
  if (!typed.empty() && typed[0] == '/') {
    std::string dos = kernel::ToDosPath(typed);
    return dos.empty() ? typed : dos;
  }
  std::string cwd = CurrentDirectory();
  // A path from the root takes the current drive: "\PICS" becomes "c:\PICS".
  if (!typed.empty() && (typed[0] == '\\'))
    return cwd.empty() ? "" : cwd.substr(0, 2) + typed;
  return InDirectory(cwd, typed);
}

void SplitDirectory(const std::string &path, std::string *directory, std::string *name) {
  // The last separator of either kind divides the path. A root keeps its backslash, as "c:" alone
  // would not name it: "c:\A.BMP" gives "c:\" and "A.BMP", but "c:\PICS\A.BMP" gives "c:\PICS".
  size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) {
    *directory = "";
    *name = path;
    return;
  }
  *directory = path.substr(0, slash == 2 ? 3 : slash);
  *name = path.substr(slash + 1);
}

// Opens the file for reading, so one that cannot be read counts as not there.
bool Exists(const std::string &dosPath) {
  HFILE f = _lopen(dosPath.c_str(), OF_READ);
  if (f == HFILE_ERROR)
    return false;
  _lclose(f);
  return true;
}

// The name box takes the keys, its text selected, before the box shows, and
// so has them again when the box closes: what the user types next replaces
// the name that failed.
void Complain(HWND dialog, const std::string &text) {
  HWND name = GetDlgItem(dialog, FileNameBox);
  SetFocus(name);
  SendMessage(name, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  MessageBox(dialog, text.c_str(), "Open", MB_OK | MB_ICONEXCLAMATION);
}

// Copies the whole text with its closing zero or leaves the buffer untouched: 13 characters need a
// size of at least 14.
bool CopyOut(char *buffer, DWORD size, const std::string &text) {
  if (!buffer || size == 0 || text.size() + 1 > size)
    return false;
  memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

// OK: a pattern lists anew, a directory is entered, a file ends the dialog.
// A text too long for a path is refused whole: cut, it would name another
// file.
void Accept(HWND dialog) {
  char typedText[_MAX_PATH];
  // The length leaves out the closing zero, so a text exactly as long as the buffer is already too
  // long.
  if (GetWindowTextLength(GetDlgItem(dialog, FileNameBox)) >= (int)sizeof typedText) {
    Complain(dialog, "The path is too long.");
    return;
  }
  GetDlgItemText(dialog, FileNameBox, typedText, sizeof typedText);
  std::string typed = typedText;
  while (!typed.empty() && typed.back() == ' ')
    typed.pop_back();
  if (typed.empty())
    return;
  std::string full = FullPath(typed);
  if (full.empty() || full.size() >= _MAX_PATH) {
    Complain(dialog, "The path is too long.");
    return;
  }
  std::string directory, name;
  SplitDirectory(full, &directory, &name);
  if (HasWildcard(name)) {
    if (!directory.empty() && !ChangeTo(directory)) {
      Complain(dialog, directory + "\nPath not found.\nPlease verify the correct path was given.");
      return;
    }
    Refresh(dialog);
    ShowPattern(dialog, name);
    return;
  }
  // This comes before the checks on files, so a directory's name is entered and not returned as
  // the choice. IsDirectory has gone back to where it was, hence the separate ChangeTo.
  if (IsDirectory(full)) {
    ChangeTo(full);
    Refresh(dialog);
    ShowPattern(dialog, State.pattern);
    return;
  }
  // Without either flag a name that does not exist is accepted, so the caller must expect one.
  DWORD flags = State.ofn->Flags;
  if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !directory.empty() &&
      !IsDirectory(directory)) {
    Complain(dialog, directory + "\nPath not found.\nPlease verify the correct path was given.");
    return;
  }
  if ((flags & OFN_FILEMUSTEXIST) && !Exists(full)) {
    Complain(dialog, name + "\nFile not found.\nPlease verify the correct filename was given.");
    return;
  }
  // If the caller's buffer is too small the dialog stays open with the buffer unchanged.
  if (!CopyOut(State.ofn->lpstrFile, State.ofn->nMaxFile, full)) {
    Complain(dialog, "The path is too long.");
    return;
  }
  // The title is optional: a missing or too small buffer does not stop the dialog.
  CopyOut(State.ofn->lpstrFileTitle, State.ofn->nMaxFileTitle, name);
  // For "c:\PICS\A.BMP" the length is 13 and the name's 5, so the name starts at 8 and the
  // extension, after the dot at 1 within the name, at 10. A name without a dot points at the
  // closing zero.
  size_t offset = full.size() - name.size();
  State.ofn->nFileOffset = (UINT)std::min<size_t>(offset, 0xFFFF);
  size_t dot = name.rfind('.');
  State.ofn->nFileExtension =
      (UINT)std::min<size_t>(dot == std::string::npos ? full.size() : offset + dot + 1, 0xFFFF);
  if (!directory.empty())
    ChangeTo(directory);
  EndDialog(dialog, IDOK);
}

void Command(HWND dialog, int id, WORD code) {
  switch (id) {
  case IDOK:
    Accept(dialog);
    break;
  case IDCANCEL:
    EndDialog(dialog, IDCANCEL);
    break;
  case FileList: {
    HWND list = GetDlgItem(dialog, FileList);
    // An empty text leaves what the user typed in the name box.
    std::string name = user::ListText(list, user::ListSelection(list));
    if (name.empty())
      break;
    // The name goes into the box first because Accept reads its text from there.
    SetDlgItemText(dialog, FileNameBox, name.c_str());
    if (code == user::ListDoubleClicked)
      Accept(dialog);
    break;
  }
  case DirectoryList:
    if (code == user::ListDoubleClicked) {
      // The index leads to the stored full path; the line itself holds only an indented name.
      int index = user::ListSelection(GetDlgItem(dialog, DirectoryList));
      if (index >= 0 && index < (int)State.directoryPaths.size() &&
          ChangeTo(State.directoryPaths[index])) {
        Refresh(dialog);
        ShowPattern(dialog, State.pattern);
      }
    }
    break;
  case TypeBox:
    if (code == user::ListSelectionChanged) {
      int index = user::ListSelection(GetDlgItem(dialog, TypeBox));
      if (index >= 0 && index < (int)State.filters.size())
        ShowPattern(dialog, State.filters[index].pattern);
    }
    break;
  case DriveBox:
    if (code == user::ListSelectionChanged) {
      int index = user::ListSelection(GetDlgItem(dialog, DriveBox));
      // The chosen drive brings its own current directory, which Refresh then lists.
      if (index >= 0 && index < (int)State.driveNumbers.size() &&
          _chdrive(State.driveNumbers[index]) == 0) {
        Refresh(dialog);
        ShowPattern(dialog, State.pattern);
      }
    }
    break;
  }
}

BOOL CALLBACK OpenDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG: {
    std::vector<std::string> labels;
    for (const Filter &f : State.filters)
      labels.push_back(f.label);
    // The caller counts filters from 1. An index of 2 selects entry 1 here; 0 or one past the end
    // selects the first.
    int index = (int)State.ofn->nFilterIndex;
    index = index >= 1 && index <= (int)labels.size() ? index - 1 : 0;
    user::ListSetItems(GetDlgItem(dialog, TypeBox), labels, labels.empty() ? -1 : index);
    State.pattern = labels.empty() ? "*.*" : State.filters[index].pattern;
    // State.pattern must be set by now, since the file list is filled from it.
    Refresh(dialog);
    std::string initial = State.ofn->lpstrFile && *State.ofn->lpstrFile
                              ? std::string(State.ofn->lpstrFile)
                              : State.pattern;
    SetDlgItemText(dialog, FileNameBox, initial.c_str());
    // The dialog manager focuses the name box, its first tab stop, with its
    // text selected: what the user types replaces the pattern.
    return TRUE;
  }
  case WM_COMMAND:
    // The control's id is in wParam and the notification code in the high word of lParam. The
    // signed cast keeps an id of -1 negative.
    Command(dialog, (int)(int16_t)wParam, HIWORD(lParam));
    return TRUE;
  }
  return FALSE;
}

// Positions and sizes are in dialog units. The order of the add calls is also the tab order, so
// moving one changes how the keyboard walks the dialog.
user::DialogTemplate OpenTemplate(const char *title) {
  user::DialogTemplate t;
  t.caption = title && *title ? title : "Open";
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  t.fontFace = "Helvetica";
  t.pointSize = 8;
  t.width = 280;
  t.height = 134;
  auto add = [&](const char *cls, const char *text, int id, DWORD style, int x, int y, int w,
                 int h) {
    t.items.push_back({cls, text, id, WS_CHILD | WS_VISIBLE | style, x, y, w, h});
  };
  add("STATIC", "File &Name:", -1, SS_LEFT, 6, 6, 76, 9);
  add("EDIT", "", FileNameBox, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 6, 16, 90, 12);
  add("LISTBOX", "", FileList, WS_BORDER | WS_TABSTOP | WS_VSCROLL, 6, 32, 90, 68);
  add("STATIC", "&Directories:", -1, SS_LEFT, 110, 6, 92, 9);
  add("STATIC", "", PathLabel, SS_LEFT, 110, 18, 92, 9);
  add("LISTBOX", "", DirectoryList, WS_BORDER | WS_TABSTOP | WS_VSCROLL, 110, 32, 92, 68);
  add("STATIC", "List Files of &Type:", -1, SS_LEFT, 6, 104, 90, 9);
  add("COMBOBOX", "", TypeBox, WS_TABSTOP, 6, 114, 90, 13);
  add("STATIC", "Dri&ves:", -1, SS_LEFT, 110, 104, 92, 9);
  add("COMBOBOX", "", DriveBox, WS_TABSTOP, 110, 114, 92, 13);
  add("BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 214, 6, 50, 14);
  add("BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 214, 24, 50, 14);
  return t;
}

} // namespace

BOOL GetOpenFileName(OPENFILENAME *ofn) {
  if (!ofn || ofn->lStructSize < sizeof(OPENFILENAME) || !ofn->lpstrFile || ofn->nMaxFile == 0)
    return FALSE;
  // Every drive's current directory, to be put back unless a file is chosen.
  int drive = _getdrive();
  // One entry more than there are drives, so that a drive's number is its index; entry 0 stays
  // unused.
  std::vector<std::string> remembered(27);
  for (int d = 1; d <= 26; ++d) {
    char buffer[_MAX_PATH];
    // A drive that gives no directory keeps an empty entry and is passed over when the directories
    // are restored.
    if (_getdcwd(d, buffer, sizeof buffer))
      remembered[d] = buffer;
  }
  State = OpenState{};
  State.ofn = ofn;
  State.filters = ParseFilter(ofn->lpstrFilter);
  int result = user::RunModalDialog(OpenTemplate(ofn->lpstrTitle), ofn->hwndOwner, OpenDlgProc, 0);
  bool accepted = result == IDOK;
  // OFN_NOCHANGEDIR restores the directories even after OK, undoing the change Accept made.
  if (!accepted || (ofn->Flags & OFN_NOCHANGEDIR)) {
    for (int d = 1; d <= 26; ++d)
      if (!remembered[d].empty() && _chdrive(d) == 0)
        _chdir(remembered[d].c_str());
    // Restoring makes each drive current in turn, so the original drive has to come last.
    _chdrive(drive);
  }
  State.ofn = nullptr;
  return accepted ? TRUE : FALSE;
}
