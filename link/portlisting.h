#pragma once

#include <QList>
#include <QString>

// A serial device as the system reports it.
struct SerialDevice
{
    QString path; // e.g. /dev/ttyUSB0
    QString description;
    QString manufacturer;
    QString serialNumber;
    QString byIdPath; // its /dev/serial/by-id name, which stays the same when it is plugged again
};

// The serial devices the system has now, each with its /dev/serial/by-id name where it has one.
QList<SerialDevice> systemSerialDevices();

// The port map as the window sees it, one line a port: COM1 to COM20 and every other comN entry of
// the ports directory, each with the device it opens, whether that exists and what maps it; each
// entry not named comN under "Not used". Then the devices of `devices` that no COM port maps to,
// each with the command that would map one. Names and paths that hold anything but printable
// characters stand in double quotes, escaped, so that none can break or forge a line.
QString portListing(const QList<SerialDevice> &devices);

// The same as one JSON object on one line, for programs.
QString portListingJson(const QList<SerialDevice> &devices);

// `word` as one word of a shell command line: quoted only where it needs to be; a word that
// holds unprintable characters in the $'...' form of bash and other shells.
QString shellQuoted(const QString &word);
