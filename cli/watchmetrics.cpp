/*
 * Keeps the latest state and running counts of each watched station and renders them in the
 * Prometheus text format. Stations are entered at construction, record() folds one outcome at a
 * time into its station's entry, and text() walks the entries once or more for each metric without
 * changing them. A value that a station does not have yet is left out rather than written as zero.
 */
#include "watchmetrics.h"

#include <functional>

namespace {

// The fixed head of one metric. The help text is written out unescaped, so it must hold no
// backslash or line break.
struct Family
{
    const char *name;
    const char *type;
    const char *help;
};

constexpr Family Temperatures{"taven9_temperature_celsius", "gauge",
                              "Temperature of the channel in the station's last reading."};
constexpr Family SensorError{"taven9_sensor_error", "gauge",
                             "1 when the station's last reading held the transmitter's error "
                             "value for the channel (no temperature then), else 0."};
constexpr Family StationUp{"taven9_station_up", "gauge",
                           "1 when the station gave its temperatures on its last turn, 0 after a "
                           "gap (no answer, a bad reply, not asked while silent, port lost)."};
constexpr Family LastReading{"taven9_last_reading_timestamp_seconds", "gauge",
                             "When the station last gave its temperatures, in seconds since "
                             "1970 (UTC)."};
constexpr Family Requests{"taven9_requests_total", "counter",
                          "Requests for the temperatures sent to the station."};
constexpr Family Timeouts{"taven9_timeouts_total", "counter",
                          "Requests to the station that got no reply in time."};
constexpr Family BadReplies{"taven9_bad_replies_total", "counter",
                            "Requests to the station that got bytes back but no reading: a "
                            "damaged reply, several stations at once, or a refusal."};
constexpr Family PortLosses{"taven9_port_losses_total", "counter",
                            "Times the port went away while the station was watched."};

} // namespace

QString metricLabelValue(const QString &text)
{
    // One pass over the input, so a backslash that was added is not escaped again: \\.\COM10
    // becomes \\\\.\\COM10.
    QString value;
    value.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            value += QLatin1String("\\\\");
        else if (c == QLatin1Char('"'))
            value += QLatin1String("\\\"");
        else if (c == QLatin1Char('\n'))
            value += QLatin1String("\\n");
        else
            value += c;
    }
    return value;
}

WatchMetrics::WatchMetrics(WatchedLine line, const QList<quint8> &stations)
    : m_line(std::move(line))
{
    // Entered before any record arrives, so the counters of every station are listed from the
    // start.
    for (quint8 station : stations)
        m_stations.insert(station, Station());
}

void WatchMetrics::record(const StationRecord &record)
{
    Station &station = m_stations[record.station];
    station.up = record.ok();
    // A gap clears the reading, and the station's temperature and sensor error samples vanish from
    // text() until the next good one; lastReadingMs stays.
    station.reading = record.reading;
    const QString &status = record.status;
    // Returns after the state is updated but before the counts: the station is down, yet no
    // request was sent.
    if (status == QLatin1String("missing")) // not asked this round
        return;
    if (status == QLatin1String("port-lost")) {
        ++station.portLosses;
        return;
    }
    // From here each request ends as a reading, a timeout or a bad reply. The rounds ok, timeout,
    // missing, bad-crc give 3 requests, 1 timeout and 1 bad reply.
    ++station.requests;
    if (record.ok()) {
        station.lastReadingMs = record.utcMs;
    } else if (status == QLatin1String("timeout") || status == QLatin1String("silent") ||
               status == QLatin1String("echo")) {
        // An echo alone is the request heard back, and no reply; a gateway's "nothing there"
        // is silence too.
        ++station.timeouts;
    } else {
        // Bytes came, but no reading: a damaged reply, an exception, another station's reply or
        // a reply to another read.
        ++station.badReplies;
    }
}

QByteArray WatchMetrics::text() const
{
    const QString port = metricLabelValue(m_line.port);
    QByteArray out;
    // Writes the two head lines, then lets `samples` add its lines, which keeps all samples of a
    // metric together under its head as the format requires.
    const auto family = [&out](const Family &f,
                               const std::function<void(const QByteArray &)> &samples) {
        out += QByteArray("# HELP ") + f.name + ' ' + f.help + "\n# TYPE " + f.name + ' ' + f.type +
               '\n';
        samples(QByteArray(f.name));
    };
    // The brace is left open so that a caller can add labels; `sample` closes it. Both values go
    // in with one arg() call, so a "%2" in the port's name stays as it is.
    const auto labels = [&port](quint8 station) {
        return QStringLiteral("{port=\"%1\",station=\"%2\"")
            .arg(port, QString::number(station))
            .toUtf8();
    };
    const auto sample = [&out](const QByteArray &name, const QByteArray &labelText,
                               const QByteArray &value) {
        out += name + labelText + "} " + value + '\n';
    };
    // Called once for temperatures and once for errors, since the two metrics may not be
    // interleaved. Channels count from 0 in the reading and from 1 in the label.
    const auto channels = [&](const QByteArray &name, bool errors) {
        for (auto s = m_stations.cbegin(); s != m_stations.cend(); ++s) {
            if (!s->reading)
                continue;
            for (int channel = 0; channel < 3; ++channel) {
                const Temperature t = s->reading->temperatures[size_t(channel)];
                const QByteArray at =
                    labels(s.key()) + ",channel=\"" + QByteArray::number(channel + 1) + '"';
                // An error channel gives 1 here and no temperature sample; a good one gives 0 and
                // its temperature.
                if (errors)
                    sample(name, at, t.isError() ? "1" : "0");
                else if (!t.isError())
                    sample(name, at, temperatureText(t, QString()).toUtf8());
            }
        }
    };
    // `value` returns nothing for a station that has no sample to show.
    const auto perStation =
        [&](const QByteArray &name,
            const std::function<std::optional<QByteArray>(const Station &)> &value) {
            for (auto s = m_stations.cbegin(); s != m_stations.cend(); ++s)
                if (const std::optional<QByteArray> v = value(*s))
                    sample(name, labels(s.key()), *v);
        };

    family(Temperatures, [&](const QByteArray &name) { channels(name, false); });
    family(SensorError, [&](const QByteArray &name) { channels(name, true); });
    family(StationUp, [&](const QByteArray &name) {
        perStation(name, [](const Station &s) -> std::optional<QByteArray> {
            // Unset until the station's first record: not yet known is kept apart from down.
            if (!s.up)
                return std::nullopt;
            return *s.up ? "1" : "0";
        });
    });
    family(LastReading, [&](const QByteArray &name) {
        perStation(name, [](const Station &s) -> std::optional<QByteArray> {
            if (!s.lastReadingMs)
                return std::nullopt;
            // Milliseconds become seconds without floating point. The padding matters: 5042 gives
            // 5.042, where an unpadded remainder would read 5.42.
            return QByteArray::number(*s.lastReadingMs / 1000) + '.' +
                   QByteArray::number(*s.lastReadingMs % 1000).rightJustified(3, '0');
        });
    });
    // The member pointer picks the count to print, so the four counters share one path; a count is
    // always present, so no station is skipped.
    const auto counter = [&](const Family &f, quint64 Station::*member) {
        family(f, [&](const QByteArray &name) {
            perStation(name, [member](const Station &s) -> std::optional<QByteArray> {
                return QByteArray::number(s.*member);
            });
        });
    };
    counter(Requests, &Station::requests);
    counter(Timeouts, &Station::timeouts);
    counter(BadReplies, &Station::badReplies);
    counter(PortLosses, &Station::portLosses);
    return out;
}
