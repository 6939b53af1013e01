// What quilvo-script and the tests see of the windows (observe.h): the
// window manager answers from its own records, so those can change without
// touching the driver.
#include "user/observe.h"

#include "kernel/handles.h"
#include "kernel/kernel.h"
#include "user/listbox.h"
#include "user/user.h"

namespace platform {

namespace {

const user::Window *Live(HWND window) {
  const user::Window *w = user::GetWindow(window);
  return w && !w->destroyed ? w : nullptr;
}

} // namespace

// In the order of their handles.
std::vector<HWND> TopLevelWindows() {
  std::vector<HWND> found;
  for (HWND handle : kernel::HandlesOf(kernel::HandleKind::Window))
    if (const user::Window *w = Live(handle); w && user::IsTopLevel(w))
      found.push_back(handle);
  return found;
}

HWND MainWindowHandle() {
  for (HWND handle : TopLevelWindows())
    if (!Live(handle)->owner)
      return handle;
  return 0;
}

HWND TopDialog() {
  HWND main = MainWindowHandle(), newest = 0;
  for (HWND handle : TopLevelWindows())
    if (handle != main && Live(handle)->visible && handle > newest)
      newest = handle;
  return newest;
}

std::vector<HWND> ChildWindows(HWND parent) {
  const user::Window *w = Live(parent);
  return w ? w->children : std::vector<HWND>{};
}

std::string WindowText(HWND window) {
  const user::Window *w = Live(window);
  return w ? w->text : "";
}

std::string WindowClass(HWND window) {
  const user::Window *w = Live(window);
  return w && w->windowClass ? w->windowClass->name : "";
}

display::Rect ClientOnSurface(HWND window) {
  const user::Window *w = Live(window);
  return w ? user::ClientRectOnSurface(w) : display::Rect{};
}

const display::Surface *SurfaceOf(HWND window) {
  user::Window *w = user::GetWindow(window);
  user::Window *top = w && !w->destroyed ? user::TopLevelOf(w) : nullptr;
  return top ? &top->surface : nullptr;
}

int HostWindowOf(HWND window) {
  user::Window *w = user::GetWindow(window);
  user::Window *top = w && !w->destroyed ? user::TopLevelOf(w) : nullptr;
  return top ? top->backendId : 0;
}

std::string ControlText(HWND control) {
  std::string kind = WindowClass(control);
  if (kind == "LISTBOX" || kind == "COMBOBOX")
    return user::ListText(control, user::ListSelection(control));
  return WindowText(control);
}

// Only a button answers BM_GETCHECK: another control takes the same number
// for a message of its own (an edit control's EM_GETSEL).
bool ControlChecked(HWND control) {
  return WindowClass(control) == "BUTTON" &&
         SendMessage(control, BM_GETCHECK, 0, 0) != BST_UNCHECKED;
}

void FeedInput(const display::InputEvent &event) {
  user::HandleInputEvent(event);
}

void ForgetLastClick() {
  user::ForgetLastClick();
}

bool KeyForCharacter(char c, int *vk, bool *shift) {
  return user::KeyForCharacter(c, vk, shift);
}

bool AdvanceToNextTimer() {
  return user::AdvanceToNextTimer();
}

int OpenFileCount() {
  return kernel::OpenFileCount();
}

} // namespace platform
