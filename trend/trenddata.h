#pragma once

#include "channelvalues.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

constexpr int ChannelCount = 3;

// One row of a watch's log, or one reading of a watch: the three temperatures of a station, or
// a gap and why.
struct TrendRow
{
    qint64 utcMs = 0; // milliseconds since the epoch, UTC
    quint8 station = 0;
    QString port;
    // Degrees; ignored where `error` is set (the transmitter sent its error value) and in a gap.
    std::array<float, ChannelCount> values{};
    std::array<bool, ChannelCount> error{};
    // Empty for a reading; otherwise why there is none: "timeout", "missing", "bad-crc",
    // "port-lost", or another verdict of the watch.
    QString gap;
};

// A run of gap rows of one station: rows [first, end).
struct GapSpan
{
    std::size_t first = 0;
    std::size_t end = 0;
    QStringList reasons; // each reason once, in the order they came
};

// The rows of one station on one port, in time order.
class StationSeries
{
public:
    StationSeries(const QString &port, quint8 station) : m_port(port), m_station(station) {}

    const QString &port() const { return m_port; }
    quint8 station() const { return m_station; }

    std::size_t size() const { return m_times.size(); }
    const std::vector<qint64> &times() const { return m_times; }
    const ChannelValues &channel(int channel) const { return m_channels[std::size_t(channel)]; }
    // Rows where `channel` carried the transmitter's error value, in order.
    const std::vector<std::size_t> &errorRows(int channel) const
    {
        return m_errorRows[std::size_t(channel)];
    }
    const std::vector<GapSpan> &gaps() const { return m_gaps; }
    bool isGap(std::size_t row) const { return m_gapReason[row] != 0; }
    bool isError(std::size_t row, int channel) const
    {
        return m_gapReason[row] == 0 && !ChannelValues::isValue(m_channels[channel].at(row));
    }

    // The first row at or after `ms`.
    std::size_t rowAt(qint64 ms) const;
    // The last row that is a reading (no gap), or size() when there is none.
    std::size_t lastReading() const;

private:
    friend class TrendData;
    // Adds a row at the end; false when it comes before the last one (the caller sorts).
    bool append(qint64 ms, const std::array<float, ChannelCount> &values, quint16 reason,
                const QStringList &reasons);
    void sortByTime(const QStringList &reasons);

    QString m_port;
    quint8 m_station;
    std::vector<qint64> m_times;
    std::array<ChannelValues, ChannelCount> m_channels;
    std::vector<quint16> m_gapReason; // 0 for a reading, else 1 + the reason's number
    std::array<std::vector<std::size_t>, ChannelCount> m_errorRows;
    std::vector<GapSpan> m_gaps;
};

// Every station of the logs or watches a chart shows, each in time order: rows are added as
// they come; rows that come out of order (a clock set back, logs given in any order) are sorted
// in by settle().
class TrendData
{
public:
    TrendData() = default;
    TrendData(const TrendData &) = delete;
    TrendData &operator=(const TrendData &) = delete;

    // Adds one row; call settle() before the stations are looked at.
    void add(const TrendRow &row);
    // Puts rows that came out of order in their place.
    void settle();

    // Ordered by port, then station address.
    const std::vector<std::unique_ptr<StationSeries>> &stations() const { return m_stations; }
    // The station of `port` and `station`, or nullptr.
    const StationSeries *find(const QString &port, quint8 station) const;
    bool empty() const { return m_rows == 0; }
    std::size_t rowCount() const { return m_rows; }
    // The first and last time of any row.
    qint64 firstMs() const { return m_firstMs; }
    qint64 lastMs() const { return m_lastMs; }
    // Whether the stations come from more than one port, so that a station's name needs its
    // port.
    bool severalPorts() const;
    // Changes with every row added.
    quint64 generation() const { return m_generation; }

private:
    StationSeries &stationFor(const QString &port, quint8 station);

    std::vector<std::unique_ptr<StationSeries>> m_stations;
    std::vector<StationSeries *> m_unsorted;
    QStringList m_reasons;
    StationSeries *m_last = nullptr;
    std::size_t m_rows = 0;
    qint64 m_firstMs = 0;
    qint64 m_lastMs = 0;
    quint64 m_generation = 0;
};
