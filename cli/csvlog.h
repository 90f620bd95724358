#pragma once

#include "logfile.h"
#include "readings.h"

#include <QByteArrayView>
#include <QString>
#include <optional>

// A log of readings that survives the program: each row goes to the file in one write as it
// comes, so a crash or kill -9 loses at most the row being written, and a row that does not go
// whole (a full disk) is taken back out, so that every line stays whole. An existing log is
// appended to, never overwritten; a new one starts with the header (on Windows after a UTF-8
// byte-order mark, as Excel there wants). Every row says when (UTC with milliseconds, and
// seconds on a monotonic clock), which station on which port at which rate, and either the three
// temperatures or why there are none (a gap).
class CsvLog
{
public:
    // Opens `path` to append to it ("-" standard output), creating it with its header if need
    // be, before any request is sent; false with `error` saying why when it takes nothing (no
    // regular file, a link that is not followed, a full disk).
    bool open(const QString &path, QString &error);
    bool isOpen() const { return m_file.isOpen(); }

    // The line the rows are about: the port as given, its stable /dev/serial/by-id name (empty
    // when it has none) and the rate.
    void setLine(const QString &port, const QString &portId, qint32 rate);

    // A row of the three temperatures of `station`.
    bool reading(quint8 station, const Reading &reading);
    // A gap for `station`: "timeout" (it did not answer this time), "missing" (not asked while it
    // stays silent), "port-lost" (the port went away).
    bool gap(quint8 station, const QString &why);

    // The header line, with its line end.
    static QString header();
    // Whether `line` (the first of a file, its line end or none) is the header of such a log:
    // with or without the byte-order mark, whichever system wrote it.
    static bool isHeader(QByteArrayView line);

    // Why the last row could not be written; empty while every write went through.
    const QString &failure() const { return m_failure; }
    // The rows that could not be written so far.
    qint64 lostRows() const { return m_lostRows; }

private:
    bool row(quint8 station, const QString &temperatures, const QString &status);

    LogFile m_file;
    QString m_port;
    QString m_portId;
    qint32 m_rate = 0;
    QString m_failure;
    qint64 m_lostRows = 0;
};

// The /dev/serial/by-id name of the device `port` opens (a COMn of the port map or a path), or
// empty when it has none.
QString stableDeviceName(const QString &port);
