#pragma once

#include "numbers.h"

#include <QString>

// COMn names a port number. On Windows it is the native COMn. Elsewhere the ports directory
// ($TAVEN9_PORTS_DIR, else $XDG_CONFIG_HOME/taven9/ports, else ~/.config/taven9/ports) may hold
// an entry "comn", normally a symbolic link to the device, and the device is where that
// entry's whole chain of links ends; without an entry COMn is the system's ttyS(n-1) in
// systemDeviceDirectory(). Numbers below 1 map to nothing: the result is empty.
QString portsDirectory();
// The highest port number: the port box reads a signed 16-bit number.
constexpr int HighestPort = 32767;
// Where the system's own serial ports are: $TAVEN9_DEV_DIR, else /dev.
QString systemDeviceDirectory();
// An entry, or any link on its chain, may also be a symbolic link whose target is a network
// line's address (rfc2217://127.0.0.1:4001); then that address is the result.
QString devicePathForPort(int number);

// COMn by the name the system's device namespace gives it, \\.\COMn (how Windows' own calls
// reach COM10 and above): that COMn, in capitals; empty for any other text.
QString comPortOfDeviceName(const QString &text);
// The port text that names the port: on Windows \\.\COMn is COMn; any other text, and every
// text elsewhere, as it stands.
QString portNameOf(const QString &portText);
// The port number that a port text gives from its fourth character on, as the port box is read:
// COM5 (on Windows \\.\COM5 too) is 5; a text with no number there reads as 0, a number
// outside -32768 to 32767 as out of range.
NumberReading portNumberOf(const QString &portText);
// The port text names its line by itself, not by a port number: a network line's address, or a
// device's path.
bool namesLineItself(const QString &portText);

// Where COMn goes and how it got there.
struct PortResolution
{
    QString device;            // as devicePathForPort gives it
    bool throughEntry = false; // an entry of the ports directory named it, not the default
};
PortResolution resolvePort(int number);

// The target of the symbolic link `path` exactly as it is stored; empty when it is none.
QString linkText(const QString &path);

// Where the entry for COMn would stand in the ports directory (empty below 1).
QString portEntryPath(int number);
// The port number whose entry a name in the ports directory is: exactly comN, N from 1 to
// HighestPort, nothing before or behind it (a name with a line end behind is not com1); 0 for
// any other name.
int portNumberOfEntry(const QString &name);

// `path` with every symbolic link on the way resolved. A dangling chain ends at the first
// missing name; a loop leaves `path` as it is; a link whose target is a network line's address
// ends the chain at that address.
QString resolvedDevicePath(const QString &path);

// Whether the device that devicePathForPort or resolvedDevicePath named is there now, looked at
// without opening it for use (a Windows port held by another program is there).
bool devicePresent(const QString &device);
