#pragma once

#include <QString>

// What a device node is to the program, found without opening it (opening a serial port raises
// its control lines): its file type, then its driver in the system's list of terminal drivers
// (/proc/tty/drivers on Linux).
enum class TtyKind
{
    Missing,         // nothing there
    Loop,            // a chain of symbolic links that comes back on itself, or is too long
    NotCharacter,    // a regular file, a directory, a pipe, a socket
    NotTerminal,     // a character device of no terminal driver (/dev/null, /dev/urandom)
    SerialPort,      // a terminal driver of the serial kind (ttyS, ttyUSB, ttyACM)
    PseudoTerminal,  // the slave side of a pseudo-terminal: a program plays the far end
    PseudoMaster,    // the master side of a pseudo-terminal (/dev/ptmx and the old pty masters)
    SystemTerminal,  // the controlling terminal, the console, a virtual console
    UnknownTerminal, // a character device where the system gives no list of terminal drivers
};

// The kind of the node at `path`, every link followed.
TtyKind ttyKind(const QString &path);

// A kind that can carry a serial line to a transmitter.
constexpr bool carriesSerialLine(TtyKind kind)
{
    return kind == TtyKind::SerialPort || kind == TtyKind::PseudoTerminal ||
           kind == TtyKind::UnknownTerminal;
}

// Why a node of `kind` carries no serial line ("a regular file", "not a terminal"); empty for
// one that does.
QString ttyKindReason(TtyKind kind, const QString &path);
