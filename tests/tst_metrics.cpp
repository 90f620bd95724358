/*
 * Checks the Prometheus text made from station records in three ways: byte for byte against a
 * literal, through promtool, and through a running node-exporter that picks the text up as a file.
 * One fixture of three stations feeds all three, so a change to its records has to be carried into
 * the literal and into the lines looked for on the exporter's page. A port name with awkward
 * characters is tried separately, first through the label escaper alone and then in a whole text.
 * promtool is started as a program of its own, so it must be found on the machine that runs the
 * tests.
 */
#include "plantpeers.h"
#include "watchmetrics.h"

#include <QTest>

namespace {

// The odd 6 ms show that milliseconds survive: they come out as the .006 in 1767323045.006, and
// Moment - 1000 as 1767323044.006.
constexpr qint64 Moment = 1767323045006; // 2026-01-02T03:04:05.006Z

// `tenths` counts only for the status "ok"; with any other status the record holds no reading at
// all. An "ok" record with the default tenths holds three readings of 0.0, not an absent one.
StationRecord record(quint8 station, const char *status, qint64 ms,
                     std::array<qint16, 3> tenths = {})
{
    StationRecord made{station, QString::fromLatin1(status), std::nullopt, ms};
    if (made.status == QLatin1String("ok")) {
        Reading reading;
        reading.kind = ReplyKind::LiveTemperatures;
        // Index 0 here is what the text labels channel="1".
        for (size_t i = 0; i < 3; ++i)
            reading.temperatures[i] = Temperature{tenths[i]};
        made.reading = reading;
    }
    return made;
}

// Three stations: one answering (one channel at the error value), one that stopped answering,
// one that never gave a reading.
WatchMetrics fixture()
{
    WatchMetrics metrics({QStringLiteral("COM1"), 9600}, {1, 2, 7});
    // Replaced further down by a later "ok" of the same station: 25.0 in the text would mean that
    // an old reading was kept.
    metrics.record(record(1, "ok", Moment - 1000, {250, 251, 252}));
    // These temperatures must be gone once the station times out, while their time stays as its
    // last reading: 1767323044.006.
    metrics.record(record(2, "ok", Moment - 1000, {300, 301, 302}));
    // The expected text makes 5 requests of these seven gaps, 2 timeouts and 3 bad replies, with 1
    // port loss beside them. Not every gap is a request, then.
    for (const char *gap :
         {"bad-crc", "exception", "echo", "missing", "port-lost", "other-station", "silent"})
        metrics.record(record(7, gap, Moment - 900));
    // 247 gives 24.7 and -5 gives -0.5, a value whose sign is easily lost when whole degrees and
    // tenths are split. The error value gives no temperature line, only a sensor error of 1.
    metrics.record(record(1, "ok", Moment, {247, Temperature::ErrorValue, -5}));
    metrics.record(record(2, "timeout", Moment));
    return metrics;
}

// Compared byte for byte, so the HELP wording and the order of metrics, stations and channels
// count too. The text starts right behind the parenthesis and ends with a line end. Station 7 has
// no temperature, sensor error or last-reading line, as it never gave a reading.
const QByteArray FixtureText =
    R"(# HELP taven9_temperature_celsius Temperature of the channel in the station's last reading.
# TYPE taven9_temperature_celsius gauge
taven9_temperature_celsius{port="COM1",station="1",channel="1"} 24.7
taven9_temperature_celsius{port="COM1",station="1",channel="3"} -0.5
# HELP taven9_sensor_error 1 when the station's last reading held the transmitter's error value for the channel (no temperature then), else 0.
# TYPE taven9_sensor_error gauge
taven9_sensor_error{port="COM1",station="1",channel="1"} 0
taven9_sensor_error{port="COM1",station="1",channel="2"} 1
taven9_sensor_error{port="COM1",station="1",channel="3"} 0
# HELP taven9_station_up 1 when the station gave its temperatures on its last turn, 0 after a gap (no answer, a bad reply, not asked while silent, port lost).
# TYPE taven9_station_up gauge
taven9_station_up{port="COM1",station="1"} 1
taven9_station_up{port="COM1",station="2"} 0
taven9_station_up{port="COM1",station="7"} 0
# HELP taven9_last_reading_timestamp_seconds When the station last gave its temperatures, in seconds since 1970 (UTC).
# TYPE taven9_last_reading_timestamp_seconds gauge
taven9_last_reading_timestamp_seconds{port="COM1",station="1"} 1767323045.006
taven9_last_reading_timestamp_seconds{port="COM1",station="2"} 1767323044.006
# HELP taven9_requests_total Requests for the temperatures sent to the station.
# TYPE taven9_requests_total counter
taven9_requests_total{port="COM1",station="1"} 2
taven9_requests_total{port="COM1",station="2"} 2
taven9_requests_total{port="COM1",station="7"} 5
# HELP taven9_timeouts_total Requests to the station that got no reply in time.
# TYPE taven9_timeouts_total counter
taven9_timeouts_total{port="COM1",station="1"} 0
taven9_timeouts_total{port="COM1",station="2"} 1
taven9_timeouts_total{port="COM1",station="7"} 2
# HELP taven9_bad_replies_total Requests to the station that got bytes back but no reading: a damaged reply, several stations at once, or a refusal.
# TYPE taven9_bad_replies_total counter
taven9_bad_replies_total{port="COM1",station="1"} 0
taven9_bad_replies_total{port="COM1",station="2"} 0
taven9_bad_replies_total{port="COM1",station="7"} 3
# HELP taven9_port_losses_total Times the port went away while the station was watched.
# TYPE taven9_port_losses_total counter
taven9_port_losses_total{port="COM1",station="1"} 0
taven9_port_losses_total{port="COM1",station="2"} 0
taven9_port_losses_total{port="COM1",station="7"} 1
)";

// promtool's verdict on `text`: empty when it takes it without a remark.
QString promtoolRemarks(const QByteArray &text)
{
    QProcess promtool;
    // readAll below takes standard output alone; merging brings what promtool writes to standard
    // error into it.
    promtool.setProcessChannelMode(QProcess::MergedChannels);
    promtool.start(QStringLiteral("promtool"),
                   {QStringLiteral("check"), QStringLiteral("metrics")});
    promtool.write(text);
    // promtool reads its input to the end, so without this it would go on waiting until the
    // time-out.
    promtool.closeWriteChannel();
    // Also false when promtool could not be started, so a machine without it fails the test
    // instead of passing it.
    if (!promtool.waitForFinished(30000))
        return QStringLiteral("promtool did not end");
    const QString said = QString::fromUtf8(promtool.readAll());
    // Both are needed: a remark fails the text even with exit code 0, and a bad exit code fails it
    // even without a word.
    return promtool.exitCode() == 0 && said.trimmed().isEmpty()
               ? QString()
               : QStringLiteral("exit %1: %2").arg(promtool.exitCode()).arg(said);
}

} // namespace

class TestMetrics : public QObject
{
    Q_OBJECT

private slots:
    void textOfABus();
    void labelValues_data();
    void labelValues();
    void promtoolTakesIt();
    void servedByNodeExporter();
};

void TestMetrics::textOfABus()
{
    QCOMPARE(fixture().text(), FixtureText);
    // Before the first round: the counters are there from the start, nothing else is.
    const QByteArray fresh = WatchMetrics({QStringLiteral("COM1"), 9600}, {3}).text();
    QVERIFY(fresh.contains("taven9_requests_total{port=\"COM1\",station=\"3\"} 0\n"));
    // The brace makes this a search for samples: in a HELP or TYPE line a space follows the name.
    QVERIFY(!fresh.contains("taven9_station_up{"));
    QVERIFY(!fresh.contains("taven9_temperature_celsius{"));
}

void TestMetrics::labelValues_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("label");
    QTest::newRow("plain") << "COM3"
                           << "COM3";
    QTest::newRow("quote") << "/dev/a\"b"
                           << "/dev/a\\\"b";
    QTest::newRow("backslash") << "a\\b"
                               << "a\\\\b";
    QTest::newRow("line end") << "a\nb"
                              << "a\\nb";
    QTest::newRow("network line") << "rfc2217://127.0.0.1:2000"
                                  << "rfc2217://127.0.0.1:2000";
}

void TestMetrics::labelValues()
{
    QFETCH(QString, port);
    QFETCH(QString, label);
    QCOMPARE(metricLabelValue(port), label);
    // What a port's name holds never breaks the file.
    WatchMetrics metrics({port, 9600}, {1});
    // An "ok" record brings the temperature, sensor error and last-reading lines into the text, so
    // promtool sees the label in those as well.
    metrics.record(record(1, "ok", Moment, {1, 2, 3}));
    QCOMPARE(promtoolRemarks(metrics.text()), QString());
}

void TestMetrics::promtoolTakesIt()
{
    QCOMPARE(promtoolRemarks(fixture().text()), QString());
    // And it does find fault, where there is some.
    QVERIFY(!promtoolRemarks("# TYPE x counter\nx 1\n").isEmpty());
}

void TestMetrics::servedByNodeExporter()
{
    NodeExporter exporter;
    // Written before the exporter starts, so the first scrape can already hold it. The exporter's
    // textfile collector reads only names that end in .prom.
    QVERIFY(writeTextFile(exporter.directory() + QStringLiteral("/taven9-line1.prom"),
                          fixture().text()));
    QVERIFY(exporter.start());
    const QString page = exporter.scrape();
    QVERIFY2(page.contains(QLatin1String("node_textfile_scrape_error 0")), qPrintable(page));
    // node-exporter writes the labels in their own order.
    for (const char *line :
         {"taven9_temperature_celsius{channel=\"1\",port=\"COM1\",station=\"1\"} 24.7",
          "taven9_sensor_error{channel=\"2\",port=\"COM1\",station=\"1\"} 1",
          "taven9_station_up{port=\"COM1\",station=\"2\"} 0",
          "taven9_last_reading_timestamp_seconds{port=\"COM1\",station=\"1\"} 1.767323045006e+09",
          "taven9_bad_replies_total{port=\"COM1\",station=\"7\"} 3"})
        QVERIFY2(page.contains(QLatin1String(line)), line);
    // The error value must not come out as a temperature. The next check is wider, for channel 2
    // of every station: station 1 has the error value there, and stations 2 and 7 ended on a gap.
    QVERIFY(!page.contains(QLatin1String("channel=\"2\",port=\"COM1\",station=\"1\"} -204.8")));
    QVERIFY(!page.contains(QLatin1String("taven9_temperature_celsius{channel=\"2\"")));
}

QTEST_GUILESS_MAIN(TestMetrics)
#include "tst_metrics.moc"
