// Window classes and windows: creation and destruction, geometry, text,
// visibility, focus, and where a window's drawing lands on its surface.
#include "kernel/handles.h"
#include "user/user.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>

namespace user {

namespace {

std::vector<std::unique_ptr<WindowClass>> Classes;
HWND FocusWindow = 0;
HWND ActiveWindow = 0;
// Top-level windows in the order they were last active, the latest last.
std::vector<HWND> ActivationOrder;

// The least size a sizable window may be given: a quarter of the period's
// VGA screen, where the menu bar and the list still make sense.
constexpr int MinimumTrackWidth = 320, MinimumTrackHeight = 240;

// The client size of a main window made with CW_USEDEFAULT: a setting of
// the run, which outlives the resets.
int DefaultClientWidth = 800, DefaultClientHeight = 600;

WindowClass *FindClass(const char *name) {
  for (auto &c : Classes)
    if (strcasecmp(c->name.c_str(), name) == 0)
      return c.get();
  return nullptr;
}

bool HasBorder(const Window *w) {
  return (w->style & WS_BORDER) && !IsTopLevel(w);
}

void SendSize(Window *w) {
  Rect c = ClientRect(w);
  SendMessage(w->handle, WM_SIZE, 0, MAKELPARAM(c.Width(), c.Height()));
}

// A new size repaints the non-client area whole at once, as the period's
// WM_NCPAINT did: a window that paints its client area from WM_SIZE leaves
// no WM_PAINT to wait for.
void ResizeTopLevelSurface(Window *w) {
  int width = std::max(0, w->rect.Width());
  int height = std::max(0, w->rect.Height());
  w->surface.Resize(width, height);
  if (w->backendId)
    Backend()->SurfaceResized(w->backendId);
  DrawMenuBar(w);
}

display::WindowRole RoleOf(const Window *w) {
  if (IsPopupList(w))
    return display::WindowRole::PopupList;
  return w->owner ? display::WindowRole::Dialog : display::WindowRole::Main;
}

void Forget(std::vector<HWND> &order, HWND window) {
  order.erase(std::remove(order.begin(), order.end(), window), order.end());
}

// Whether a window may become active in place of the one leaving.
bool CanTakeActivation(HWND candidate, HWND leaving) {
  Window *w = GetWindow(candidate);
  return w && candidate != leaving && IsTopLevel(w) && !IsPopupList(w) && w->visible &&
         w->enabled && w->owner != leaving;
}

void DestroyRecursively(HWND handle);

// Moving, sizing and showing erase the background at once, as the period's
// system did; the WM_PAINT that follows finds nothing left to erase, so a
// window that draws itself from WM_SIZE keeps what it drew.
void EraseNow(Window *w) {
  if (!w || !w->erase || !ReallyVisible(w))
    return;
  HDC dc = gdi::CreateWindowDC(w->handle);
  if (gdi::DC *record = gdi::GetDC(dc)) {
    record->paintClip = w->update;
    record->hasPaintClip = true;
  }
  HWND handle = w->handle;
  bool erased = SendMessage(handle, WM_ERASEBKGND, dc, 0) != 0;
  gdi::FreeWindowDC(dc);
  if (Window *again = GetWindow(handle); again && erased)
    again->erase = false;
}

std::vector<HWND> OwnedBy(HWND owner) {
  std::vector<HWND> owned;
  for (HWND h : kernel::HandlesOf(kernel::HandleKind::Window))
    if (Window *w = GetWindow(h); w && IsTopLevel(w) && w->owner == owner)
      owned.push_back(h);
  return owned;
}

void RemoveFromParent(Window *w) {
  if (Window *p = GetWindow(w->parent)) {
    auto &c = p->children;
    c.erase(std::remove(c.begin(), c.end(), w->handle), c.end());
  }
}

} // namespace

Window *GetWindow(HWND window) {
  Window *w = kernel::Lookup<Window>(window, kernel::HandleKind::Window);
  return w && !w->destroyed ? w : nullptr;
}

bool IsTopLevel(const Window *w) {
  return !(w->style & WS_CHILD) || w->parent == 0;
}

Window *TopLevelOf(Window *w) {
  while (w && !IsTopLevel(w))
    w = GetWindow(w->parent);
  return w;
}

Rect ClientRect(const Window *w) {
  Rect r{0, 0, w->rect.Width(), w->rect.Height()};
  if (IsTopLevel(w))
    r.bottom -= w->menuBarHeight;
  else if (HasBorder(w)) {
    r.right -= 2;
    r.bottom -= 2;
  }
  r.right = std::max(0, r.right);
  r.bottom = std::max(0, r.bottom);
  return r;
}

// The client area's place on the top-level surface.
Rect ClientRectOnSurface(const Window *w) {
  int x = 0, y = 0;
  const Window *c = w;
  while (c && !IsTopLevel(c)) {
    x += c->rect.left + (HasBorder(c) ? 1 : 0);
    y += c->rect.top + (HasBorder(c) ? 1 : 0);
    const Window *p = GetWindow(c->parent);
    if (p && IsTopLevel(p))
      y += p->menuBarHeight;
    c = p;
  }
  if (IsTopLevel(w))
    y += w->menuBarHeight;
  Rect client = ClientRect(w);
  return {x, y, x + client.Width(), y + client.Height()};
}

Rect OuterRectOnSurface(const Window *w) {
  Rect client = ClientRectOnSurface(w);
  if (IsTopLevel(w))
    return {0, 0, w->surface.width, w->surface.height};
  int border = HasBorder(w) ? 1 : 0;
  return {client.left - border, client.top - border, client.right + border, client.bottom + border};
}

void DrawFrame(Window *w) {
  if (!HasBorder(w) || !ReallyVisible(w))
    return;
  NonClientWindow = w->handle;
  HDC dc = gdi::CreateWindowDC(w->handle);
  Rect outer = OuterRectOnSurface(w);
  int width = outer.Width(), height = outer.Height();
  COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  RECT edges[] = {{0, 0, (int16_t)width, 1},
                  {0, (int16_t)(height - 1), (int16_t)width, (int16_t)height},
                  {0, 0, 1, (int16_t)height},
                  {(int16_t)(width - 1), 0, (int16_t)width, (int16_t)height}};
  for (const RECT &e : edges)
    gdi::FillRectColor(dc, e, frame);
  gdi::FreeWindowDC(dc);
  NonClientWindow = 0;
}

bool ReallyVisible(const Window *w) {
  for (; w; w = w->parent ? GetWindow(w->parent) : nullptr) {
    if (!w->visible)
      return false;
    if (IsTopLevel(w))
      return true;
  }
  return false;
}

HWND ChildAt(HWND topLevel, int x, int y) {
  HWND found = topLevel;
  Window *w = GetWindow(topLevel);
  while (w) {
    Window *hit = nullptr;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
      Window *c = GetWindow(*it);
      if (!c || !c->visible)
        continue;
      Rect client = ClientRectOnSurface(c);
      int border = HasBorder(c) ? 1 : 0;
      Rect outer{client.left - border, client.top - border, client.right + border,
                 client.bottom + border};
      if (x >= outer.left && x < outer.right && y >= outer.top && y < outer.bottom) {
        hit = c;
        break;
      }
    }
    if (!hit)
      break;
    found = hit->handle;
    w = hit;
  }
  return found;
}

void RegisterBuiltinClass(const char *name, WNDPROC proc, UINT style) {
  WNDCLASS wc{};
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hbrBackground = COLOR_WINDOW + 1;
  wc.lpszClassName = name;
  RegisterClass(&wc);
}

namespace {

// The record, its host window, its menu and its control state.
void FreeRecord(HWND handle, Window *w) {
  if (w->backendId && Backend())
    Backend()->Close(w->backendId);
  if (w->menu)
    FreeMenu(w->menu);
  delete w->control;
  delete w;
  kernel::FreeHandle(handle);
}

} // namespace

void ResetWindows() {
  kernel::ForEachHandle(kernel::HandleKind::Window, [](uint16_t h, void *object) {
    FreeRecord(h, static_cast<Window *>(object));
  });
  Classes.clear();
  FocusWindow = ActiveWindow = 0;
  ActivationOrder.clear();
}

void SetDefaultClientSize(int width, int height) {
  DefaultClientWidth = width;
  DefaultClientHeight = height;
}

// The focus comes back to the control that had it while the window was
// last active, if it can still take it; else to the window itself.
void RestoreFocus(Window *w) {
  Window *focus = GetWindow(FocusWindow);
  if (focus && TopLevelOf(focus) == w)
    return;
  Window *last = GetWindow(w->lastFocus);
  bool usable = last && TopLevelOf(last) == w && last->enabled && ReallyVisible(last);
  SetFocus(usable ? last->handle : w->handle);
}

namespace {

// The part of each visible child (and of its children) that lies under
// clientRect, in w's client coordinates, paints again. A parent that clips
// its children never draws over them: only a surface that lost those
// pixels (surfaceLost) asks it of them then.
void InvalidateChildrenUnder(Window *w, const Rect &clientRect, bool surfaceLost) {
  if (!w || (!surfaceLost && (w->style & WS_CLIPCHILDREN)))
    return;
  Rect parent = ClientRectOnSurface(w);
  for (HWND c : w->children) {
    Window *child = GetWindow(c);
    if (!child || !child->visible)
      continue;
    Rect on = ClientRectOnSurface(child);
    Rect local{clientRect.left + parent.left - on.left, clientRect.top + parent.top - on.top,
               clientRect.right + parent.left - on.left, clientRect.bottom + parent.top - on.top};
    Invalidate(child, &local, true);
    InvalidateChildrenUnder(child, local, surfaceLost);
  }
}

// A top-level window that grew has pixels of nothing where its surface
// is new: the children there, clipped until now by the old edges, paint
// that part of themselves (a drive button cut by a short window).
void RepaintUncoveredChildren(Window *w, const Rect &oldClient) {
  Rect client = ClientRect(w);
  if (client.right > oldClient.right)
    InvalidateChildrenUnder(w, {oldClient.right, 0, client.right, client.bottom}, true);
  if (client.bottom > oldClient.bottom)
    InvalidateChildrenUnder(w, {0, oldClient.bottom, client.right, client.bottom}, true);
}

} // namespace

void RepaintChildrenUnder(Window *w, const Rect &clientRect) {
  InvalidateChildrenUnder(w, clientRect, false);
}

bool IsPopupList(const Window *w) {
  return IsTopLevel(w) && w->owner && w->windowClass &&
         (w->windowClass->name == "LISTBOX" || w->windowClass->name == MenuPopupClass);
}

void ActivateWindow(HWND window, WPARAM how, bool fromHost) {
  Window *w = GetWindow(window);
  if (!w || !IsTopLevel(w) || IsPopupList(w) || !w->enabled || ActiveWindow == window)
    return;
  HWND old = GetWindow(ActiveWindow) ? ActiveWindow : 0;
  ActiveWindow = window;
  Forget(ActivationOrder, window);
  ActivationOrder.push_back(window);
  if (old) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    SendMessage(old, WM_ACTIVATE, WA_INACTIVE, MAKELPARAM(window, 0));
  }
  if (ActiveWindow != window || !(w = GetWindow(window)))
    return; // the old window's handler activated another one, or ended this one
  if (!fromHost && w->visible && Backend())
    Backend()->Activate(w->backendId);
  SendMessage(window, WM_NCACTIVATE, TRUE, 0);
  SendMessage(window, WM_ACTIVATE, how, MAKELPARAM(old, 0));
}

namespace {

// Before a top-level window hides or goes: its owner, or else the most
// recently active other window that can take it, becomes active.
void ActivateAnotherThan(HWND leaving) {
  Window *l = GetWindow(leaving);
  Window *focus = GetWindow(FocusWindow);
  bool focusInside = focus && l && TopLevelOf(focus) == l;
  if (!l || (ActiveWindow != leaving && !focusInside))
    return;
  HWND next = 0;
  if (CanTakeActivation(l->owner, leaving))
    next = l->owner;
  for (auto it = ActivationOrder.rbegin(); !next && it != ActivationOrder.rend(); ++it)
    if (CanTakeActivation(*it, leaving))
      next = *it;
  if (next) {
    ActivateWindow(next, WA_ACTIVE);
    return;
  }
  // Nothing left to take it: no window is active and none has the focus.
  if (ActiveWindow == leaving) {
    ActiveWindow = 0;
    SendMessage(leaving, WM_NCACTIVATE, FALSE, 0);
    SendMessage(leaving, WM_ACTIVATE, WA_INACTIVE, 0);
  }
  if (Window *f = GetWindow(FocusWindow); f && TopLevelOf(f) == GetWindow(leaving))
    SetFocus(0);
}

} // namespace

void HostActivated(Window *top) {
  if (!top || IsPopupList(top) || !top->visible)
    return;
  if (top->enabled) {
    ActivateWindow(top->handle, WA_ACTIVE, true);
    return;
  }
  // The most recent enabled window owned by it, or by a window it owns.
  for (auto it = ActivationOrder.rbegin(); it != ActivationOrder.rend(); ++it) {
    Window *w = GetWindow(*it);
    for (Window *o = w; o; o = GetWindow(o->owner))
      if (o->owner == top->handle && w->enabled && w->visible) {
        if (ActiveWindow == w->handle)
          Backend()->Activate(w->backendId); // the host's focus belongs there
        else
          ActivateWindow(w->handle, WA_ACTIVE);
        return;
      }
  }
}

namespace {

void DestroyRecursively(HWND handle) {
  Window *w = GetWindow(handle);
  if (!w)
    return;
  // The parent hears of its end first, then its children, as the period's
  // windowing system did.
  SendMessage(handle, WM_DESTROY, 0, 0);
  std::vector<HWND> children = w->children;
  for (HWND c : children)
    DestroyRecursively(c);
  SendMessage(handle, WM_NCDESTROY, 0, 0);
  w = kernel::Lookup<Window>(handle, kernel::HandleKind::Window);
  if (!w)
    return;
  if (FocusWindow == handle)
    FocusWindow = 0;
  if (ActiveWindow == handle)
    ActiveWindow = 0;
  Forget(ActivationOrder, handle);
  w->destroyed = true;
}

void FreeDestroyed(HWND handle) {
  Window *w = kernel::Lookup<Window>(handle, kernel::HandleKind::Window);
  if (!w)
    return;
  for (HWND c : w->children)
    FreeDestroyed(c);
  FreeRecord(handle, w);
}

} // namespace

} // namespace user

using namespace user;

ATOM RegisterClass(const WNDCLASS *wc) {
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc)
    return 0;
  if (FindClass(wc->lpszClassName))
    return 0;
  auto c = std::make_unique<WindowClass>();
  c->name = wc->lpszClassName;
  c->style = wc->style;
  c->proc = wc->lpfnWndProc;
  c->instance = wc->hInstance;
  c->icon = wc->hIcon;
  c->cursor = wc->hCursor;
  c->background = wc->hbrBackground;
  if (wc->lpszMenuName) {
    if (IS_INTRESOURCE(wc->lpszMenuName))
      c->menuName = "#" + std::to_string((uintptr_t)wc->lpszMenuName);
    else
      c->menuName = wc->lpszMenuName;
  }
  Classes.push_back(std::move(c));
  return (ATOM)Classes.size();
}

HWND CreateWindow(LPCSTR className, LPCSTR text, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
  WindowClass *cls = className ? FindClass(className) : nullptr;
  if (!cls)
    return 0;
  Window *parentWindow = nullptr;
  if (style & WS_CHILD) {
    parentWindow = GetWindow(parent);
    if (!parentWindow)
      return 0;
  }
  auto *w = new Window;
  w->windowClass = cls;
  w->proc = cls->proc;
  w->style = style;
  w->text = text ? text : "";
  w->instance = instance;
  w->handle = kernel::AllocHandle(kernel::HandleKind::Window, w);
  if (!w->handle) {
    delete w;
    return 0;
  }
  if (parentWindow) {
    w->parent = parent;
    w->id = menuOrId;
    parentWindow->children.push_back(w->handle);
  } else {
    w->owner = GetWindow(parent) ? parent : 0;
    int menuId = 0;
    if (menuOrId == 0 && !cls->menuName.empty() && cls->menuName[0] == '#')
      menuId = atoi(cls->menuName.c_str() + 1);
    if (menuId)
      w->menu = LoadMenuResource(menuId);
    w->menuBarHeight = w->menu ? MenuBarHeight() : 0;
  }
  bool defaultSize = (int16_t)width == CW_USEDEFAULT || (int16_t)x == CW_USEDEFAULT;
  if ((int16_t)x == CW_USEDEFAULT)
    x = y = 0;
  if (IsTopLevel(w)) {
    x = y = 0; // a top-level window's place is the host's affair
    if (defaultSize) {
      width = DefaultClientWidth;
      height = DefaultClientHeight + w->menuBarHeight;
    }
  }
  w->rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
  if (IsTopLevel(w)) {
    w->surface.Allocate(w->rect.Width(), w->rect.Height(), gdi::ScreenDepth());
    Window *owner = GetWindow(w->owner);
    w->backendId =
        Backend()->Open(&w->surface, w->text, false, {RoleOf(w), owner ? owner->backendId : 0});
    // Only a window with a sizing frame may be resized by the user.
    Backend()->SetResizable(w->backendId, (style & WS_THICKFRAME) != 0);
    if (style & WS_THICKFRAME)
      Backend()->SetMinimumSize(w->backendId, std::min(MinimumTrackWidth, w->rect.Width()),
                                std::min(MinimumTrackHeight, w->rect.Height()));
  }
  CREATESTRUCT cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menuOrId;
  cs.hwndParent = parent;
  cs.cx = (int16_t)width;
  cs.cy = (int16_t)height;
  cs.x = (int16_t)x;
  cs.y = (int16_t)y;
  cs.style = (LONG)style;
  cs.lpszName = text;
  cs.lpszClass = className;
  HWND handle = w->handle;
  LPARAM token = PointerToParam(&cs);
  LRESULT created = SendMessage(handle, WM_CREATE, 0, token);
  ReleaseParam(token);
  if (created == -1) {
    DestroyWindow(handle);
    return 0;
  }
  if (!GetWindow(handle))
    return 0;
  SendSize(w);
  if (style & WS_VISIBLE) {
    w->visible = false;
    ShowWindow(handle, SW_SHOW);
  }
  return handle;
}

BOOL DestroyWindow(HWND window) {
  Window *w = GetWindow(window);
  if (!w)
    return FALSE;
  bool topLevel = IsTopLevel(w);
  HWND parent = w->parent;
  if (w->visible && !topLevel) {
    if (Window *p = GetWindow(parent)) {
      Rect r = ClientRectOnSurface(w);
      Rect pc = ClientRectOnSurface(p);
      Rect local{r.left - pc.left - 1, r.top - pc.top - 1, r.right - pc.left + 1,
                 r.bottom - pc.top + 1};
      Invalidate(p, &local, true);
    }
  }
  // Owned windows (dialogs, message boxes) end before their owner; the
  // activation moves on before the window hears of its end, as it did when
  // the period's system hid a window on its way out.
  if (topLevel) {
    for (HWND o : OwnedBy(window))
      DestroyWindow(o);
    ActivateAnotherThan(window);
  }
  DestroyRecursively(window);
  w = kernel::Lookup<Window>(window, kernel::HandleKind::Window);
  if (w && !topLevel)
    RemoveFromParent(w);
  FreeDestroyed(window);
  return TRUE;
}

BOOL IsWindow(HWND window) {
  return GetWindow(window) != nullptr;
}

BOOL IsWindowVisible(HWND window) {
  Window *w = GetWindow(window);
  return w && ReallyVisible(w);
}

BOOL ShowWindow(HWND window, int command) {
  Window *w = GetWindow(window);
  if (!w)
    return FALSE;
  bool was = w->visible;
  bool show = command != SW_HIDE;
  if (was == show)
    return was;
  w->visible = show;
  if (show)
    w->style |= WS_VISIBLE;
  else
    w->style &= ~WS_VISIBLE;
  SendMessage(window, WM_SHOWWINDOW, show, 0);
  if (IsTopLevel(w)) {
    if (!show)
      ActivateAnotherThan(window);
    if (!(w = GetWindow(window)))
      return was;
    Backend()->SetVisible(w->backendId, show);
    if (show) {
      Invalidate(w, nullptr, true);
      EraseNow(w);
      // A window coming up gets the host's focus from the host (its window
      // manager, or the backend where there is none); asking for it before
      // the host has the window up would race it.
      ActivateWindow(window, WA_ACTIVE, true);
    }
  } else {
    if (show) {
      Invalidate(w, nullptr, true);
      EraseNow(w);
    }
    if (Window *p = GetWindow(w->parent)) {
      if (!show) {
        Rect r = ClientRectOnSurface(w);
        Rect pc = ClientRectOnSurface(p);
        Rect local{r.left - pc.left - 1, r.top - pc.top - 1, r.right - pc.left + 1,
                   r.bottom - pc.top + 1};
        Invalidate(p, &local, true);
      }
    }
  }
  return was;
}

// Pending paints of the window's children come first, as in the queue, so
// a parent that draws into its children has the last word.
void UpdateWindow(HWND window) {
  Window *w = GetWindow(window);
  if (!w || !ReallyVisible(w))
    return;
  std::vector<HWND> children = w->children;
  for (HWND c : children)
    UpdateWindow(c);
  w = GetWindow(window);
  if (w && !w->update.Empty()) {
    MSG paint{};
    paint.hwnd = window;
    paint.message = WM_PAINT;
    DispatchMessage(&paint);
  }
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
  Window *w = GetWindow(window);
  if (!w)
    return FALSE;
  Rect old = w->rect;
  Rect r = old;
  if (!(flags & SWP_NOMOVE) && !IsTopLevel(w)) {
    r.right = x + r.Width();
    r.bottom = y + r.Height();
    r.left = x;
    r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(0, cx);
    r.bottom = r.top + std::max(0, cy);
  }
  bool moved = r.left != old.left || r.top != old.top;
  bool sized = r.Width() != old.Width() || r.Height() != old.Height();
  if (!moved && !sized)
    return TRUE;
  Rect oldClient = ClientRect(w);
  w->rect = r;
  if (IsTopLevel(w))
    ResizeTopLevelSurface(w);
  if (!(flags & SWP_NOREDRAW)) {
    Invalidate(w, nullptr, true);
    if (IsTopLevel(w))
      RepaintUncoveredChildren(w, oldClient);
    if (Window *p = GetWindow(w->parent)) {
      // The place the window left needs its parent's paint.
      Rect oldLocal{old.left, old.top, old.right, old.bottom};
      Invalidate(p, &oldLocal, true);
      EraseNow(p);
    }
    EraseNow(w);
  }
  if (sized)
    SendSize(w);
  return TRUE;
}

void MoveWindow(HWND window, int x, int y, int cx, int cy, BOOL repaint) {
  SetWindowPos(window, 0, x, y, cx, cy, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

void GetClientRect(HWND window, RECT *rect) {
  if (!rect)
    return;
  *rect = {0, 0, 0, 0};
  if (Window *w = GetWindow(window)) {
    Rect c = ClientRect(w);
    *rect = {0, 0, (int16_t)c.right, (int16_t)c.bottom};
  }
}

void GetWindowRect(HWND window, RECT *rect) {
  if (!rect)
    return;
  *rect = {0, 0, 0, 0};
  if (Window *w = GetWindow(window))
    *rect = {(int16_t)w->rect.left, (int16_t)w->rect.top, (int16_t)w->rect.right,
             (int16_t)w->rect.bottom};
}

void SetWindowText(HWND window, LPCSTR text) {
  if (!GetWindow(window))
    return;
  LPARAM token = PointerToParam(text ? text : "");
  SendMessage(window, WM_SETTEXT, 0, token);
  ReleaseParam(token);
}

int GetWindowText(HWND window, LPSTR buffer, int size) {
  if (!buffer || size <= 0)
    return 0;
  buffer[0] = 0;
  if (!GetWindow(window))
    return 0;
  LPARAM token = PointerToParam(buffer);
  int n = (int)SendMessage(window, WM_GETTEXT, (WPARAM)std::min(size, 0xFFFF), token);
  ReleaseParam(token);
  return n;
}

int GetWindowTextLength(HWND window) {
  if (!GetWindow(window))
    return 0;
  return (int)SendMessage(window, WM_GETTEXTLENGTH, 0, 0);
}

HWND GetParent(HWND window) {
  Window *w = GetWindow(window);
  if (!w)
    return 0;
  return IsTopLevel(w) ? w->owner : w->parent;
}

HWND GetDlgItem(HWND dialog, int id) {
  Window *w = GetWindow(dialog);
  if (!w)
    return 0;
  for (HWND c : w->children)
    if (Window *cw = GetWindow(c); cw && (int16_t)cw->id == (int16_t)id)
      return c;
  return 0;
}

int GetDlgCtrlID(HWND window) {
  Window *w = GetWindow(window);
  return w ? w->id : 0;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  Window *w = GetWindow(window);
  if (!w)
    return FALSE;
  bool wasDisabled = !w->enabled;
  if (w->enabled != (enable != 0)) {
    w->enabled = enable != 0;
    if (enable)
      w->style &= ~WS_DISABLED;
    else
      w->style |= WS_DISABLED;
    if (!enable && FocusWindow == window)
      SetFocus(0);
    SendMessage(window, WM_ENABLE, enable, 0);
    // A control shows its state; a top-level window (the owner of a modal
    // dialog) looks the same either way, and repainting it would only
    // erase over its children.
    if (Window *again = GetWindow(window); again && !IsTopLevel(again))
      Invalidate(again, nullptr, true);
  }
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  Window *w = GetWindow(window);
  return w && w->enabled;
}

LONG GetWindowLong(HWND window, int index) {
  Window *w = GetWindow(window);
  if (!w)
    return 0;
  if (index == GWL_STYLE)
    return (LONG)w->style;
  return 0;
}

HWND SetFocus(HWND window) {
  HWND old = FocusWindow;
  Window *w = GetWindow(window);
  if (window && (!w || !w->enabled))
    return old;
  if (old == window)
    return old;
  // The focus in another top-level window activates that window first;
  // its default handling may move the focus already.
  if (Window *top = TopLevelOf(w); top && top->handle != ActiveWindow && !IsPopupList(top)) {
    ActivateWindow(top->handle, WA_ACTIVE);
    old = FocusWindow;
    w = GetWindow(window);
    if (!w || old == window)
      return old;
  }
  FocusWindow = window;
  if (Window *top = TopLevelOf(w))
    top->lastFocus = window;
  if (GetWindow(old))
    SendMessage(old, WM_KILLFOCUS, window, 0);
  if (GetWindow(window) && FocusWindow == window)
    SendMessage(window, WM_SETFOCUS, old, 0);
  return old;
}

HWND GetFocus() {
  return GetWindow(FocusWindow) ? FocusWindow : 0;
}

HWND GetActiveWindow() {
  return GetWindow(ActiveWindow) ? ActiveWindow : 0;
}

namespace user {

bool WindowDrawTarget(HWND window, gdi::DrawTarget *target) {
  Window *w = GetWindow(window);
  if (!w)
    return false;
  Window *top = TopLevelOf(w);
  if (!top)
    return false;
  target->surface = &top->surface;
  if (window == NonClientWindow) {
    // The whole window, frame and menu bar included.
    Rect outer = OuterRectOnSurface(w);
    target->originX = outer.left;
    target->originY = outer.top;
    target->clip.Set(outer);
    if (Window *p = GetWindow(w->parent); p && !IsTopLevel(w))
      target->clip.IntersectWith(ClientRectOnSurface(p));
    return true;
  }
  Rect client = ClientRectOnSurface(w);
  target->originX = client.left;
  target->originY = client.top;
  target->clip.Set(client);
  if (!ReallyVisible(w)) {
    target->clip.rects.clear();
    return true;
  }
  // Every ancestor's client area bounds what a child may touch.
  for (Window *a = w; a && !IsTopLevel(a);) {
    Window *p = GetWindow(a->parent);
    if (!p)
      break;
    target->clip.IntersectWith(ClientRectOnSurface(p));
    a = p;
  }
  if (w->style & WS_CLIPCHILDREN) {
    for (HWND c : w->children) {
      Window *cw = GetWindow(c);
      if (!cw || !cw->visible)
        continue;
      Rect cr = ClientRectOnSurface(cw);
      int border = ((cw->style & WS_BORDER) && !IsTopLevel(cw)) ? 1 : 0;
      target->clip.Subtract(
          {cr.left - border, cr.top - border, cr.right + border, cr.bottom + border});
    }
  }
  return true;
}

} // namespace user
