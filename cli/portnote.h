#pragma once

#include <QString>

// When nothing at all answered on `portText`: a line that says the port is COMn with no entry of
// its own, so the system's /dev/ttyS(n-1) was used, and where to see the port map; empty for a
// port that an entry maps, a device path or a network line.
QString defaultPortNote(const QString &portText);
