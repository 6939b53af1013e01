// quilvo-script's interpreter.
#pragma once

#include <istream>

namespace script {

// Runs a whole script; the exit status of quilvo-script: 0 when every check
// held, 1 otherwise.
int Run(std::istream &in);

} // namespace script
