#pragma once

#include <string>

// The counters' file. It is only ever a regular file of the simulator's own making: each report
// is written to a new file beside it, created exclusively (so no link planted there is
// followed), and renamed over it. A name that stands for anything else (a device, a pipe, a
// symbolic link, a directory) is refused rather than replaced.

// Whether the counters can be written to `path`; if not, sets `error` to a message that names
// --stats and the reason.
bool statsFileUsable(const std::string &path, std::string &error);

// Writes `text` as the whole of `path`; on failure sets `error` to a message naming the file.
bool writeStatsFile(const std::string &path, const std::string &text, std::string &error);
