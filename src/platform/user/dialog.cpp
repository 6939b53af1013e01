// Modal dialogs from templates: geometry in dialog units of the dialog's
// font, WM_INITDIALOG and its focus rule, the keyboard interface (Tab and
// Shift+Tab over tab stops, arrows inside a group, Return for the default
// button, Escape as IDCANCEL, mnemonics), and EndDialog. A modal dialog
// disables its owner and pumps the shared queue, so timers go on.
#include "user/dialog.h"

#include "kernel/kernel.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

namespace user {

namespace {

// Builds dialogs from templates and runs them modally. ParseDialogTemplate turns script lines into
// a DialogTemplate, from which RunModalDialog creates the hidden window and its controls, lets the
// procedure see WM_INITDIALOG, and pumps messages until EndDialog sets done in the record attached
// to the window. DialogFilter, handed to that loop, turns keys into focus moves, presses and
// WM_COMMAND. DialogWndProc offers messages to the dialog procedure before its own defaults.
// WM_NCDESTROY frees the record, so the result has to be read before the window is destroyed.
struct DialogRecord {
  DLGPROC proc = nullptr;
  bool done = false;
  int result = 0;
  HFONT font = 0;
  bool ownsFont = false;
};

// Null for a dead handle, for a window that is no dialog, and for a dialog still inside
// CreateWindow, before its record is attached.
DialogRecord *RecordOf(HWND dialog) {
  Window *w = GetWindow(dialog);
  return w ? static_cast<DialogRecord *>(w->dialog) : nullptr;
}

struct StyleName {
  const char *name;
  DWORD value;
};
const StyleName StyleNames[] = {
    {"WS_TABSTOP", WS_TABSTOP},
    {"WS_GROUP", WS_GROUP},
    {"WS_VISIBLE", WS_VISIBLE},
    {"WS_CHILD", WS_CHILD},
    {"WS_BORDER", WS_BORDER},
    {"WS_DISABLED", WS_DISABLED},
    {"WS_VSCROLL", WS_VSCROLL},
    {"WS_HSCROLL", WS_HSCROLL},
    {"WS_POPUP", WS_POPUP},
    {"WS_CAPTION", WS_CAPTION},
    {"WS_SYSMENU", WS_SYSMENU},
    {"DS_MODALFRAME", DS_MODALFRAME},
    {"DS_SETFONT", DS_SETFONT},
    {"BS_PUSHBUTTON", BS_PUSHBUTTON},
    {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
    {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
    {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
    {"BS_GROUPBOX", BS_GROUPBOX},
    {"ES_LEFT", ES_LEFT},
    {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
    {"ES_MULTILINE", ES_MULTILINE},
    {"ES_LOWERCASE", ES_LOWERCASE},
    {"SS_LEFT", SS_LEFT},
    {"SS_CENTER", SS_CENTER},
    {"SS_RIGHT", SS_RIGHT},
    {"SS_ICON", SS_ICON},
};

// "WS_TABSTOP | 0x10 | NOT WS_GROUP" onto a default style.
DWORD ParseStyle(const std::string &text, DWORD style) {
  // Bars become blanks, so words split with or without spaces around them. NOT applies to the next
  // word only: "WS_TABSTOP | NOT WS_VISIBLE" on WS_CHILD | WS_VISIBLE leaves WS_CHILD |
  // WS_TABSTOP.
  std::string s = text;
  std::replace(s.begin(), s.end(), '|', ' ');
  std::istringstream in(s);
  std::string word;
  bool negate = false;
  while (in >> word) {
    if (word == "NOT") {
      negate = true;
      continue;
    }
    DWORD value = 0;
    // Base 0 reads 0x10 as 16 and 10 as ten. An unknown name keeps the value 0, which changes
    // nothing with or without NOT.
    if (isdigit((unsigned char)word[0]))
      value = (DWORD)strtoul(word.c_str(), nullptr, 0);
    for (const StyleName &n : StyleNames)
      if (word == n.name)
        value = n.value;
    style = negate ? (style & ~value) : (style | value);
    negate = false;
  }
  return style;
}

struct ControlKind {
  const char *keyword;
  const char *className;
  DWORD style;
  bool hasText;
};
// Each keyword's class and the styles it brings, as resource scripts had them.
const ControlKind ControlKinds[] = {
    {"DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
    {"PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, true},
    {"AUTOCHECKBOX", "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, true},
    {"CHECKBOX", "BUTTON", BS_CHECKBOX | WS_TABSTOP, true},
    {"AUTORADIOBUTTON", "BUTTON", BS_AUTORADIOBUTTON, true},
    {"RADIOBUTTON", "BUTTON", BS_RADIOBUTTON, true},
    {"GROUPBOX", "BUTTON", BS_GROUPBOX, true},
    {"LTEXT", "STATIC", SS_LEFT | WS_GROUP, true},
    {"CTEXT", "STATIC", SS_CENTER | WS_GROUP, true},
    {"RTEXT", "STATIC", SS_RIGHT | WS_GROUP, true},
    {"ICON", "STATIC", SS_ICON, true},
    {"EDITTEXT", "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
    {"LISTBOX", "LISTBOX", WS_BORDER | WS_TABSTOP, false},
    {"COMBOBOX", "COMBOBOX", WS_TABSTOP, false},
};

// False means an unknown keyword or too few fields. The item may be partly filled by then, so the
// caller must drop it.
bool ParseControl(const kernel::ResourceStatement &s, DialogItem *item) {
  if (s.keyword == "CONTROL") {
    // CONTROL "text", id, "class", style, x, y, w, h
    if (s.fields.size() < 8)
      return false;
    item->text = s.Field(0);
    item->id = s.Number(1);
    item->className = s.Field(2);
    item->style = ParseStyle(s.Field(3), WS_CHILD | WS_VISIBLE);
    item->x = s.Number(4);
    item->y = s.Number(5);
    item->width = s.Number(6);
    item->height = s.Number(7);
    return true;
  }
  for (const ControlKind &k : ControlKinds) {
    if (s.keyword != k.keyword)
      continue;
    // Steps over the text where the keyword has one: LTEXT has its id in field 1 and its place
    // from field 2, EDITTEXT its id in field 0. Five numbers are required and a style after them
    // is optional.
    size_t at = 0;
    if (k.hasText) {
      if (s.fields.empty())
        return false;
      item->text = s.Field(at++);
    }
    if (s.fields.size() < at + 5)
      return false;
    item->className = k.className;
    item->id = s.Number(at);
    item->x = s.Number(at + 1);
    item->y = s.Number(at + 2);
    item->width = s.Number(at + 3);
    item->height = s.Number(at + 4);
    item->style = WS_CHILD | WS_VISIBLE | k.style;
    // Applied on top of the keyword's own styles, so NOT WS_TABSTOP can take away what PUSHBUTTON
    // brought.
    if (s.fields.size() > at + 5)
      item->style = ParseStyle(s.Field(at + 5), item->style);
    return true;
  }
  return false;
}

// How the dialog manager gives a control the focus: an edit control that
// answers DLGC_HASSETSEL gets its whole text selected, so typing replaces it.
void FocusControl(HWND control) {
  SetFocus(control);
  // The focus change can run window code, so the control must still exist and hold the focus
  // before it is asked.
  if (GetWindow(control) && GetFocus() == control &&
      (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
    SendMessage(control, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF)); // from the start to the end
}

// A copy, so callers can send messages while they walk it even if a handler creates or destroys
// controls. A handle in it may have died since, which is why it goes through GetWindow again.
std::vector<HWND> Controls(HWND dialog) {
  Window *d = GetWindow(dialog);
  return d ? d->children : std::vector<HWND>{};
}

bool Focusable(Window *w) {
  return w && w->visible && w->enabled && (w->style & WS_TABSTOP);
}

HWND NextTabStop(HWND dialog, HWND from, bool backwards) {
  std::vector<HWND> c = Controls(dialog);
  int n = (int)c.size();
  if (n == 0)
    return 0;
  // If from is not among the controls, start is set so that the first step lands on the first
  // control, or on the last one going backwards.
  int start = (int)(std::find(c.begin(), c.end(), from) - c.begin());
  if (start >= n)
    start = backwards ? 0 : n - 1;
  for (int k = 1; k <= n; ++k) {
    // The added n keeps the index from going negative: with 5 controls, start 0 and one step back,
    // -1 % 5 is -1 and (-1 + 5) % 5 is 4. As k reaches n, from itself is tried last.
    int i = ((start + (backwards ? -k : k)) % n + n) % n;
    if (Focusable(GetWindow(c[i])))
      return c[i];
  }
  return 0;
}

// The controls of from's group: from the WS_GROUP control before it to the
// next WS_GROUP control.
std::vector<HWND> GroupOf(HWND dialog, HWND from) {
  std::vector<HWND> c = Controls(dialog);
  auto self = std::find(c.begin(), c.end(), from);
  if (self == c.end())
    return {};
  // A control that carries WS_GROUP is the start of its own group; if none before it does, the
  // group starts at the first child.
  auto first = self;
  while (first != c.begin()) {
    Window *w = GetWindow(*first);
    if (w && (w->style & WS_GROUP))
      break;
    --first;
  }
  std::vector<HWND> group;
  for (auto it = first; it != c.end(); ++it) {
    Window *w = GetWindow(*it);
    if (it != first && w && (w->style & WS_GROUP))
      break;
    group.push_back(*it);
  }
  return group;
}

// 0xFF cannot come out of the four-bit mask, so it means no button and matches no button kind.
DWORD ButtonKind(Window *w) {
  return w && w->windowClass->name == "BUTTON" ? (w->style & 0x0F) : 0xFF;
}

bool IsPushButton(Window *w) {
  DWORD k = ButtonKind(w);
  return k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON;
}

HWND DefaultButton(HWND dialog) {
  for (HWND c : Controls(dialog))
    if (ButtonKind(GetWindow(c)) == BS_DEFPUSHBUTTON)
      return c;
  return 0;
}

// The check state changes before WM_COMMAND goes out, so the dialog procedure reads the new state
// in its handler. A disabled button does nothing.
void PressButton(HWND dialog, HWND button) {
  Window *b = GetWindow(button);
  if (!b || !b->enabled)
    return;
  DWORD k = ButtonKind(b);
  if (k == BS_AUTOCHECKBOX)
    SendMessage(button, BM_SETCHECK, SendMessage(button, BM_GETCHECK, 0, 0) ? 0 : 1, 0);
  else if (k == BS_AUTORADIOBUTTON) {
    // g == button is 1 for the pressed button and 0 for the others, so one pass both sets and
    // clears.
    for (HWND g : GroupOf(dialog, button))
      if (ButtonKind(GetWindow(g)) == BS_AUTORADIOBUTTON)
        SendMessage(g, BM_SETCHECK, g == button, 0);
  }
  SendMessage(dialog, WM_COMMAND, (WPARAM)b->id, MAKELPARAM(button, BN_CLICKED));
}

void ArrowInGroup(HWND dialog, HWND focus, bool backwards) {
  std::vector<HWND> group = GroupOf(dialog, focus);
  int n = (int)group.size();
  int at = (int)(std::find(group.begin(), group.end(), focus) - group.begin());
  // The group is a ring, so from the last of four controls the next is the first. k stops short of
  // n and never returns to the focus itself; with one control or none the loop does not run.
  for (int k = 1; k < n; ++k) {
    HWND next = group[((at + (backwards ? -k : k)) % n + n) % n];
    Window *w = GetWindow(next);
    if (!w || !w->visible || !w->enabled || ButtonKind(w) == BS_GROUPBOX ||
        w->windowClass->name == "STATIC")
      continue;
    FocusControl(next);
    // The choice follows the arrows: reaching a radio button also presses it, while other controls
    // only get the focus.
    if (ButtonKind(w) == BS_AUTORADIOBUTTON || ButtonKind(w) == BS_RADIOBUTTON)
      PressButton(dialog, next);
    return;
  }
}

bool Mnemonic(HWND dialog, char letter) {
  letter = (char)tolower((unsigned char)letter);
  std::vector<HWND> c = Controls(dialog);
  for (size_t i = 0; i < c.size(); ++i) {
    Window *w = GetWindow(c[i]);
    if (!w || !w->visible || !w->enabled || gdi::MnemonicOf(w->text) != letter)
      continue;
    if (w->windowClass->name == "STATIC" || ButtonKind(w) == BS_GROUPBOX) {
      // A label's mnemonic moves to the control after it.
      for (size_t j = i + 1; j < c.size(); ++j)
        if (Focusable(GetWindow(c[j]))) {
          FocusControl(c[j]);
          return true;
        }
      // The first match decides, so the search does not go on to a later control with the same
      // letter.
      return false;
    }
    FocusControl(c[i]);
    PressButton(dialog, c[i]);
    return true;
  }
  return false;
}

// Climbs to the nearest window that has a record, so it also works for windows nested inside a
// control; a dialog gives itself.
HWND DialogOf(HWND window) {
  Window *w = GetWindow(window);
  while (w && !w->dialog)
    w = w->parent ? GetWindow(w->parent) : nullptr;
  return w ? w->handle : 0;
}

// The keyboard interface of the dialog that owns the message's window.
bool DialogFilter(MSG &msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR && msg.message != WM_SYSCHAR)
    return false;
  HWND dialog = DialogOf(msg.hwnd);
  if (!dialog)
    return false;
  Window *focus = GetWindow(msg.hwnd);
  // The control says which keys it wants for itself. The dialog window is not asked and counts as
  // wanting none.
  LRESULT wants = focus && focus->handle != dialog ? SendMessage(msg.hwnd, WM_GETDLGCODE, 0, 0) : 0;
  if (wants & DLGC_WANTALLKEYS)
    return false;
  if (msg.message == WM_SYSCHAR)
    return Mnemonic(dialog, (char)msg.wParam);
  if (msg.message == WM_CHAR) {
    // A letter typed where no control takes characters is a mnemonic.
    if (wants & DLGC_WANTCHARS)
      return false;
    // The character is used up whether or not a control has that mnemonic.
    if (isalnum((int)msg.wParam)) {
      Mnemonic(dialog, (char)msg.wParam);
      return true;
    }
    // Return, Escape (27) and Tab act on their key down, so the characters that follow are
    // swallowed here.
    return msg.wParam == '\r' || msg.wParam == 27 || msg.wParam == '\t';
  }
  switch (msg.wParam) {
  case VK_TAB:
    if (wants & DLGC_WANTTAB)
      return false;
    if (HWND next = NextTabStop(dialog, GetFocus(), (Modifiers() & display::ModShift) != 0))
      FocusControl(next);
    return true;
  case VK_LEFT:
  case VK_UP:
  case VK_RIGHT:
  case VK_DOWN:
    // Radio buttons ask for the arrows too, but the move inside their group is made here, so they
    // are the exception.
    if (wants & DLGC_WANTARROWS &&
        !(ButtonKind(focus) == BS_AUTORADIOBUTTON || ButtonKind(focus) == BS_RADIOBUTTON))
      return false;
    if (focus && focus->handle != dialog)
      ArrowInGroup(dialog, focus->handle, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
    return true;
  case VK_RETURN: {
    // Return goes to the push button with the focus, else to the default button. Without either,
    // the dialog gets IDOK with no control handle.
    HWND target = IsPushButton(focus) ? focus->handle : DefaultButton(dialog);
    WORD id = target ? (WORD)GetWindow(target)->id : (WORD)IDOK;
    SendMessage(dialog, WM_COMMAND, id, MAKELPARAM(target, BN_CLICKED));
    return true;
  }
  case VK_ESCAPE:
    SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(GetDlgItem(dialog, IDCANCEL), 0));
    return true;
  }
  return false;
}

LRESULT CALLBACK DialogWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogRecord *r = RecordOf(window);
  // A non-zero answer from the procedure ends the handling. Messages sent during CreateWindow find
  // no record and go to the defaults. WM_NCDESTROY is kept from the procedure, as it only serves
  // to free the record.
  if (r && r->proc && message != WM_NCDESTROY && r->proc(window, message, wParam, lParam))
    return message == WM_INITDIALOG ? TRUE : 0;
  switch (message) {
  case WM_ERASEBKGND: {
    Window *w = GetWindow(window);
    Rect c = ClientRect(w);
    RECT rect{0, 0, (int16_t)c.right, (int16_t)c.bottom};
    gdi::FillRectColor(wParam, rect, GetSysColor(COLOR_BTNFACE));
    gdi::DC *record = gdi::GetDC(wParam);
    RepaintChildrenUnder(w, record && record->hasPaintClip ? record->paintClip : c);
    return 1;
  }
  case WM_CLOSE:
    // Closing becomes a cancel command, so the procedure decides and EndDialog ends the loop.
    // DefWindowProc would destroy the window while the loop still runs.
    PostMessage(window, WM_COMMAND, IDCANCEL, 0);
    return 0;
  case WM_NCDESTROY:
    if (r) {
      // Only a font made for this dialog is deleted; the system font is shared.
      if (r->ownsFont)
        DeleteObject(r->font);
      delete r;
      if (Window *w = GetWindow(window))
        w->dialog = nullptr;
    }
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// Cleared by ResetDialogs, after which the next dialog registers the class again.
bool DialogClassRegistered = false;

void RegisterDialogClass() {
  if (DialogClassRegistered)
    return;
  WNDCLASS wc{};
  wc.lpfnWndProc = DialogWndProc;
  wc.lpszClassName = "#32770";
  RegisterClass(&wc);
  DialogClassRegistered = true;
}

} // namespace

void ResetDialogs() {
  DialogClassRegistered = false;
}

// The first header line is the geometry, and the statements after it are optional and in any
// order. Only a missing or short geometry fails; a control line that does not parse is skipped.
bool ParseDialogTemplate(const std::vector<std::string> &header,
                         const std::vector<std::string> &lines, DialogTemplate *out) {
  if (header.empty())
    return false;
  kernel::ResourceStatement geometry = kernel::ReadResourceStatement(header[0]);
  if (geometry.fields.size() < 4)
    return false;
  out->x = geometry.Number(0);
  out->y = geometry.Number(1);
  out->width = geometry.Number(2);
  out->height = geometry.Number(3);
  for (size_t i = 1; i < header.size(); ++i) {
    kernel::ResourceStatement s = kernel::ReadResourceStatement(header[i]);
    if (s.keyword == "STYLE")
      out->style = ParseStyle(s.Field(0), 0);
    else if (s.keyword == "CAPTION")
      out->caption = s.Field(0);
    else if (s.keyword == "FONT" && s.fields.size() >= 2) {
      out->pointSize = s.Number(0);
      out->fontFace = s.Field(1);
    }
  }
  for (const std::string &line : lines) {
    DialogItem item;
    if (ParseControl(kernel::ReadResourceStatement(line), &item))
      out->items.push_back(item);
  }
  return true;
}

namespace {

// The dialog base units of a font: the average character width (in 1/64
// pixel, so that a long text keeps the room its font gives it) and the
// character height. A dialog unit is a quarter of the one, an eighth of the
// other.
void DialogBaseUnits(HFONT font, int *baseX64, int *baseY) {
  *baseX64 = std::max(64, gdi::AverageCharWidth64(font));
  *baseY = std::max(1, gdi::FontHeight(font));
}

// Creates the dialog window and its controls, hidden; the procedure gets
// WM_INITDIALOG with initParam. Returns 0 on failure.
HWND CreateDialogWindow(const DialogTemplate &t, HWND owner, DLGPROC proc, LPARAM initParam) {
  RegisterDialogClass();
  HFONT font = gdi::SystemFont();
  bool ownsFont = false;
  // For 8 points the height is -(768 + 36) / 72 = -11, where 36 rounds to the nearest pixel. The
  // minus sign asks for the height of the characters without the leading above them.
  if (!t.fontFace.empty() && t.pointSize > 0) {
    // Points at the 96 pixels per inch of the period's VGA screens.
    font = CreateFont(-(t.pointSize * 96 + 36) / 72, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                      OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                      t.fontFace.c_str());
    // Stays false when CreateFont fails, so the system font taken instead is not deleted with the
    // dialog.
    ownsFont = font != 0;
    if (!font)
      font = gdi::SystemFont();
  }
  int bx64 = 4 * 64, by = 8;
  if (!t.pixels)
    DialogBaseUnits(font, &bx64, &by);
  // A quarter of a width in 1/64 pixel is a division by 256, and 128 rounds it. With an average
  // width of 6.5 pixels bx64 is 416, and 50 units give (20800 + 128) / 256 = 81. The product is
  // taken in 64 bits so that it cannot overflow.
  auto px = [&](int v) { return t.pixels ? v : (int)(((int64_t)v * bx64 + 128) / 256); };
  auto py = [&](int v) { return t.pixels ? v : v * by / 8; };
  // WS_VISIBLE is held back so that nothing shows before WM_INITDIALOG has filled the controls;
  // RunModalDialog shows the window later.
  DWORD style = (t.style & ~(WS_VISIBLE | WS_CHILD)) | WS_POPUP;
  HWND dialog = CreateWindow("#32770", t.caption.c_str(), style, px(t.x), py(t.y), px(t.width),
                             py(t.height), owner, 0, t.instance, nullptr);
  Window *w = GetWindow(dialog);
  if (!w) {
    // The record that would own the font does not exist yet, so it has to be released here.
    if (ownsFont)
      DeleteObject(font);
    return 0;
  }
  auto *record = new DialogRecord;
  record->proc = proc;
  record->font = font;
  record->ownsFont = ownsFont;
  // From here on messages reach the procedure, even those sent while the controls are created,
  // which is before WM_INITDIALOG.
  w->dialog = record;
  w->font = font;
  for (const DialogItem &item : t.items) {
    // For a child window the menu argument carries the control's id.
    HWND control = CreateWindow(item.className.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                px(item.x), py(item.y), px(item.width), py(item.height), dialog,
                                (HMENU)(WORD)item.id, t.instance, nullptr);
    if (control)
      SendMessage(control, WM_SETFONT, font, 0);
  }
  HWND first = NextTabStop(dialog, 0, false);
  // TRUE from the procedure asks for the focus on the first tab stop; FALSE means that it has
  // placed the focus itself. The control is looked up again because the procedure may have
  // destroyed it.
  if (proc(dialog, WM_INITDIALOG, first, initParam) && first && GetWindow(first))
    FocusControl(first);
  return dialog;
}

} // namespace

int RunModalDialog(const DialogTemplate &t, HWND owner, DLGPROC proc, LPARAM initParam) {
  HWND previousFocus = GetFocus();
  HWND dialog = CreateDialogWindow(t, owner, proc, initParam);
  if (!dialog)
    return -1;
  // Remembers the focus chosen during WM_INITDIALOG, since disabling the owner and showing the
  // dialog can move it.
  HWND focus = GetFocus();
  if (owner)
    EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOW);
  if (focus && GetWindow(focus) && DialogOf(focus) == dialog)
    SetFocus(focus);
  else if (DialogOf(GetFocus()) != dialog)
    SetFocus(dialog);
  DialogRecord *r = RecordOf(dialog);
  // A reference into the record, so the loop sees the change made by EndDialog. If WM_INITDIALOG
  // has already ended the dialog, it is true from the start.
  const bool &done = r->done;
  RunModalLoop(done, DialogFilter);
  int result = RecordOf(dialog) ? RecordOf(dialog)->result : -1;
  // Comes before the dialog is destroyed, because a disabled owner could not take the activation
  // back and another window might come to the front.
  if (owner)
    EnableWindow(owner, TRUE);
  DestroyWindow(dialog);
  // The handler may have closed the window that had the focus, in which case the owner gets it.
  if (GetWindow(previousFocus))
    SetFocus(previousFocus);
  else if (GetWindow(owner))
    SetFocus(owner);
  return result;
}

} // namespace user

using namespace user;

// A missing resource, a null procedure and a bad template all give -1, the same as a dialog that
// cannot be created.
int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
  const kernel::Resource *r = kernel::FindResource("DIALOG", templateName);
  DialogTemplate t;
  if (!r || !proc || !ParseDialogTemplate(r->header, r->lines, &t))
    return -1;
  t.instance = instance;
  return RunModalDialog(t, owner, proc, 0);
}

// Only marks the dialog as finished. The window lives until the modal loop sees the flag, so the
// procedure can still read its controls after this call.
BOOL EndDialog(HWND dialog, int result) {
  DialogRecord *r = RecordOf(dialog);
  if (!r)
    return FALSE;
  r->result = result;
  r->done = true;
  return TRUE;
}

// Procedure instances were thunks that set the data segment; here a
// procedure is its own instance.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) {
  return proc;
}
void FreeProcInstance(FARPROC) {}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND button = GetDlgItem(dialog, id);
  if (!button)
    return FALSE;
  // Any non-zero value counts as checked.
  SendMessage(button, BM_SETCHECK, check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  // last is included and ids without a control are skipped. A check outside the range clears all
  // the buttons in it.
  for (int id = first; id <= last; ++id)
    if (HWND button = GetDlgItem(dialog, id))
      SendMessage(button, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND button = GetDlgItem(dialog, id);
  // 0 stands for an unchecked button and for a missing one alike.
  return button ? (UINT)SendMessage(button, BM_GETCHECK, 0, 0) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text) {
  HWND item = GetDlgItem(dialog, id);
  if (!item)
    return FALSE;
  SetWindowText(item, text);
  return TRUE;
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) {
  return GetWindowText(GetDlgItem(dialog, id), buffer, size);
}
