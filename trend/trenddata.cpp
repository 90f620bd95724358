/*
 * Files incoming rows under their station and port, in parallel columns that share one row index.
 * TrendData::add() turns a gap's text into a number from a list common to all stations, finds or
 * creates the station and appends to it. A station that receives a row earlier than its last is
 * noted, and settle() later rebuilds just those in time order. Until then the binary search in
 * rowAt() cannot be relied on for them.
 */
#include "trenddata.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace {

// Fills a channel both in gaps and for error values; m_gapReason tells the two apart.
constexpr float NoValue = std::numeric_limits<float>::quiet_NaN();

} // namespace

std::size_t StationSeries::rowAt(qint64 ms) const
{
    // Gives size() when every row is earlier than ms.
    return std::size_t(std::lower_bound(m_times.begin(), m_times.end(), ms) - m_times.begin());
}

std::size_t StationSeries::lastReading() const
{
    // Counts from one past the row tested, because an unsigned index cannot drop below zero.
    for (std::size_t row = m_times.size(); row > 0; --row) {
        if (m_gapReason[row - 1] == 0)
            return row - 1;
    }
    return m_times.size();
}

bool StationSeries::append(qint64 ms, const std::array<float, ChannelCount> &values, quint16 reason,
                           const QStringList &reasons)
{
    // Equal times count as in order. The row is stored in either case, and the result only tells
    // the caller to sort later.
    const bool inOrder = m_times.empty() || ms >= m_times.back();
    const std::size_t row = m_times.size();
    m_times.push_back(ms);
    m_gapReason.push_back(reason);
    for (int c = 0; c < ChannelCount; ++c) {
        // A gap row still appends to each channel, so that all columns keep the same length.
        const float value = reason != 0 ? NoValue : values[std::size_t(c)];
        m_channels[std::size_t(c)].append(value);
        if (reason == 0 && !ChannelValues::isValue(value))
            m_errorRows[std::size_t(c)].push_back(row);
    }
    if (reason != 0) {
        const QString &why = reasons[reason - 1];
        // Gap rows 4 and 5 share the span [4, 6); after a reading at row 6, a gap at row 7 finds
        // end 6 and opens a new span.
        if (m_gaps.empty() || m_gaps.back().end != row)
            m_gaps.push_back(GapSpan{row, row, {}});
        GapSpan &span = m_gaps.back();
        span.end = row + 1;
        if (!span.reasons.contains(why))
            span.reasons << why;
    }
    return inOrder;
}

void StationSeries::sortByTime(const QStringList &reasons)
{
    std::vector<std::size_t> order(m_times.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Stable: rows of the same millisecond keep the order they came in.
    std::stable_sort(order.begin(), order.end(),
                     [this](std::size_t a, std::size_t b) { return m_times[a] < m_times[b]; });
    // The columns are taken out after the sort, whose comparison reads m_times, and before
    // append() refills the members.
    const std::vector<qint64> times = std::move(m_times);
    const std::vector<quint16> gapReason = std::move(m_gapReason);
    std::array<std::vector<float>, ChannelCount> values;
    for (int c = 0; c < ChannelCount; ++c) {
        ChannelValues &channel = m_channels[std::size_t(c)];
        for (std::size_t row = 0; row < channel.size(); ++row)
            values[std::size_t(c)].push_back(channel.at(row));
        channel.clear();
        m_errorRows[std::size_t(c)].clear();
    }
    m_times.clear();
    m_gapReason.clear();
    m_gaps.clear();
    // Going through append() renumbers the gap spans and error rows for the new order. Times 10,
    // 30, 20 are visited as rows 0, 2, 1.
    for (const std::size_t row : order) {
        std::array<float, ChannelCount> rowValues{};
        for (int c = 0; c < ChannelCount; ++c)
            rowValues[std::size_t(c)] = values[std::size_t(c)][row];
        append(times[row], rowValues, gapReason[row], reasons);
    }
}

void TrendData::add(const TrendRow &row)
{
    quint16 reason = 0;
    if (!row.gap.isEmpty()) {
        qsizetype known = m_reasons.indexOf(row.gap);
        // The list stops at 65535 entries, so that the number of a listed reason, its index plus
        // one, fits in 16 bits.
        if (known < 0 && m_reasons.size() < std::numeric_limits<quint16>::max()) {
            m_reasons << row.gap;
            known = m_reasons.size() - 1;
        }
        reason = quint16(known + 1);
    }
    std::array<float, ChannelCount> values = row.values;
    for (int c = 0; c < ChannelCount; ++c) {
        if (row.error[std::size_t(c)])
            values[std::size_t(c)] = NoValue;
    }
    StationSeries &station = stationFor(row.port, row.station);
    // append() stands first in the condition so that it runs for every row; the search keeps a
    // station from being listed twice.
    if (!station.append(row.utcMs, values, reason, m_reasons) &&
        std::find(m_unsorted.begin(), m_unsorted.end(), &station) == m_unsorted.end())
        m_unsorted.push_back(&station);
    // The first row sets both ends, as the initial zeros would otherwise count as a time.
    m_firstMs = m_rows == 0 ? row.utcMs : std::min(m_firstMs, row.utcMs);
    m_lastMs = m_rows == 0 ? row.utcMs : std::max(m_lastMs, row.utcMs);
    ++m_rows;
    ++m_generation;
}

void TrendData::settle()
{
    for (StationSeries *station : m_unsorted)
        station->sortByTime(m_reasons);
    m_unsorted.clear();
}

StationSeries &TrendData::stationFor(const QString &port, quint8 station)
{
    // Rows of one station mostly come in runs of the bus's stations in turn: the last one and a
    // search of the few there are is quick enough.
    if (m_last && m_last->station() == station && m_last->port() == port)
        return *m_last;
    const auto before = [](const std::unique_ptr<StationSeries> &s, const QString &p, quint8 n) {
        const int order = s->port().compare(p);
        return order < 0 || (order == 0 && s->station() < n);
    };
    auto at = m_stations.begin();
    while (at != m_stations.end() && before(*at, port, station))
        ++at;
    // The loop stopped at the first station not ordered before this one: either the station itself
    // or the place where inserting keeps the order.
    if (at == m_stations.end() || (*at)->port() != port || (*at)->station() != station)
        at = m_stations.insert(at, std::make_unique<StationSeries>(port, station));
    // Inserting moves the owning pointers, not the series, so m_last and the entries of m_unsorted
    // stay valid.
    m_last = at->get();
    return *m_last;
}

const StationSeries *TrendData::find(const QString &port, quint8 station) const
{
    // Unlike stationFor(), this never creates a station.
    for (const std::unique_ptr<StationSeries> &s : m_stations) {
        if (s->port() == port && s->station() == station)
            return s.get();
    }
    return nullptr;
}

bool TrendData::severalPorts() const
{
    // Comparing with the first port is enough to find a second one; with no stations the loop body
    // never runs and front() is not called.
    for (const std::unique_ptr<StationSeries> &s : m_stations) {
        if (s->port() != m_stations.front()->port())
            return true;
    }
    return false;
}
