#pragma once

#include "numbers.h"
#include "quotedtext.h"

#include <QCoreApplication>
#include <QString>

// Operator-facing texts of the serial link. Port texts and paths, which may come from a command
// line or a port map's link, are shown escaped and cut short (quotedText), so that none can forge
// a line or drive a terminal, and a pasted screenful still fits a message box.
namespace LinkMessages {

// Port texts are cut as the typed numbers are.
constexpr qsizetype LongestPortText = 32;
// A path is cut only where it is longer than any real device's name.
constexpr qsizetype LongestPath = 200;

// A failure of the serial component: the device (or the port, where it maps to none) and why.
inline QString onDevice(const QString &device, const QString &reason)
{
    return quotedText(device, LongestPath) + QStringLiteral(": ") + reason;
}

inline QString portAlreadyOpen()
{
    return QCoreApplication::translate("LinkMessages", "the port is already open");
}

inline QString portNumberWhileOpen()
{
    return QCoreApplication::translate("LinkMessages",
                                       "the port is open: its number cannot be changed");
}

// A port number below 1: it maps to no device.
inline QString noSuchPortNumber()
{
    return QCoreApplication::translate("LinkMessages", "no such port number (they start at 1)");
}

// A port text that names no port: COM with no number from 1 on, or anything else that is neither
// COMn nor a device's path (on Windows COMn or its device name).
inline QString notAPortText(const QString &portText)
{
    if (portText.left(3).compare(QStringLiteral("COM"), Qt::CaseInsensitive) == 0)
        return noSuchPortNumber();
#ifdef Q_OS_WIN
    return QCoreApplication::translate("LinkMessages",
                                       "not a port number (give COMn, such as COM3, or its "
                                       "device name \\\\.\\COMn)");
#else
    return QCoreApplication::translate(
        "LinkMessages",
        "neither a port number nor a device's path (give COMn, such as COM3, or a device's "
        "path starting with /, such as /dev/ttyUSB0)");
#endif
}

inline QString unsupportedSettings(const QString &settings)
{
    return QCoreApplication::translate("LinkMessages", "unsupported settings %1").arg(settings);
}

// A device that went away while open: unplugged, or the far end hung up.
inline QString deviceGone()
{
    return QCoreApplication::translate("LinkMessages",
                                       "the device went away or no longer responds");
}

inline QString openFailed(const QString &portText, const QString &description)
{
    return QCoreApplication::translate("LinkMessages",
                                       "Error opening the port\r\nPort: %1\r\n\r\n%2")
        .arg(quotedText(portText, LongestPortText), description);
}

inline QString closeFailed()
{
    return QCoreApplication::translate("LinkMessages", "Error closing the port");
}

// Why a device could not be opened, after its path in the open-failure box.
inline QString portInUse()
{
    return QCoreApplication::translate("LinkMessages", "the port is in use by another program");
}

// The library could not make the port's lock file: no program holds the port.
inline QString lockNotMade(const QString &folder, const QString &why)
{
    return QCoreApplication::translate("LinkMessages",
                                       "the port's lock file cannot be made in %1 (%2)")
        .arg(folder, why);
}

inline QString heldByProcess(qint64 pid, const QString &program)
{
    if (program.isEmpty())
        return QCoreApplication::translate("LinkMessages", " (process %1)").arg(pid);
    return QCoreApplication::translate("LinkMessages", " (process %1, program %2)")
        .arg(pid)
        .arg(quotedText(program, 32));
}

// A lock file whose process has ended, but which this user may not remove.
inline QString leftByEndedProcess(const QString &lockFile, qint64 pid)
{
    return QCoreApplication::translate("LinkMessages",
                                       " (lock file %1, process %2 is no longer running)")
        .arg(lockFile)
        .arg(pid);
}

// The device's group may use it and this user is not in that group.
inline QString notInGroup(const QString &group)
{
    return QCoreApplication::translate("LinkMessages",
                                       "no permission to use the port (add this user to the group "
                                       "%1: sudo adduser $USER %1, "
                                       "then log in again)")
        .arg(quotedText(group, 32));
}

// Neither the device's group nor everyone may use it: only its owner, or a new rule.
inline QString ownedByAnother(const QString &owner, const QString &group, uint mode)
{
    return QCoreApplication::translate(
               "LinkMessages",
               "no permission to use the port (the device belongs to user %1, group %2, mode %3; "
               "use "
               "it as user %1, or ask the administrator for a udev rule that gives it a group "
               "that may read and write it, such as GROUP=\"dialout\", MODE=\"0660\")")
        .arg(quotedText(owner, 32), quotedText(group, 32))
        .arg(mode, 4, 8, QLatin1Char('0'));
}

// A directory on the way to the device may not be searched by this user.
inline QString noPermissionOnPath()
{
    return QCoreApplication::translate(
        "LinkMessages",
        "no permission to reach the path (a directory on the way does not let this user in)");
}

// A chain of links that comes back on itself, or is longer than the system follows.
inline QString linkLoop()
{
    return QCoreApplication::translate(
        "LinkMessages",
        "the symbolic links form a loop or are nested too deep: no device found (check and mend "
        "the links with ls -l)");
}

// A COM port whose entry in the port map is away (its adapter unplugged, its link removed): it is
// waited for there, not replaced by the system's device of that number.
inline QString entryAway()
{
    return QCoreApplication::translate(
        "LinkMessages", "the port map's entry for this port is not there (the adapter unplugged?)");
}

inline QString noSuchDevice()
{
    return QCoreApplication::translate("LinkMessages", "no such serial device");
}

inline QString notASerialDevice()
{
    return QCoreApplication::translate("LinkMessages", "not a serial device");
}

// A device node that is no terminal (/dev/urandom, a disk): it cannot carry a serial line.
inline QString notATerminal()
{
    return QCoreApplication::translate(
        "LinkMessages",
        "not a serial device: the device is no terminal, and no baud rate can be set (choose a "
        "serial port such as /dev/ttyS*, /dev/ttyUSB* or /dev/ttyACM*)");
}

// The system's own words behind a reason, where they add something.
inline QString withSystemText(const QString &reason, const QString &systemText)
{
    return QCoreApplication::translate("LinkMessages", "%1 (%2)").arg(reason, systemText);
}

inline QString deviceLost(const QString &portText, const QString &description)
{
    return QCoreApplication::translate("LinkMessages", "The port went away\r\nPort: %1\r\n\r\n%2")
        .arg(quotedText(portText, LongestPortText), description);
}

inline QString portNumberOutOfRange(const QString &portText)
{
    // The text names the numbers that can work; 0 and below are refused later, naming no port.
    return QCoreApplication::translate("LinkMessages", "%1: port number out of range (1 to 32767)")
        .arg(quotedText(portText, LongestPortText));
}

} // namespace LinkMessages
