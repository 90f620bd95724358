#pragma once

#include "readings.h"

#include <QString>
#include <optional>

// A log of readings that survives the program: each row goes to the file in one write as it
// comes, so a crash or kill -9 loses at most the row being written. An existing log is appended
// to, never overwritten; a new one starts with the header. Every row says when (UTC with
// milliseconds, and seconds on a monotonic clock), which station on which port at which rate,
// and either the three temperatures or why there are none (a gap).
class CsvLog
{
public:
    CsvLog() = default;
    ~CsvLog();
    CsvLog(const CsvLog &) = delete;
    CsvLog &operator=(const CsvLog &) = delete;

    // Opens `path` to append to it, creating it if need be; false with `error` saying why when
    // it cannot be written. Nothing is written yet.
    bool open(const QString &path, QString &error);
    bool isOpen() const { return m_fd >= 0; }

    // The line the rows are about: the port as given, its stable /dev/serial/by-id name (empty
    // when it has none) and the rate.
    void setLine(const QString &port, const QString &portId, qint32 rate);

    // The header, when the file is still empty.
    bool start();
    // A row of the three temperatures of `station`.
    bool reading(quint8 station, const Reading &reading);
    // A gap for `station`: "timeout" (it did not answer this time), "missing" (not asked while it
    // stays silent), "port-lost" (the port went away).
    bool gap(quint8 station, const QString &why);

    static QString header();

    // Why the last row or header could not be written; empty while every write went through.
    const QString &failure() const { return m_failure; }

private:
    bool row(quint8 station, const QString &temperatures, const QString &status);
    bool write(const QByteArray &bytes);

    int m_fd = -1;
    QString m_port;
    QString m_portId;
    qint32 m_rate = 0;
    QString m_failure;
};

// The /dev/serial/by-id name of the device `port` opens (a COMn of the port map or a path), or
// empty when it has none.
QString stableDeviceName(const QString &port);
