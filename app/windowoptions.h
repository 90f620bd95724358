#pragma once

#include <optional>

// The window program's options that end it before any window exists, so they work without a
// display:
// --help, --version, --ports, and a mistake on the command line. Returns the exit status for
// those; nothing when the window is to open. Qt's own options (-platform, -style, ...) pass.
std::optional<int> runWindowOptions(int argc, char *argv[]);
