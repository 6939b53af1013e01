// The whole of a top-level window as a user of the period saw it, for
// quilvo-script's "shot FILE window".
#pragma once

#include "win16.h"

#include <string>

namespace script {

// Writes a PNG of the window framed in black under a caption bar that
// carries its title, with the system-menu box and the minimize and maximize
// buttons, over what its surface holds (menu bar and client area). On a
// real screen the host draws the caption; the headless screen has none, so
// this draws it. False when nothing could be written.
bool SaveCaptionedWindow(HWND window, const std::string &path);

} // namespace script
