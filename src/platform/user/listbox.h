// The list controls' interface for the common dialogs. They notify their
// parent with WM_COMMAND: code 1 when the selection changed, 2 for a double
// click on an item.
#pragma once

#include "user/user.h"

#include <string>
#include <vector>

namespace user {

constexpr WORD ListSelectionChanged = 1;
constexpr WORD ListDoubleClicked = 2;

void RegisterListClasses();
void ListSetItems(HWND list, const std::vector<std::string> &items, int selection);
int ListSelection(HWND list);
std::string ListText(HWND list, int index);
int ListCount(HWND list);
int ListTopIndex(HWND list); // the first item shown

} // namespace user
