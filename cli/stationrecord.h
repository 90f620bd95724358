#pragma once

#include "readings.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// One station's outcome in one round of a watch, as the log has it: the temperatures, or a gap
// and its reason. What the broker and the metrics file are told.
struct StationRecord
{
    quint8 station = 0;
    // "ok" with a reading; otherwise the gap, as the log writes it: "timeout" (asked, no answer),
    // "missing" (not asked while it stays silent), "port-lost", or what came instead of the
    // reading ("bad-crc", "exception", "echo", "other-station", "not-this-read", "silent" for a
    // gateway's answer that no station is there).
    QString status;
    std::optional<Reading> reading;
    qint64 utcMs = 0; // when, in milliseconds since 1970 (UTC)

    bool ok() const { return reading.has_value(); }
};

// The line the records come from: the port as it was given, and its rate.
struct WatchedLine
{
    QString port;
    qint32 baud = 0;
};

// A JSON string, quoted and escaped.
QString jsonString(const QString &text);

// The record as the broker gets it: the station and its temperatures as `watch --json` writes
// them (null for the transmitter's error value), then the UTC time, the port, the rate and the
// status: {"address":1,"temps":[24.7,24.3,21.9],"utc":"…Z","port":"COM1","baud":9600,
// "status":"ok"}. A gap has no temperatures.
QByteArray recordJson(const StationRecord &record, const WatchedLine &line);
