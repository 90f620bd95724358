#pragma once

#include <QList>
#include <QString>

// Serial adapters as the system names them: under the serial directory ($TAVEN9_SERIAL_DIR, else
// /dev/serial), by-id/ holds a name made from the adapter's maker, model and serial number, which
// stays the same when it is plugged again or into another socket, and by-path/ a name made from
// the socket it is in, for adapters without a serial number.
QString serialDirectory();
// Where the system describes its devices and their drivers: $TAVEN9_SYS_DIR, else /sys.
QString sysDirectory();

struct SerialAdapterName
{
    QString device; // the device node, every link resolved (/dev/ttyUSB0)
    QString name;   // its by-id name, else its by-path name
    bool byId = false;
};

// A name under the serial directory that is given no COM number, and why (a regular file, a
// loop of links): only character devices that are terminals carry a serial line.
struct NotAnAdapter
{
    QString name;
    QString reason;
};

struct SerialDirectoryListing
{
    // One each, in the order of their device nodes.
    QList<SerialAdapterName> adapters;
    // Each name once, by-id names first, in the order of their names.
    QList<NotAnAdapter> notUsed;
};
SerialDirectoryListing listSerialDirectory();

// Every adapter the serial directory names now: listSerialDirectory().adapters.
QList<SerialAdapterName> serialAdapterNames();

// What mapping the adapters did at this start.
struct AdapterMapping
{
    struct Made
    {
        int number = 0;
        QString target;
    };
    QList<Made> made;
    // Why adapters that no entry maps to were left so; empty when none was refused.
    QString refusal;
};

// Gives each adapter that no comN entry of the ports directory maps to an entry of its own, at the
// lowest N from 3 that has none, linked to its by-id name (else its by-path name), so that it keeps
// its COM number when it is plugged again. An entry maps an adapter when its chain of links ends at
// the adapter's device or when it links to the adapter's name itself. Numbers whose entry exists
// are never given again, whether or not their device is there. The entries are read and made
// under a lock on the ports directory, so that two programs starting at once give an adapter one
// number between them. A ports directory that cannot be made or written leaves everything as it
// is, and the refusal says why.
AdapterMapping mapNewAdapters();

// The same, done once in this process (at its start); later calls give the first result.
const AdapterMapping &adaptersMappedAtStart();
