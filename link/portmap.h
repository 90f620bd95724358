#pragma once

#include <QString>

// COMn names a port number. On Windows it is the native COMn. Elsewhere the ports directory
// ($TAVEN9_PORTS_DIR, else $XDG_CONFIG_HOME/taven9/ports, else ~/.config/taven9/ports) may hold
// an entry "comn", normally a symbolic link to the device; without one COMn is /dev/ttyS(n-1).
// Numbers below 1 map to nothing: the result is empty.
QString portsDirectory();
QString devicePathForPort(int number);
