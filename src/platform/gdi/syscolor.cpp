// The system colours: the default scheme of the period, with the grey of the
// 3-D look for menus and button faces. Nothing changes them at run time.
#include "win16.h"

namespace {

const COLORREF SysColors[COLOR_BTNHIGHLIGHT + 1] = {
    RGB(192, 192, 192), // COLOR_SCROLLBAR
    RGB(192, 192, 192), // COLOR_BACKGROUND
    RGB(0, 0, 128),     // COLOR_ACTIVECAPTION
    RGB(255, 255, 255), // COLOR_INACTIVECAPTION
    RGB(192, 192, 192), // COLOR_MENU: grey, as the platform draws its menu bars
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(192, 192, 192), // COLOR_ACTIVEBORDER
    RGB(192, 192, 192), // COLOR_INACTIVEBORDER
    RGB(255, 255, 255), // COLOR_APPWORKSPACE
    RGB(0, 0, 128),     // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192), // COLOR_BTNFACE
    RGB(128, 128, 128), // COLOR_BTNSHADOW
    RGB(128, 128, 128), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(0, 0, 0),       // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
};

} // namespace

DWORD GetSysColor(int index) {
  if (index < 0 || index > COLOR_BTNHIGHLIGHT)
    return 0;
  return SysColors[index];
}
