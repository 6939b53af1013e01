// Menu bars from MENU resources: drawing, and menu mode (Alt, F10, the
// mnemonics, arrows, Return, Escape and the mouse). An open pop-up is a
// top-level window of its own, placed on the screen below its item of the
// bar as a combo box's list is, so it may reach past the window's edges. A
// chosen item posts WM_COMMAND with the item's id and lParam 0.
#include "kernel/kernel.h"
#include "user/user.h"

#include <algorithm>
#include <cctype>

namespace user {

// An item read from a line with no quoted text keeps an empty text and id 0. Choosing an item
// whose id is 0 ends menu mode without posting a command, since TrackMenu takes 0 to mean nothing
// was chosen.
struct MenuItem {
  std::string text;
  int id = 0;
  bool separator = false;
};

// The bar rectangle is not part of the resource: LayOutBar fills it each time the bar is drawn,
// and PopupAt tests the pointer against the places of the last drawing.
struct Popup {
  std::string text;
  bool help = false; // right-justified
  std::vector<MenuItem> items;
  Rect bar; // its place in the bar, surface coordinates
};

// Made with new by LoadMenuResource and deleted by FreeMenu.
struct Menu {
  std::vector<Popup> popups;
};

// Set from NonClientDC to ReleaseNonClientDC, 0 outside that span.
HWND NonClientWindow = 0;
const char MenuPopupClass[] = "MenuPopup";

namespace {

// The state of menu mode. There is one for the whole program, so one window at a time can track a
// menu. The defaults are the idle state: done is true and no window is set. While a menu is
// tracked, popup without open means a title is highlighted but nothing hangs below it.
struct Tracking {
  Window *window = nullptr;
  int popup = -1; // the highlighted pop-up of the bar
  bool open = false;
  int item = -1;
  bool done = true;
  int command = 0;
  bool mouseDown = false;
  HWND drop = 0; // the open pop-up's window
  Rect dropRect; // its place, in the coordinates of the bar's surface
};
Tracking Active;

// Pixels left free on each side of a title, so LayOutBar adds it twice: a text 30 wide gets a
// place 46 wide.
constexpr int BarItemPad = 8;
constexpr int DropItemHeightPad = 2;
constexpr int DropSidePad = 16;

// Each call needs a ReleaseNonClientDC after it, which frees the DC and clears NonClientWindow.
HDC NonClientDC(Window *w) {
  NonClientWindow = w->handle;
  HDC dc = gdi::CreateWindowDC(w->handle);
  SelectObject(dc, gdi::SystemFont());
  SetBkMode(dc, TRANSPARENT);
  return dc;
}

void ReleaseNonClientDC(HDC dc) {
  gdi::FreeWindowDC(dc);
  NonClientWindow = 0;
}

// The first pass sets all titles side by side from the left; the second moves the right-justified
// ones. The DC must already hold the font the bar is drawn with, as the widths are measured with
// it.
void LayOutBar(Window *w, HDC dc) {
  Menu *m = w->menu;
  int x = 0;
  int height = w->menuBarHeight;
  for (Popup &p : m->popups) {
    RECT calc{0, 0, 0, 0};
    DrawText(dc, p.text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    int width = calc.right - calc.left + 2 * BarItemPad;
    // One row less than the bar's height, which leaves the bottom row for the line DrawMenuBar
    // rules there.
    p.bar = {x, 0, x + width, height - 1};
    x += width;
  }
  // A help pop-up and everything after it stand at the right end.
  int right = w->surface.width;
  // Goes from the last title backwards and stops at the first with no help pop-up at or before it.
  // With widths 40, 50 and 30 on a surface 300 wide, and the second marked help, the third lands
  // at 270 to 300, the second at 220 to 270, and the first stays at 0 to 40.
  for (int i = (int)m->popups.size() - 1; i >= 0; --i) {
    Popup &p = m->popups[i];
    bool rightJustified = false;
    for (int j = 0; j <= i; ++j)
      rightJustified = rightJustified || m->popups[j].help;
    if (!rightJustified)
      break;
    int width = p.bar.Width();
    p.bar = {std::max(0, right - width), 0, right, height - 1};
    right = p.bar.left;
  }
}

void DrawBarItem(HDC dc, const Popup &p, bool highlighted) {
  RECT r{(int16_t)p.bar.left, (int16_t)p.bar.top, (int16_t)p.bar.right, (int16_t)p.bar.bottom};
  gdi::FillRectColor(dc, r, GetSysColor(highlighted ? COLOR_HIGHLIGHT : COLOR_MENU));
  SetTextColor(dc, GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  DrawText(dc, p.text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

int DropItemHeight() {
  return gdi::FontHeight(gdi::SystemFont()) + DropItemHeightPad;
}

// The pop-up's size: its widest item and every item's height, framed.
Rect DropRectFor(const Popup &p, HDC dc) {
  int width = 0;
  for (const MenuItem &item : p.items) {
    RECT calc{0, 0, 0, 0};
    DrawText(dc, item.text.c_str(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    width = std::max(width, (int)calc.right + 2 * DropSidePad);
  }
  // Starts with the frame's top and bottom rows. The heights added here must match those in
  // ItemRect, or the last item misses the frame.
  int height = 2;
  for (const MenuItem &item : p.items)
    height += item.separator ? 8 : DropItemHeight();
  return {0, 0, width, height};
}

// In the pop-up's own coordinates.
Rect ItemRect(const Rect &drop, const Popup &p, int index) {
  // Row 0 is the frame. With items 18 high, an item, a separator and an item take 1 to 19, 19 to
  // 27 and 27 to 45, in a pop-up 46 high.
  int y = 1;
  for (int i = 0; i < (int)p.items.size(); ++i) {
    int h = p.items[i].separator ? 8 : DropItemHeight();
    if (i == index)
      return {1, y, drop.Width() - 1, y + h};
    y += h;
  }
  return {};
}

// A pop-up's window bears its text as shown, without the '&' marks.
std::string ShownText(const std::string &text) {
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && ++i == text.size())
      break; // "&x" shows x, "&&" one '&', a lone '&' at the end nothing
    shown += text[i];
  }
  return shown;
}

// Draws the whole pop-up anew, both for WM_PAINT and directly from DrawDrop.
void DrawDropInto(HDC dc) {
  if (!Active.open || Active.popup < 0 || !Active.window)
    return;
  Popup &p = Active.window->menu->popups[Active.popup];
  SelectObject(dc, gdi::SystemFont());
  SetBkMode(dc, TRANSPARENT);
  // dropRect is in the coordinates of the bar's surface, but the DC is the pop-up's own, so only
  // its size is used.
  Rect d = {0, 0, Active.dropRect.Width(), Active.dropRect.Height()};
  RECT outer{(int16_t)d.left, (int16_t)d.top, (int16_t)d.right, (int16_t)d.bottom};
  gdi::FillRectColor(dc, outer, RGB(0, 0, 0));
  RECT inner{(int16_t)(d.left + 1), (int16_t)(d.top + 1), (int16_t)(d.right - 1),
             (int16_t)(d.bottom - 1)};
  gdi::FillRectColor(dc, inner, GetSysColor(COLOR_MENU));
  for (int i = 0; i < (int)p.items.size(); ++i) {
    Rect ir = ItemRect(d, p, i);
    RECT r{(int16_t)ir.left, (int16_t)ir.top, (int16_t)ir.right, (int16_t)ir.bottom};
    if (p.items[i].separator) {
      RECT line{r.left, (int16_t)(r.top + 3), r.right, (int16_t)(r.top + 4)};
      gdi::FillRectColor(dc, line, RGB(0, 0, 0));
      continue;
    }
    bool highlighted = i == Active.item;
    if (highlighted)
      gdi::FillRectColor(dc, r, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    RECT text{(int16_t)(r.left + DropSidePad), r.top, r.right, r.bottom};
    DrawText(dc, p.items[i].text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  }
}

// The window is looked up first because there may be none: the handle is 0 while no pop-up is
// open.
void DrawDrop() {
  if (!GetWindow(Active.drop))
    return;
  HDC dc = GetDC(Active.drop);
  DrawDropInto(dc);
  ReleaseDC(Active.drop, dc);
}

LRESULT CALLBACK MenuPopupWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_PAINT: {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    // ClosePopup clears Active.drop before it destroys the window, so a pop-up on its way out
    // paints nothing. BeginPaint and EndPaint run regardless, to validate the window.
    if (window == Active.drop)
      DrawDropInto(dc);
    EndPaint(window, &ps);
    return 0;
  }
  case WM_ERASEBKGND:
    return 1; // the paint covers it all
  }
  return DefWindowProc(window, message, wParam, lParam);
}

// TrackMenu calls this after each pumped message, which is why the key and mouse code can change
// Active.item without drawing.
void DrawTracking() {
  if (Active.done || !Active.window)
    return;
  DrawMenuBar(Active.window);
  DrawDrop();
}

// Leaves Active.popup alone, so the title stays highlighted on the bar after Escape. The state is
// cleared before DestroyWindow, so messages sent during the destruction find no open pop-up.
void ClosePopup() {
  if (Active.open && Active.window) {
    HWND drop = Active.drop;
    Active.drop = 0;
    Active.open = false;
    Active.item = -1;
    if (GetWindow(drop))
      DestroyWindow(drop);
  }
}

// Below the pop-up's item of the bar, or above the bar where the screen
// has no room below it; the host keeps it on the screen.
void PlaceDrop(Window *w, const Popup &p, const Rect &size) {
  Active.drop = CreateWindow(MenuPopupClass, ShownText(p.text).c_str(), WS_POPUP, 0, 0,
                             size.Width(), size.Height(), w->handle, 0, 0, nullptr);
  Window *d = GetWindow(Active.drop);
  if (!d)
    return;
  // The place asked for is the title's left edge and the bar's bottom, with 0 as the bar's top, as
  // OpenDrop does for a combo box. The host may move the pop-up, so the point it returns, not the
  // one asked for, is what the hit tests use.
  display::Point at = Backend()->PlacePopup(d->backendId, p.bar.left, w->menuBarHeight, 0);
  Active.dropRect = {at.x, at.y, at.x + size.Width(), at.y + size.Height()};
  ShowWindow(Active.drop, SW_SHOW);
}

void OpenPopup(int index) {
  Window *w = Active.window;
  if (!w || index < 0 || index >= (int)w->menu->popups.size())
    return;
  ClosePopup();
  Active.popup = index;
  HDC dc = NonClientDC(w);
  Rect size = DropRectFor(w->menu->popups[index], dc);
  ReleaseNonClientDC(dc);
  // Set before PlaceDrop shows the window, because DrawDropInto draws nothing while open is false.
  Active.open = true;
  Active.item = -1;
  PlaceDrop(w, w->menu->popups[index], size);
  const auto &items = w->menu->popups[index].items;
  // The highlight starts on the first item that is not a separator; with none, it stays at -1.
  for (int i = 0; i < (int)items.size(); ++i)
    if (!items[i].separator) {
      Active.item = i;
      break;
    }
}

// Only records the outcome; TrackMenu posts the command once its loop sees done. The bar is
// redrawn last, when no title counts as highlighted any more.
void EndTracking(int command) {
  ClosePopup();
  Active.command = command;
  Active.done = true;
  Active.popup = -1;
  if (Active.window)
    DrawMenuBar(Active.window);
}

void MoveItem(int step) {
  if (!Active.open)
    return;
  const auto &items = Active.window->menu->popups[Active.popup].items;
  int n = (int)items.size();
  // Wraps at both ends and skips separators: from item 0 of 4, a step of -1 gives (0 - 1 + 4) % 4
  // = 3. Counting the tries ends the search when all items are separators.
  for (int tries = 0, i = Active.item; tries < n; ++tries) {
    i = (i + step + n) % n;
    if (!items[i].separator) {
      Active.item = i;
      return;
    }
  }
}

void MovePopup(int step) {
  int n = (int)Active.window->menu->popups.size();
  if (n == 0)
    return;
  int next = (Active.popup + step + n) % n;
  // Read before ClosePopup clears it: moving along the bar opens the next pop-up only if one was
  // open.
  bool wasOpen = Active.open;
  ClosePopup();
  Active.popup = next;
  if (wasOpen)
    OpenPopup(next);
}

// Needs an open pop-up, which its callers make sure of. With no item highlighted, or a separator,
// menu mode goes on.
void ChooseItem() {
  const auto &items = Active.window->menu->popups[Active.popup].items;
  if (Active.item >= 0 && Active.item < (int)items.size() && !items[Active.item].separator)
    EndTracking(items[Active.item].id);
}

void TrackKey(int vk) {
  switch (vk) {
  case VK_LEFT:
    MovePopup(-1);
    break;
  case VK_RIGHT:
    MovePopup(1);
    break;
  case VK_DOWN:
    if (!Active.open)
      OpenPopup(Active.popup);
    else
      MoveItem(1);
    break;
  case VK_UP:
    if (!Active.open)
      OpenPopup(Active.popup);
    else
      MoveItem(-1);
    break;
  case VK_RETURN:
    if (!Active.open)
      OpenPopup(Active.popup);
    else
      ChooseItem();
    break;
  case VK_ESCAPE:
    // Escape goes back one step at a time: first the pop-up closes, then menu mode ends.
    if (Active.open)
      ClosePopup();
    else
      EndTracking(0);
    break;
  case VK_MENU:
  case VK_F10:
    EndTracking(0);
    break;
  default:
    // The virtual key codes of letters and digits equal their upper-case ASCII codes, so the key
    // can be compared as a character once lowered. The first item or title with that mnemonic
    // wins.
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
      char letter = (char)std::tolower(vk);
      Menu *m = Active.window->menu;
      if (Active.open) {
        const auto &items = m->popups[Active.popup].items;
        for (int i = 0; i < (int)items.size(); ++i)
          if (!items[i].separator && gdi::MnemonicOf(items[i].text) == letter) {
            Active.item = i;
            ChooseItem();
            return;
          }
      } else {
        for (int i = 0; i < (int)m->popups.size(); ++i)
          if (gdi::MnemonicOf(m->popups[i].text) == letter) {
            OpenPopup(i);
            return;
          }
      }
    }
  }
}

// Only x is compared with the title's place; y may be anywhere in the bar, its bottom line
// included. Right edges are exclusive, so neighbouring titles never both match.
int PopupAt(Window *w, int x, int y) {
  if (y < 0 || y >= w->menuBarHeight)
    return -1;
  for (int i = 0; i < (int)w->menu->popups.size(); ++i)
    if (x >= w->menu->popups[i].bar.left && x < w->menu->popups[i].bar.right)
      return i;
  return -1;
}

// A point in the coordinates of the bar's surface.
bool InDrop(int x, int y) {
  const Rect &d = Active.dropRect;
  return Active.open && x >= d.left && x < d.right && y >= d.top && y < d.bottom;
}

// Gives -1 for a separator and for the frame's top and bottom rows. Only y picks the item.
int ItemAt(int x, int y) {
  if (!InDrop(x, y))
    return -1;
  const Popup &p = Active.window->menu->popups[Active.popup];
  for (int i = 0; i < (int)p.items.size(); ++i) {
    Rect r = ItemRect(Active.dropRect, p, i);
    if (y - Active.dropRect.top >= r.top && y - Active.dropRect.top < r.bottom)
      return p.items[i].separator ? -1 : i;
  }
  return -1;
}

// The pointer over the pop-up's window, or over the bar's: a button pressed
// on the bar and held keeps sending there while the pointer moves over the
// pop-up, so both come in the coordinates of the bar's surface.
void TrackMouse(const display::InputEvent &e) {
  Window *w = Active.window;
  Window *drop = GetWindow(Active.drop);
  bool onDrop = drop && e.window == drop->backendId;
  // A press in another window ends menu mode, and other mouse events there are ignored.
  // MenuTakesInput reports them all as taken, so that press does not reach the window.
  if (!onDrop && e.window != w->backendId) {
    if (e.type == display::InputEvent::MouseDown)
      EndTracking(0);
    return;
  }
  // Shifts a point from the pop-up's window to the bar's surface: with dropRect.left at 46, x 10
  // becomes 56.
  int x = onDrop ? e.x + Active.dropRect.left : e.x;
  int y = onDrop ? e.y + Active.dropRect.top : e.y;
  // The pop-up wins where it covers the bar.
  int bar = InDrop(x, y) ? -1 : PopupAt(w, x, y);
  int item = ItemAt(x, y);
  switch (e.type) {
  case display::InputEvent::MouseMove:
    // Sliding along the bar switches pop-ups only while one is open or the button is held. Off the
    // items, the last highlight stays.
    if (bar >= 0 && bar != Active.popup && (Active.open || Active.mouseDown))
      OpenPopup(bar);
    else if (item >= 0)
      Active.item = item;
    break;
  case display::InputEvent::MouseDown:
    Active.mouseDown = true;
    if (bar >= 0) {
      if (bar == Active.popup && Active.open && !e.modifiers)
        EndTracking(0);
      else
        OpenPopup(bar);
    } else if (item >= 0) {
      // A press only highlights; the item is chosen on release.
      Active.item = item;
    } else if (!InDrop(x, y)) {
      EndTracking(0);
    }
    break;
  case display::InputEvent::MouseUp:
    Active.mouseDown = false;
    // A release elsewhere, such as on the title just clicked, leaves the pop-up open.
    if (item >= 0) {
      Active.item = item;
      ChooseItem();
    }
    break;
  default:
    break;
  }
}

// A pop-up's options after its text: HELP puts it at the right end.
bool HasOption(const kernel::ResourceStatement &s, const char *option) {
  // Field 0 is the title. A quoted field is text, so it never counts as an option.
  for (size_t i = 1; i < s.fields.size(); ++i)
    if (!s.fields[i].quoted && s.fields[i].text == option)
      return true;
  return false;
}

} // namespace

// Must run before the first pop-up opens, as PlaceDrop creates its window from this class.
void RegisterMenuClass() {
  RegisterBuiltinClass(MenuPopupClass, MenuPopupWndProc, 0);
}

// Returns null when there is no such resource; otherwise the caller owns the menu and gives it to
// FreeMenu. Items before the first titled POPUP are dropped.
Menu *LoadMenuResource(int id) {
  const kernel::Resource *r = kernel::FindResource("MENU", MAKEINTRESOURCE(id));
  if (!r)
    return nullptr;
  auto *m = new Menu;
  Popup *current = nullptr;
  for (const std::string &line : r->lines) {
    kernel::ResourceStatement s = kernel::ReadResourceStatement(line);
    bool titled = !s.fields.empty() && s.fields[0].quoted;
    if (s.keyword == "POPUP" && titled) {
      m->popups.push_back({});
      // Points into the vector, so the next push_back may invalidate it; it is set again right
      // after each one.
      current = &m->popups.back();
      current->text = s.Field(0);
      current->help = HasOption(s, "HELP");
    } else if (s.keyword == "MENUITEM" && current) {
      MenuItem item;
      if (titled) {
        item.text = s.Field(0);
        item.id = s.Number(1);
      } else {
        item.separator = s.Field(0) == "SEPARATOR";
      }
      current->items.push_back(item);
    }
  }
  return m;
}

// Freeing the menu being tracked first resets Active, which also ends TrackMenu's loop, with no
// command.
void FreeMenu(Menu *menu) {
  if (Active.window && Active.window->menu == menu)
    Active = Tracking{};
  delete menu;
}

int MenuBarHeight() {
  return gdi::FontHeight(gdi::SystemFont()) + 3;
}

void DrawMenuBar(Window *w) {
  if (!w || !w->menu || w->menuBarHeight == 0)
    return;
  HDC dc = NonClientDC(w);
  RECT bar{0, 0, (int16_t)w->surface.width, (int16_t)(w->menuBarHeight - 1)};
  gdi::FillRectColor(dc, bar, GetSysColor(COLOR_MENU));
  RECT line{0, (int16_t)(w->menuBarHeight - 1), (int16_t)w->surface.width,
            (int16_t)w->menuBarHeight};
  gdi::FillRectColor(dc, line, RGB(0, 0, 0));
  // Laid out on each drawing, so right-justified titles follow the surface's width. It must come
  // before DrawBarItem, which uses the places.
  LayOutBar(w, dc);
  for (int i = 0; i < (int)w->menu->popups.size(); ++i)
    DrawBarItem(dc, w->menu->popups[i], !Active.done && Active.window == w && Active.popup == i);
  ReleaseNonClientDC(dc);
}

// On a miss, *popupIndex is set to -1; without a window or menu it is left untouched.
bool MenuBarHit(Window *w, int x, int y, int *popupIndex) {
  if (!w || !w->menu)
    return false;
  *popupIndex = PopupAt(w, x, y);
  return *popupIndex >= 0;
}

// Runs its own message loop and returns only when menu mode is over. A call made while another
// menu is tracked does nothing. A negative popupIndex highlights the first title without opening
// it.
void TrackMenu(Window *w, int popupIndex, bool fromMouse) {
  if (!w || !w->menu || w->menu->popups.empty() || !Active.done)
    return;
  Active = Tracking{};
  Active.window = w;
  Active.done = false;
  Active.popup = popupIndex >= 0 ? popupIndex : 0;
  // The press that opened the menu never went through TrackMouse, so it is noted here to let a
  // drag along the bar work.
  Active.mouseDown = fromMouse;
  if (popupIndex >= 0)
    OpenPopup(popupIndex);
  // A message handled in the loop may destroy the window, so it is checked by handle and w is not
  // used again.
  HWND handle = w->handle;
  DrawTracking();
  while (!Active.done) {
    if (!PumpOnce())
      break;
    if (!GetWindow(handle)) {
      Active = Tracking{};
      return;
    }
    DrawTracking();
  }
  int command = Active.command;
  // Needed when PumpOnce ended the loop, for done is still false then and later calls would be
  // refused. The command is posted after this, outside menu mode.
  Active.done = true;
  Active.window = nullptr;
  if (command)
    PostMessage(handle, WM_COMMAND, (WPARAM)command, 0);
}

void EndMenuMode() {
  if (Active.done || !Active.window)
    return;
  // Read before EndTracking, which destroys the pop-up's window. Active.window itself is cleared
  // by TrackMenu when its loop ends.
  HWND window = Active.window->handle;
  EndTracking(0);
  // The menu loop wakes up to see that it ended.
  PostMessage(window, WM_NULL, 0, 0);
}

// Returns only after the menu has closed. True means a title matched, not that an item was chosen.
bool OpenPopupByMnemonic(Window *w, char letter) {
  if (!w || !w->menu)
    return false;
  char lower = (char)std::tolower((unsigned char)letter);
  for (int i = 0; i < (int)w->menu->popups.size(); ++i)
    if (gdi::MnemonicOf(w->menu->popups[i].text) == lower) {
      TrackMenu(w, i, false);
      return true;
    }
  return false;
}

// HandleInputEvent asks here first; true means the event goes no further. Key releases and text
// are swallowed so the focus window does not get them, while the wheel, resizes, exposure and the
// close box return false and are handled as usual.
bool MenuTakesInput(const display::InputEvent &e) {
  if (Active.done || !Active.window)
    return false;
  HWND window = Active.window->handle;
  switch (e.type) {
  case display::InputEvent::KeyDown:
    TrackKey(e.vk);
    break;
  case display::InputEvent::KeyUp:
  case display::InputEvent::Text:
    break;
  case display::InputEvent::MouseMove:
  case display::InputEvent::MouseDown:
  case display::InputEvent::MouseUp:
    TrackMouse(e);
    break;
  default:
    return false;
  }
  // The menu loop wakes up to redraw the menu, or to end.
  PostMessage(window, WM_NULL, 0, 0);
  return true;
}

} // namespace user
