#pragma once

#include "portmap.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

struct Command;

// What the options that every command takes ask for: the line and the station, how long to wait
// and how often to ask, and how to print.
struct CommonOptions
{
    QString port = QStringLiteral("COM1");
    qint32 rate = 9600;
    bool rateGiven = false; // --baud
    quint8 address = 0;
    bool addressGiven = false; // --address given, 0 included
    // The stations that --address names, `address` the first; several only for watch.
    QList<quint8> addresses;
    std::optional<qint16> timeoutMs; // none: the default for the rate
    int retries = 2;
    bool json = false;
    bool monitor = false;
    bool echo = false;      // the line hears each request: drop its copy before the reply
    bool portGiven = false; // --port

    // 100 ms, and twice the time the request and the longest reply (the live temperatures, 11
    // bytes) take on the line, 10 bits a byte.
    static qint16 defaultTimeoutMs(qint32 rate);
    qint16 timeout() const { return timeoutMs.value_or(defaultTimeoutMs(rate)); }
    // The port names a device by its path, or a line by its network address, rather than a COM
    // number.
    bool portIsPath() const { return namesLineItself(port); }
};

// What the command line asks for, every value checked: the command, its operands and its own
// options beside the common ones.
struct CliOptions : CommonOptions
{
    const Command *command = nullptr;

    QStringList names;  // read: the settings in order, each once, `all` spelled out
    QString setName;    // set
    QString setValue;   // set
    bool follow = true; // set, restore: read the transmitter back after each write

    qint64 everyMs = 1000;          // watch
    std::optional<qint64> count;    // watch; none: until interrupted
    QString csvPath;                // watch: the log file
    std::optional<qint64> windowMs; // scan, watch over a bus: none: derived from the line
    QString mqttUrl;                // watch: the broker, its URL checked (empty: none)
    QString mqttCa;                 // watch: the CAs of a broker with TLS (empty: the system's)
    QString mqttPasswordFile;       // watch
    QString metricsPath;            // watch: the Prometheus metrics file

    QList<qint32> searchRates; // search: the rates to try, in order (default: the window's)

    int scanFrom = 0; // scan: the first station address and the last (1 to 247 by default)
    int scanTo = 0;
    bool allRates = false;      // scan: every rate of the transmitter, not --baud
    QList<qint32> scanRateList; // scan: the rates of --rates LIST, in order
    bool readTemps = false;     // scan: the temperatures of each station that answers
    bool csv = false;           // scan: CSV on standard output

    QString file;             // backup (empty: standard output), restore
    bool dryRun = false;      // restore
    bool withAddress = false; // restore

    QString profile;         // commission
    quint8 firstAddress = 0; // commission: the addresses given, both ends included
    quint8 lastAddress = 0;
    QString report; // commission: the CSV file rows are added to
    bool once = false;
};
