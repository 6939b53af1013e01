// quilvo-script's interpreter.
#pragma once

#include "display/display.h"

#include <istream>
#include <string>
#include <vector>

namespace script {

// Runs a whole script; the exit status of quilvo-script: 0 when every check
// held, 1 otherwise.
int Run(std::istream &in);

// The host's events that type text on a US keyboard: a character that has a
// key is that key pressed and released (with Shift where it needs it);
// every other character, as the platform reads characters, comes whole as
// one text event.
std::vector<display::InputEvent> TypingEvents(const std::string &text);

} // namespace script
