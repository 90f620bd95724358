#include "commandline.h"
#include "language.h"
#include "livesource.h"
#include "logfollower.h"
#include "programrun.h"
#include "pty.h"
#include "simprocess.h"
#include "trendwindow.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <csignal>
#include <memory>

namespace {

// The watch's reading of the live window's options, as the program reads them.
CliOptions liveOptions(const QStringList &arguments)
{
    const ParsedCommandLine parsed =
        parseCommandLine(QStringList{QStringLiteral("watch")} + arguments);
    if (parsed.outcome != ParsedCommandLine::Outcome::Run)
        qWarning("%s", qPrintable(parsed.mistake));
    return parsed.options;
}

// Stations 1, 2 and 7 on the port map's COM1; station 2 hears nothing for a while after the
// start, station 7 reads a fixed 30.5, 31.0 and 31.5 degrees.
QStringList busOfThree(const QString &ports)
{
    return {QStringLiteral("--stations"), QStringLiteral("1,2,7"),
            QStringLiteral("--temps"),    QStringLiteral("7:30.0,30.5,31.0,31.5"),
            QStringLiteral("--outage"),   QStringLiteral("2:1.5-3"),
            QStringLiteral("--link"),     ports + QStringLiteral("/com1")};
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestTrendLive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Language::useLocale();
        qputenv("TAVEN9_PORTS_DIR", QFile::encodeName(m_ports.path()));
    }

    // The window reads the bus itself with the watch's queue, replug handling and log: the
    // stations' readings as they come, station 2's gap with its reason while it is silent, a gap
    // for every station while the port is away and readings again once it is back. The log is a
    // watch's log: read back, it is the chart that the window showed.
    void readsABusItself()
    {
        auto sim = std::make_unique<SimProcess>();
        QVERIFY(sim->start(busOfThree(m_ports.path())));
        const QString log = m_ports.path() + QStringLiteral("/live.csv");
        QFile::remove(log);
        TrendWindow window;
        auto source = std::make_unique<LiveSource>(
            liveOptions({QStringLiteral("--port=COM1"), QStringLiteral("--address=1,2,7"),
                         QStringLiteral("--every=0.25"), QStringLiteral("--csv=") + log}),
            window.data());
        LiveSource *live = source.get();
        QString error;
        QVERIFY2(window.addSource(std::move(source), error), qPrintable(error));
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("TAVEN9 温度曲线 — COM1"));

        QTreeWidget *list = window.seriesList();
        QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 9, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            window.entryText(6).startsWith(QStringLiteral("站 7，通道 1，30.5 °C，")), 20000);
        QVERIFY2(window.entryText(8).startsWith(QStringLiteral("站 7，通道 3，31.5 °C，")),
                 qPrintable(window.entryText(8)));
        // Station 2 silent: its gap and why, where it is; then readings again.
        QTRY_VERIFY_WITH_TIMEOUT(window.entryText(3).contains(QStringLiteral("起超时")), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!window.entryText(3).contains(QStringLiteral("起")), 20000);
        const StationSeries *two = window.data().find(QStringLiteral("COM1"), 2);
        QVERIFY(two && !two->gaps().empty());
        QCOMPARE(two->gaps().front().reasons.value(0), QStringLiteral("timeout"));

        // The port goes away: a gap for every station, and the window waits for it.
        sim.reset();
        QTRY_VERIFY_WITH_TIMEOUT(
            window.statusLabel()->text().contains(QStringLiteral("串口断开了，等它重新接上")),
            20000);
        for (const int row : {0, 3, 6})
            QTRY_VERIFY_WITH_TIMEOUT(window.entryText(row).contains(QStringLiteral("起端口丢失")),
                                     20000);
        // It comes back under the same entry: readings again.
        sim = std::make_unique<SimProcess>();
        QVERIFY(sim->start(busOfThree(m_ports.path())));
        QTRY_VERIFY_WITH_TIMEOUT(!window.entryText(0).contains(QStringLiteral("起")), 20000);
        QVERIFY(!window.statusLabel()->text().contains(QStringLiteral("串口断开了")));

        // The window's end is the watch's: the port closed, every row in the log.
        QCOMPARE(live->stop(), 0);
        QCoreApplication::sendPostedEvents();
        const QByteArray bytes = fileBytes(log);
        QVERIFY(bytes.startsWith(
            "utc,monotonic_s,station,port,port_id,baud,temp1_°C,temp2_°C,temp3_°C,status\n"));
        QVERIFY(bytes.endsWith('\n'));
        TrendData back;
        LogFollower follower(log, back);
        QVERIFY2(follower.readAll(error), qPrintable(error));
        back.settle();
        QCOMPARE(follower.parser().damaged(), 0);
        const TrendData &shown = window.data();
        QCOMPARE(back.stations().size(), shown.stations().size());
        for (std::size_t s = 0; s < shown.stations().size(); ++s) {
            const StationSeries &a = *shown.stations()[s];
            const StationSeries &b = *back.stations()[s];
            QCOMPARE(b.port(), a.port());
            QCOMPARE(b.station(), a.station());
            QCOMPARE(b.size(), a.size());
            QCOMPARE(b.gaps().size(), a.gaps().size());
            for (std::size_t g = 0; g < a.gaps().size(); ++g)
                QCOMPARE(b.gaps()[g].reasons, a.gaps()[g].reasons);
            for (std::size_t r = 0; r < a.size(); ++r) {
                // The window takes the time of a reading as the log's row has it, within the
                // moment between the two.
                QVERIFY(std::abs(a.times()[r] - b.times()[r]) < 100);
                QCOMPARE(b.isGap(r), a.isGap(r));
                for (int c = 0; c < ChannelCount; ++c) {
                    QCOMPARE(b.isError(r, c), a.isError(r, c));
                    if (!a.isGap(r) && !a.isError(r, c))
                        QCOMPARE(b.channel(c).at(r), a.channel(c).at(r));
                }
            }
        }
    }

    // A port that cannot be opened ends the watch with the reason, which the status line gives;
    // the window stays, and the program's status is the watch's.
    void saysWhyThePortDidNotOpen()
    {
        TrendWindow window;
        const QString none = m_ports.path() + QStringLiteral("/no-such-tty");
        auto source = std::make_unique<LiveSource>(
            liveOptions({QStringLiteral("--port=") + none, QStringLiteral("--address=1,2")}),
            window.data());
        LiveSource *live = source.get();
        QString error;
        QVERIFY2(window.addSource(std::move(source), error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(live->ended().has_value(), 20000);
        QCOMPARE(*live->ended(), 3);
        QVERIFY2(window.statusLabel()->text().contains(none),
                 qPrintable(window.statusLabel()->text()));
        QCOMPARE(live->stop(), 3);
    }

    // The program: what the watch would refuse is refused as the watch refuses it, with status 2,
    // before anything is sent and without a log made.
    void programRefusesWhatTheWatchRefuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("says");
        QTest::newRow("a station out of range")
            << QStringList{"--port", "COM1", "--address", "1,300"} << "--address";
        QTest::newRow("a station twice")
            << QStringList{"--port", "COM1", "--address", "2,2"} << "--address 两次给出站地址 2";
        QTest::newRow("a rate the transmitter has not")
            << QStringList{"--port", "COM1", "--baud", "1234"} << "--baud";
        QTest::newRow("stations without a port")
            << QStringList{"--address", "1,2"} << "--address 要与 --port 一起使用";
        QTest::newRow("a port and a log")
            << QStringList{"--port", "COM1", "@/other.csv"} << "--port 自己读取各站";
        QTest::newRow("a port and a picture")
            << QStringList{"--port", "COM1", "--output", "@/x.svg"} << "--output";
        QTest::newRow("a period the line cannot serve")
            << QStringList{"--port", "COM1", "--address", "1,2,7", "--every", "0.01"}
            << "--every 0.01";
        QTest::newRow("a log that cannot be written")
            << QStringList{"--port", "COM1", "--csv", "@"} << "是文件夹";
    }

    void programRefusesWhatTheWatchRefuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, says);
        SimProcess sim;
        QVERIFY(sim.start(busOfThree(m_ports.path())));
        arguments.replaceInStrings(QStringLiteral("@"), sim.dirPath());
        const ProgramRun run = runProgram(qEnvironmentVariable("TAVEN9_TREND"), arguments);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
        for (const char *station :
             {"station_1_requests", "station_2_requests", "station_7_requests"})
            QCOMPARE(sim.stat(station), 0);
        QVERIFY(!QFile::exists(sim.dirPath() + QStringLiteral("/x.svg")));
    }

    // A signal ends the live window as it ends the watch: status 128 + n, the port closed, the
    // log whole; the program then draws that log as any other.
    void programEndsOnASignal()
    {
        SimProcess sim;
        QVERIFY(sim.start(busOfThree(m_ports.path())));
        const QString log = sim.dirPath() + QStringLiteral("/bus.csv");
        QProcess trend;
        trend.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        trend.start(qEnvironmentVariable("TAVEN9_TREND"),
                    {QStringLiteral("--port"), QStringLiteral("COM1"), QStringLiteral("--address"),
                     QStringLiteral("1,2,7"), QStringLiteral("--every"), QStringLiteral("0.2"),
                     QStringLiteral("--csv"), log});
        QVERIFY(trend.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(fileBytes(log).count('\n') >= 7, 20000);
        ::kill(pid_t(trend.processId()), SIGTERM);
        QVERIFY(trend.waitForFinished(20000));
        QCOMPARE(trend.exitStatus(), QProcess::NormalExit);
        QCOMPARE(trend.exitCode(), 128 + SIGTERM);
        QVERIFY(fileBytes(log).endsWith('\n'));
        const ProgramRun drawn = runProgram(
            qEnvironmentVariable("TAVEN9_TREND"),
            {log, QStringLiteral("--output"), sim.dirPath() + QStringLiteral("/bus.svg")});
        QVERIFY2(drawn.status == 0, qPrintable(drawn.err));
    }

private:
    PortsDirectory m_ports;
};

QTEST_MAIN(TestTrendLive)
#include "tst_trend_live.moc"
