// The caption bar of a top-level window as a user of the period saw it, for
// quilvo-script's "shot FILE window": on a real screen the host draws the
// caption; the headless screen has none, so the driver draws it. Drawn
// through the Win16 API alone.
#pragma once

#include "win16.h"

namespace script {

constexpr int CaptionFrame = 1; // the black frame round the window
// The caption's rows under the frame: the boxes and the line below them.
constexpr int CaptionHeight = 19;

// Draws the frame's top and sides and, inside them, the caption that carries
// title, with the system-menu box and the minimize and maximize buttons,
// into the top CaptionFrame + CaptionHeight rows of dc, width pixels wide.
void DrawCaption(HDC dc, int width, const char *title);

} // namespace script
