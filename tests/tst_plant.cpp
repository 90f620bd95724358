#include "anotheruser.h"
#include "clirun.h"
#include "plantpeers.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>

// A watch that hands its readings on to a plant, as the real program against real peers: the
// virtual transmitter on the line, mosquitto and mosquitto_sub, node-exporter, promtool and an
// openssl CA of the test's own.

namespace {

// Two stations whose temperatures the test knows: station 2 has its second channel at the
// transmitter's error value.
const QStringList TwoStations = args("--stations 1,2 --temps 20.0,21.5,22.5,23.5 --temps "
                                     "2:30.0,30.1,-204.8,30.3");

QString brokerUrl(const MosquittoBroker &broker, const char *prefix, const char *scheme = "mqtt",
                  const char *user = "")
{
    return QLatin1String(scheme) + QStringLiteral("://") + QLatin1String(user) +
           QStringLiteral("127.0.0.1:") + QString::number(broker.port()) + QLatin1Char('/') +
           QLatin1String(prefix);
}

// taven9-cli's watch in the background, its messages in English.
class Watch : public Background
{
public:
    // On the transmitter's terminal.
    bool start(SimProcess &sim, const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("TAVEN9_MQTT_PASSWORD"));
        process.setProcessEnvironment(environment);
        process.start(cliPath(),
                      QStringList{QStringLiteral("--port"), sim.slavePath()} + arguments);
        return process.waitForStarted(10000);
    }
    // Signal `signal` (none: wait for its own end) and its exit status, -1 when it crashed.
    int end(int signal = 0)
    {
        // A process that has ended has no id: kill(0) would signal the test's own group.
        if (signal && process.processId() > 0)
            ::kill(pid_t(process.processId()), signal);
        if (!process.waitForFinished(30000))
            return -2;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QString err()
    {
        m_err += QString::fromUtf8(process.readAllStandardError());
        return m_err;
    }
    int said(const char *phrase) { return int(err().count(QLatin1String(phrase))); }
    QStringList out()
    {
        m_out += QString::fromUtf8(process.readAllStandardOutput());
        return m_out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString m_err;
    QString m_out;
};

// The rows of a log after its header. Empty when a line is not whole (not ten fields, or no line
// end at the end of the file), so that a cut log never passes for a good one.
struct Log
{
    QList<QStringList> rows;
    bool whole = true;
};

Log readLog(const QString &path)
{
    QFile file(path);
    Log log;
    if (!file.open(QIODevice::ReadOnly))
        return log;
    const QString text = QString::fromUtf8(file.readAll());
    log.whole = text.isEmpty() || text.endsWith(QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst();
    for (const QString &line : lines) {
        log.rows << line.split(QLatin1Char(','));
        log.whole = log.whole && log.rows.last().size() == 10;
    }
    return log;
}

int logRows(const QString &path)
{
    return int(readLog(path).rows.size());
}

// A retained "topic payload" line's payload as JSON.
QJsonObject payload(const QString &line)
{
    return QJsonDocument::fromJson(line.section(QLatin1Char(' '), 1).toUtf8()).object();
}

QJsonArray numbers(std::initializer_list<double> values)
{
    QJsonArray array;
    for (double value : values)
        array << value;
    return array;
}

} // namespace

class TestPlant : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(cliPath()).isExecutable());
        QVERIFY(QFileInfo(qEnvironmentVariable("TAVEN9_SIM")).isExecutable());
    }

    // A bus of two: each station's latest reading retained at PREFIX/STATION, the status
    // online while the watch runs and offline once it ends, by a signal or by --count; the log
    // whole.
    void busOfTwoRetained_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("--count") << 0;
    }
    void busOfTwoRetained()
    {
        QFETCH(int, signal);
        MosquittoBroker broker;
        QVERIFY(broker.start());
        Subscriber status;
        QVERIFY(status.start(broker, QStringLiteral("plant/line1/status")));
        SimProcess sim;
        QVERIFY(sim.start(TwoStations));
        const QString log = sim.dirPath() + QStringLiteral("/line1.csv");
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        Watch watch;
        QVERIFY(watch.start(
            sim, args("--address 1,2 --every 0.2 watch --csv") +
                     QStringList{log, QStringLiteral("--mqtt"), brokerUrl(broker, "plant/line1")} +
                     (signal ? QStringList() : args("--count 8"))));
        QTRY_VERIFY2_WITH_TIMEOUT(status.got(QStringLiteral("plant/line1/status online")),
                                  qPrintable(watch.err()), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(logRows(log) >= 6, 20000);
        QCOMPARE(watch.end(signal), signal ? 128 + signal : 0);
        QTRY_COMPARE_WITH_TIMEOUT(status.lines(),
                                  (QStringList{QStringLiteral("plant/line1/status online"),
                                               QStringLiteral("plant/line1/status offline")}),
                                  20000);

        // A dashboard that comes later sees each station's last reading and the status.
        const QStringList held = broker.retained(QStringLiteral("plant/line1/#"), 3);
        QCOMPARE(held.size(), 3);
        QVERIFY2(held[0].startsWith(QLatin1String("plant/line1/1 ")), qPrintable(held[0]));
        QVERIFY2(held[1].startsWith(QLatin1String("plant/line1/2 ")), qPrintable(held[1]));
        QCOMPARE(held[2], QStringLiteral("plant/line1/status offline"));
        const QJsonObject one = payload(held[0]);
        QCOMPARE(one.value(QLatin1String("address")).toInt(), 1);
        QCOMPARE(one.value(QLatin1String("temps")).toArray(), numbers({21.5, 22.5, 23.5}));
        QCOMPARE(one.value(QLatin1String("status")).toString(), QStringLiteral("ok"));
        QCOMPARE(one.value(QLatin1String("port")).toString(), sim.slavePath());
        QCOMPARE(one.value(QLatin1String("baud")).toInt(), 9600);
        const QDateTime utc =
            QDateTime::fromString(one.value(QLatin1String("utc")).toString(), Qt::ISODateWithMs);
        QVERIFY(utc.isValid() && utc.timeSpec() == Qt::UTC);
        QVERIFY(utc.toMSecsSinceEpoch() >= started);
        const QJsonArray two = payload(held[1]).value(QLatin1String("temps")).toArray();
        QCOMPARE(two.size(), 3);
        QVERIFY(two[1].isNull());
        QCOMPARE(two[2].toDouble(), 30.3);

        const Log rows = readLog(log);
        QVERIFY(rows.whole);
        if (!signal)
            QCOMPARE(rows.rows.size(), 16);
        for (const QStringList &row : rows.rows)
            QCOMPARE(row.value(9), QStringLiteral("ok"));
        QCOMPARE(watch.said("connected to 127.0.0.1:"), 1);
    }

    // Killed outright, the watch cannot say anything: the broker's last will says offline.
    void lastWillWhenKilled()
    {
        MosquittoBroker broker;
        QVERIFY(broker.start());
        Subscriber status;
        QVERIFY(status.start(broker, QStringLiteral("p/status")));
        SimProcess sim;
        QVERIFY(sim.start(TwoStations));
        Watch watch;
        QVERIFY(watch.start(sim, QStringList{QStringLiteral("watch"), QStringLiteral("--mqtt"),
                                             brokerUrl(broker, "p")}));
        QTRY_VERIFY_WITH_TIMEOUT(status.got(QStringLiteral("p/status online")), 20000);
        QCOMPARE(watch.end(SIGKILL), -1);
        QTRY_COMPARE_WITH_TIMEOUT(
            status.lines(),
            (QStringList{QStringLiteral("p/status online"), QStringLiteral("p/status offline")}),
            20000);
        QCOMPARE(broker.retained(QStringLiteral("p/status"), 1),
                 QStringList{QStringLiteral("p/status offline")});
    }

    // A broker that is not there at the start, then comes, goes and comes again: the readings
    // and the log go on throughout, each absence is said once, and every time it is back it
    // gets the latest reading of each station.
    void brokerAwayAndBack()
    {
        MosquittoBroker broker; // not started: nothing listens on its port yet
        SimProcess sim;
        QVERIFY(sim.start(TwoStations));
        const QString log = sim.dirPath() + QStringLiteral("/line1.csv");
        Watch watch;
        QVERIFY(watch.start(
            sim, args("--address 1,2 --every 0.2 watch --csv") +
                     QStringList{log, QStringLiteral("--mqtt"), brokerUrl(broker, "p")}));
        QTRY_COMPARE_WITH_TIMEOUT(watch.said("cannot be reached"), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(logRows(log) >= 10, 20000);

        const auto bothPublished = [&broker] {
            const QStringList held = broker.retained(QStringLiteral("p/#"), 3);
            return held.size() == 3 && payload(held[0]).value(QLatin1String("address")) == 1 &&
                   payload(held[1]).value(QLatin1String("address")) == 2 &&
                   held[2] == QLatin1String("p/status online");
        };
        QVERIFY(broker.start());
        QTRY_VERIFY_WITH_TIMEOUT(bothPublished(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(watch.said("again after"), 1, 20000);

        // Gone while the watch runs: the log goes on without it.
        broker.stop();
        QTRY_COMPARE_WITH_TIMEOUT(watch.said("MQTT: the connection to"), 1, 20000);
        const int rowsAway = logRows(log);
        QTRY_VERIFY_WITH_TIMEOUT(logRows(log) >= rowsAway + 10, 20000);
        // Back without what it held before (no persistence): it gets everything again.
        QVERIFY(broker.start());
        QTRY_VERIFY_WITH_TIMEOUT(bothPublished(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(watch.said("again after"), 2, 20000);
        QCOMPARE(watch.said("cannot be reached"), 1);

        QCOMPARE(watch.end(SIGTERM), 128 + SIGTERM);
        const Log rows = readLog(log);
        QVERIFY(rows.whole);
        // Every round has both stations, in turn, each with its reading.
        for (qsizetype i = 0; i < rows.rows.size(); ++i) {
            QCOMPARE(rows.rows[i].value(2), QString::number(1 + i % 2));
            QCOMPARE(rows.rows[i].value(9), QStringLiteral("ok"));
        }
        QTRY_COMPARE_WITH_TIMEOUT(broker.retained(QStringLiteral("p/status"), 1),
                                  QStringList{QStringLiteral("p/status offline")}, 20000);
    }

    // mqtts:// with the test's own CA and a user whose password comes from a file: the reading
    // of the one station goes out; a broker whose certificate another CA signed is refused by TLS
    // and the watch goes on.
    void tlsBroker()
    {
        QTemporaryDir dir;
        TestCertificates good;
        TestCertificates other;
        QVERIFY(good.make(dir.path(), QStringLiteral("good")));
        QVERIFY(other.make(dir.path(), QStringLiteral("other")));
        MosquittoBroker broker;
        broker.useTls(good);
        broker.usePasswords({{QStringLiteral("op"), QStringLiteral("s3cret")}});
        QVERIFY(broker.start());
        const QString password = dir.filePath(QStringLiteral("password"));
        QVERIFY(writeTextFile(password, "s3cret\n"));
        QVERIFY(::chmod(QFile::encodeName(password).constData(), 0600) == 0);
        SimProcess sim;
        QVERIFY(sim.start(TwoStations));
        const QStringList login = {QStringLiteral("-u"), QStringLiteral("op"), QStringLiteral("-P"),
                                   QStringLiteral("s3cret")};

        Watch watch;
        // Station 2 alone, to the broker with the CA `ca` trusts.
        const auto start = [&](Watch &watch, const QString &ca) {
            return watch.start(sim,
                               args("--address 2 --every 0.2 watch --mqtt") +
                                   QStringList{brokerUrl(broker, "tls", "mqtts", "op@"),
                                               QStringLiteral("--mqtt-ca"), ca,
                                               QStringLiteral("--mqtt-password-file"), password});
        };
        QVERIFY(start(watch, good.ca));
        QTRY_COMPARE_WITH_TIMEOUT(broker.retained(QStringLiteral("tls/#"), 2, login).size(), 2,
                                  30000);
        const QStringList held = broker.retained(QStringLiteral("tls/#"), 2, login);
        QCOMPARE(payload(held[0]).value(QLatin1String("address")).toInt(), 2);
        QCOMPARE(held[1], QStringLiteral("tls/status online"));
        QCOMPARE(watch.end(SIGTERM), 128 + SIGTERM);
        QVERIFY(!watch.err().contains(QLatin1String("s3cret")));

        Watch refused;
        QVERIFY(start(refused, other.ca));
        QTRY_COMPARE_WITH_TIMEOUT(refused.said("TLS failed"), 1, 30000);
        QVERIFY2(refused.err().contains(QLatin1String("certificate verify failed")),
                 qPrintable(refused.err()));
        QTRY_VERIFY_WITH_TIMEOUT(refused.out().size() >= 5, 20000);
        QCOMPARE(refused.end(SIGTERM), 128 + SIGTERM);
    }

    // Refused before anything is sent (status 2): nothing goes to the line or to the broker, no
    // log is made, and a password never shows.
    void refusedBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QString>("arguments"); // @broker@ and @dir@ stand for theirs
        QTest::addColumn<QString>("said");
        QTest::newRow("password in the URL")
            << "watch --csv @dir@/log.csv --mqtt mqtt://op:s3cret@@broker@/p"
            << "the URL holds a password";
        QTest::newRow("password file others can read")
            << "watch --csv @dir@/log.csv --mqtt mqtt://op@@broker@/p --mqtt-password-file "
               "@dir@/open-password"
            << "other users can read it";
        QTest::newRow("password without a user")
            << "watch --csv @dir@/log.csv --mqtt mqtt://@broker@/p --mqtt-password-file "
               "@dir@/password"
            << "the URL names no user";
        QTest::newRow("password file missing")
            << "watch --csv @dir@/log.csv --mqtt mqtt://op@@broker@/p --mqtt-password-file "
               "@dir@/none"
            << "No such file";
        QTest::newRow("CA without TLS")
            << "watch --csv @dir@/log.csv --mqtt mqtt://@broker@/p --mqtt-ca @dir@/password"
            << "--mqtt-ca is for a broker with TLS";
        QTest::newRow("CA that is none")
            << "watch --csv @dir@/log.csv --mqtt mqtts://@broker@/p --mqtt-ca @dir@/password"
            << "holds no certificate";
        QTest::newRow("CA missing") << "watch --csv @dir@/log.csv --mqtt mqtts://@broker@/p "
                                       "--mqtt-ca @dir@/none"
                                    << "No such file";
        QTest::newRow("CA without --mqtt") << "watch --csv @dir@/log.csv --mqtt-ca @dir@/password"
                                           << "--mqtt-ca goes with --mqtt";
        QTest::newRow("password file without --mqtt")
            << "watch --csv @dir@/log.csv --mqtt-password-file @dir@/password"
            << "--mqtt-password-file goes with --mqtt";
        QTest::newRow("metrics to standard output") << "watch --csv @dir@/log.csv --metrics -"
                                                    << "not standard output";
        QTest::newRow("metrics in a folder") << "watch --csv @dir@/log.csv --metrics @dir@"
                                             << "a folder";
        QTest::newRow("broker for read") << "read temps --mqtt mqtt://@broker@/p"
                                         << "--mqtt is only for watch";
        QTest::newRow("metrics for scan") << "scan --metrics @dir@/m.prom"
                                          << "--metrics is only for watch";
    }
    void refusedBeforeAnythingIsSent()
    {
        QFETCH(QString, arguments);
        QFETCH(QString, said);
        QTemporaryDir dir;
        QVERIFY(writeTextFile(dir.filePath(QStringLiteral("password")), "s3cret\n"));
        QVERIFY(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("password"))).constData(),
                        0600) == 0);
        QVERIFY(writeTextFile(dir.filePath(QStringLiteral("open-password")), "s3cret\n"));
        QVERIFY(
            ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("open-password"))).constData(),
                    0644) == 0);
        MosquittoBroker broker;
        QVERIFY(broker.start());
        SimProcess sim;
        QVERIFY(sim.start(TwoStations));
        const QString line = arguments.replace(QLatin1String("@dir@"), dir.path())
                                 .replace(QLatin1String("@broker@"),
                                          QStringLiteral("127.0.0.1:%1").arg(broker.port()));
        const ProgramRun run = onSim(sim, QStringList{QStringLiteral("--monitor")} +
                                              line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(said), qPrintable(run.err));
        QVERIFY(!run.err.contains(QLatin1String("s3cret")));
        QCOMPARE(sim.stat("requests"), 0);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("log.csv"))));
        QVERIFY2(!broker.log().contains(QLatin1String("New client connected")),
                 qPrintable(broker.log()));
    }

    // Metrics in a folder where the user may write the file but not make one beside it: they
    // could only be rewritten in place, and a reader would see half a file.
    void metricsThatCannotBeReplacedAreRefused()
    {
        QTemporaryDir dir;
        const QString metrics = dir.filePath(QStringLiteral("m.prom"));
        QVERIFY(writeTextFile(metrics, ""));
        QVERIFY(::chmod(QFile::encodeName(metrics).constData(), 0666) == 0);
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
        SimProcess sim;
        QVERIFY(sim.start(TwoStations));
        const passwd *nobody = ::getpwnam("nobody");
        if (::geteuid() == 0 && !nobody)
            QSKIP("needs the user nobody to be refused the folder");
        const ReachableCopy program(cliPath());
        const ProgramRun run =
            runProgram(program.path(),
                       QStringList{QStringLiteral("--port"), sim.slavePath(),
                                   QStringLiteral("watch"), QStringLiteral("--metrics"), metrics},
                       QProcessEnvironment::systemEnvironment(), [nobody] {
                           if (::geteuid() == 0 &&
                               (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
                                ::setuid(nobody->pw_uid) != 0))
                               ::_exit(99);
                       });
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0700) == 0);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(QLatin1String("its folder cannot be written")),
                 qPrintable(run.err));
        QCOMPARE(sim.stat("requests"), 0);
    }

    // Metrics that cannot be replaced while the watch runs (a disk that is full): the old file
    // stays whole, the readings go on, the failure is said once (not more than once a minute),
    // and the watch ends with status 6 and how often the metrics were not replaced: at the start
    // and after each of the three rounds.
    void metricsThatFailAreSaidOnce()
    {
        QTemporaryDir dir;
        const QString metrics = dir.filePath(QStringLiteral("m.prom"));
        QVERIFY(writeTextFile(metrics, "# old\n"));
        SimProcess sim;
        QVERIFY(sim.start(TwoStations));
        // Room for the port's lock, not for the metrics.
        const ProgramRun run =
            runProgram(cliPath(),
                       QStringList{QStringLiteral("--port"), sim.slavePath()} +
                               args("--address 1 --every 0.1 --count 3 watch --metrics")
                           << metrics,
                       QProcessEnvironment::systemEnvironment(), [] {
                           std::signal(SIGXFSZ, SIG_IGN);
                           const rlimit limit{512, RLIM_INFINITY};
                           ::setrlimit(RLIMIT_FSIZE, &limit);
                       });
        QCOMPARE(run.status, 6);
        QVERIFY2(run.out.count(QStringLiteral("temps ")) == 3, qPrintable(run.out + run.err));
        QCOMPARE(
            run.err.count(
                QStringLiteral("--metrics %1: could not be replaced 1 time(s) (").arg(metrics)),
            1);
        QCOMPARE(run.err.count(QStringLiteral("at most once a minute")), 1);
        QVERIFY2(run.err.endsWith(
                     QStringLiteral("--metrics %1: the metrics could not be replaced 4 time(s)\n")
                         .arg(metrics)),
                 qPrintable(run.err));
        QFile file(metrics);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("# old\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("m.prom")});
    }

    // The metrics of a bus, replaced whole after each round in node-exporter's textfile folder:
    // every read of the file finds it whole, promtool takes it, node-exporter serves it to curl.
    void metricsServedByNodeExporter()
    {
        NodeExporter exporter;
        QVERIFY(exporter.start());
        SimProcess sim;
        QVERIFY(sim.start(TwoStations + args("--outage 2:1-2")));
        const QString metrics = exporter.directory() + QStringLiteral("/taven9-line1.prom");
        Watch watch;
        QVERIFY(watch.start(sim, args("--address 1,2 --every 0.1 watch --metrics") +
                                     QStringList{metrics}));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(metrics), 20000);
        const QByteArray last =
            "taven9_port_losses_total{port=\"" + sim.slavePath().toUtf8() + "\",station=\"2\"} 0\n";
        // Read again and again while it is being replaced.
        for (int i = 0; i < 300; ++i) {
            QFile file(metrics);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray text = file.readAll();
            QVERIFY2(text.startsWith("# HELP taven9_temperature_celsius ") && text.endsWith(last),
                     text.constData());
            QTest::qWait(5);
        }
        const QString port = sim.slavePath();
        const auto served = [&](const QString &line) {
            const QString page = exporter.scrape();
            return page.contains(QLatin1String("node_textfile_scrape_error 0")) &&
                   page.contains(line);
        };
        // node-exporter writes the labels in their own order. Station 2 misses its turns for a
        // while, then answers again.
        const QString timeouts =
            QStringLiteral("taven9_timeouts_total{port=\"%1\",station=\"2\"} ").arg(port);
        QTRY_VERIFY_WITH_TIMEOUT(served(timeouts) && !served(timeouts + QLatin1String("0\n")),
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            served(QStringLiteral("taven9_station_up{port=\"%1\",station=\"2\"} 1").arg(port)),
            30000);
        QVERIFY(
            served(QStringLiteral(
                       "taven9_temperature_celsius{channel=\"1\",port=\"%1\",station=\"1\"} 21.5")
                       .arg(port)));
        QVERIFY(
            served(QStringLiteral("taven9_sensor_error{channel=\"2\",port=\"%1\",station=\"2\"} 1")
                       .arg(port)));

        QProcess promtool;
        promtool.setProcessChannelMode(QProcess::MergedChannels);
        promtool.setStandardInputFile(metrics);
        promtool.start(QStringLiteral("promtool"),
                       {QStringLiteral("check"), QStringLiteral("metrics")});
        QVERIFY(promtool.waitForFinished(30000));
        QCOMPARE(promtool.readAll(), QByteArray());
        QCOMPARE(promtool.exitCode(), 0);

        QCOMPARE(watch.end(SIGTERM), 128 + SIGTERM);
        // Nothing left beside it.
        QCOMPARE(QDir(exporter.directory()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("taven9-line1.prom")});
    }
};

QTEST_GUILESS_MAIN(TestPlant)
#include "tst_plant.moc"
