#pragma once

#include <string>

// The counters' file: a regular file that each report replaces whole (a new file beside it,
// renamed over it), or rewrites in place where its folder takes no new file. A name that stands
// for anything else (a device, a pipe, a directory) or a link that another user planted in a
// shared folder such as /tmp is refused rather than followed or replaced.

// Whether the counters can be written to `path`; if not, sets `error` to a message that names
// --stats and the reason.
bool statsFileUsable(const std::string &path, std::string &error);

// Writes `text` as the whole of `path`; on failure sets `error` to a message naming the file.
bool writeStatsFile(const std::string &path, const std::string &text, std::string &error);
