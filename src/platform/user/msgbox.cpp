// MessageBox: an owned modal dialog with an icon, the text and its buttons
// (OK, OK and Cancel, Yes and No), on the shared queue like every dialog.
// Each one shown is reported as an event for quilvo-script and the tests.
#include "host/host.h"
#include "user/dialog.h"

#include <algorithm>
#include <cmath>

namespace user {

namespace {

constexpr int IconId = 20;
constexpr int IconSize = 32;
constexpr int Margin = 16;
constexpr int ButtonWidth = 72;
constexpr int ButtonHeight = 24;
constexpr int ButtonGap = 12;
constexpr int MaxTextWidth = 480;

UINT IconKind = 0;

// The stop sign: a red disc with a white bar; the question: a white disc
// with a blue mark; the exclamation: yellow with black.
void DrawMessageIcon(HDC dc, UINT kind) {
  COLORREF disc = RGB(255, 0, 0), ink = RGB(255, 255, 255);
  const char *mark = "";
  if (kind == MB_ICONQUESTION) {
    disc = RGB(255, 255, 255);
    ink = RGB(0, 0, 255);
    mark = "?";
  } else if (kind == MB_ICONEXCLAMATION) {
    disc = RGB(255, 255, 0);
    ink = RGB(0, 0, 0);
    mark = "!";
  } else if (kind == MB_ICONASTERISK) {
    disc = RGB(255, 255, 255);
    ink = RGB(0, 0, 255);
    mark = "i";
  }
  for (int y = 0; y < IconSize; ++y)
    for (int x = 0; x < IconSize; ++x) {
      double dx = x - 15.5, dy = y - 15.5, d = std::sqrt(dx * dx + dy * dy);
      if (d <= 15.5)
        SetPixel(dc, x, y, d > 14.5 ? RGB(0, 0, 0) : disc);
    }
  if (kind == MB_ICONHAND) {
    RECT bar{6, 13, 26, 19};
    gdi::FillRectColor(dc, bar, ink);
    return;
  }
  RECT r{0, 0, IconSize, IconSize};
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ink);
  SelectObject(dc, gdi::SystemFont());
  DrawText(dc, mark, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

LRESULT CALLBACK IconWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT r{0, 0, IconSize, IconSize};
    gdi::FillRectColor(dc, r, GetSysColor(COLOR_BTNFACE));
    DrawMessageIcon(dc, IconKind);
    EndPaint(window, &ps);
    return 0;
  }
  if (message == WM_ERASEBKGND)
    return 1;
  return DefWindowProc(window, message, wParam, lParam);
}

bool IconClassRegistered = false;

BOOL CALLBACK MessageBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG)
    return TRUE;
  if (message != WM_COMMAND)
    return FALSE;
  switch (wParam) {
  case IDOK:
  case IDCANCEL:
  case IDYES:
  case IDNO:
    // Escape means Cancel only where there is a Cancel (or a lone OK).
    if (wParam == IDCANCEL && !GetDlgItem(dialog, IDCANCEL)) {
      if (!GetDlgItem(dialog, IDOK) || GetDlgItem(dialog, IDYES))
        return TRUE;
      EndDialog(dialog, IDOK);
      return TRUE;
    }
    EndDialog(dialog, wParam);
    return TRUE;
  }
  return TRUE;
}

struct ButtonSpec {
  const char *text;
  int id;
};

std::vector<ButtonSpec> ButtonsFor(UINT type) {
  switch (type & 0x0F) {
  case MB_OKCANCEL:
    return {{"OK", IDOK}, {"Cancel", IDCANCEL}};
  case MB_YESNO:
    return {{"&Yes", IDYES}, {"&No", IDNO}};
  default:
    return {{"OK", IDOK}};
  }
}

} // namespace

void ResetMessageBoxes() {
  IconClassRegistered = false;
}

} // namespace user

using namespace user;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  std::string body = text ? text : "";
  std::string title = caption ? caption : "Error";
  platform::ReportEvent("messagebox \"" + title + "\": " + body);
  if (!IconClassRegistered) {
    RegisterBuiltinClass("QuilvoMessageIcon", IconWndProc, 0);
    IconClassRegistered = true;
  }
  IconKind = type & 0xF0;
  HFONT font = gdi::SystemFont();
  // The text's lines as they are, each broken between words where it would
  // make the box wider than MaxTextWidth.
  RECT calc{0, 0, MaxTextWidth, 0};
  HDC dc = GetDC(0);
  SelectObject(dc, font);
  DrawText(dc, body.c_str(), -1, &calc, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  ReleaseDC(0, dc);
  int textWidth = std::max((int)calc.right, 40);
  int textHeight = std::max((int)calc.bottom, gdi::FontHeight(font));
  std::vector<ButtonSpec> buttons = ButtonsFor(type);
  bool hasIcon = IconKind != 0;
  int textLeft = Margin + (hasIcon ? IconSize + Margin : 0);
  int buttonsWidth = (int)buttons.size() * ButtonWidth + ((int)buttons.size() - 1) * ButtonGap;
  int width = std::max(textLeft + textWidth + Margin, buttonsWidth + 2 * Margin);
  int contentHeight = std::max(hasIcon ? IconSize : 0, textHeight);
  int height = Margin + contentHeight + Margin + ButtonHeight + Margin;

  DialogTemplate t;
  t.pixels = true;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  t.caption = title;
  t.width = width;
  t.height = height;
  if (hasIcon)
    t.items.push_back({"QuilvoMessageIcon", "", IconId, WS_CHILD | WS_VISIBLE, Margin, Margin,
                       IconSize, IconSize});
  int textTop = Margin + (contentHeight - textHeight) / 2;
  t.items.push_back({"STATIC", body, -1, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, textLeft,
                     textTop, textWidth + 4, textHeight});
  int x = (width - buttonsWidth) / 2;
  int y = Margin + contentHeight + Margin;
  for (size_t i = 0; i < buttons.size(); ++i) {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : 0);
    t.items.push_back(
        {"BUTTON", buttons[i].text, buttons[i].id, style, x, y, ButtonWidth, ButtonHeight});
    x += ButtonWidth + ButtonGap;
  }
  int result = RunModalDialog(t, GetWindow(owner) ? owner : 0, MessageBoxProc, 0);
  return result < 0 ? 0 : result;
}
