#pragma once

#include "stationrecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>

// What a watch has seen on its line, in Prometheus's text format, for node-exporter's textfile
// collector: per station whether it is up, its last temperatures (a channel at the
// transmitter's error value as taven9_sensor_error 1 and no temperature), when it last answered,
// and counters of requests, time-outs, bad replies and port losses since the watch began.
class WatchMetrics
{
public:
    // The stations are there from the start, their counters at 0.
    WatchMetrics(WatchedLine line, const QList<quint8> &stations);

    void record(const StationRecord &record);
    QByteArray text() const;

private:
    struct Station
    {
        std::optional<bool> up;         // none before its first record
        std::optional<Reading> reading; // the last record's, when it was a reading
        std::optional<qint64> lastReadingMs;
        quint64 requests = 0;
        quint64 timeouts = 0;
        quint64 badReplies = 0;
        quint64 portLosses = 0;
    };

    WatchedLine m_line;
    QMap<quint8, Station> m_stations;
};

// A label's value as the text format writes it between its quotes.
QString metricLabelValue(const QString &text);
