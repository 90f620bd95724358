#include "anotheruser.h"
#include "fakesysfs.h"
#include "portlock.h"
#include "programrun.h"
#include "pty.h"
#include "simprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct DoctorRun
{
    int status = -1;
    QJsonObject report;
    QString out;
};

// The command line's doctor on `port`, as this user or, when `asNobody`, as the user nobody.
DoctorRun doctor(const QStringList &arguments, bool asNobody = false,
                 const QString &portsDir = QString())
{
    QProcess process;
    if (!portsDir.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVEN9_PORTS_DIR"), portsDir);
        // No adapters but the test's own.
        environment.insert(QStringLiteral("TAVEN9_SERIAL_DIR"),
                           portsDir + QStringLiteral("/no-serial-dir"));
        process.setProcessEnvironment(environment);
    }
    QString program = qEnvironmentVariable("TAVEN9_CLI");
    const ReachableCopy copy(program);
    if (asNobody) {
        program = copy.path();
        process.setChildProcessModifier([] {
            if (!becomeNobody())
                ::_exit(120);
        });
    }
    process.start(program, QStringList{QStringLiteral("doctor")} + arguments);
    DoctorRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    if (arguments.contains(QStringLiteral("--json")))
        run.report = QJsonDocument::fromJson(run.out.toUtf8()).object();
    return run;
}

// The finding of `check`: "ok|text|fix".
QString finding(const QJsonObject &report, const QString &check)
{
    for (const QJsonValue &entry : report.value(QStringLiteral("findings")).toArray())
        if (entry[QStringLiteral("check")].toString() == check)
            return QStringLiteral("%1|%2|%3")
                .arg(entry[QStringLiteral("ok")].toBool() ? QStringLiteral("ok")
                                                          : QStringLiteral("fail"),
                     entry[QStringLiteral("text")].toString(),
                     entry[QStringLiteral("fix")].toString());
    return {};
}

} // namespace

class TestDoctor : public QObject
{
    Q_OBJECT

private slots:
    // A transmitter answers: usable, no echo, the round trips measured against the wire time.
    // Through a 2-wire adapter that echoes: the echo is found and --echo is the fix, and the
    // reads still time.
    void transmitterAnswers_data()
    {
        QTest::addColumn<bool>("echo");
        QTest::newRow("plain line") << false;
        QTest::newRow("echoing line") << true;
    }
    void transmitterAnswers()
    {
        QFETCH(bool, echo);
        SimProcess sim;
        QStringList setup{QStringLiteral("--address"), QStringLiteral("7")};
        if (echo)
            setup << QStringLiteral("--echo");
        QVERIFY(sim.start(setup));
        const DoctorRun run =
            doctor({QStringLiteral("--port"), sim.slavePath(), QStringLiteral("--address"),
                    QStringLiteral("7"), QStringLiteral("--json")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.report.value(QStringLiteral("usable")).toBool(), true);
        QCOMPARE(run.report.value(QStringLiteral("answered")).toBool(), true);
        QCOMPARE(run.report.value(QStringLiteral("port")).toString(), sim.slavePath());
        QVERIFY(finding(run.report, QStringLiteral("device")).startsWith(QStringLiteral("ok|")));
        QCOMPARE(finding(run.report, QStringLiteral("lock")), QStringLiteral("ok|没有程序占用|"));
        QCOMPARE(finding(run.report, QStringLiteral("echo")),
                 echo ? QStringLiteral("fail|线路把请求原样送回（不带回声抑制的两线适配器）|加上 "
                                       "--echo")
                      : QStringLiteral("ok|线路不回送请求|"));
        static const QRegularExpression timed(
            QStringLiteral("^ok\\|站地址 7 应答：20 次往返 p50 [0-9.]+ 毫秒，p99 [0-9.]+ "
                           "毫秒，线路上需 19\\.8 毫秒\\|$"));
        QVERIFY2(timed.match(finding(run.report, QStringLiteral("reply"))).hasMatch(),
                 qPrintable(finding(run.report, QStringLiteral("reply"))));
    }

    // What keeps the port from this user: a node it may not open, a lock that a running program
    // holds, a device that is not there. Each is a finding with its fix, and the exit is 3.
    void portCannotBeUsed()
    {
        PtyPeer pty;
        // Run as the user nobody, the terminal (root's, mode 0600 or 0620) cannot be opened.
        if (::geteuid() == 0) {
            const DoctorRun run =
                doctor({QStringLiteral("--port"), pty.slavePath(), QStringLiteral("--json")}, true);
            QCOMPARE(run.status, 3);
            QCOMPARE(run.report.value(QStringLiteral("usable")).toBool(), false);
            const QString node = finding(run.report, QStringLiteral("device"));
            QVERIFY2(node.startsWith(QStringLiteral("fail|") + pty.slavePath() +
                                     QStringLiteral("：字符设备，属于用户 root，组 ")),
                     qPrintable(node));
            QVERIFY2(node.contains(QStringLiteral("当前用户不能读写|")), qPrintable(node));
            QVERIFY2(node.contains(QStringLiteral("udev")) ||
                         node.contains(QStringLiteral("adduser")),
                     qPrintable(node));
            QCOMPARE(finding(run.report, QStringLiteral("open")), QString());
        }

        // A lock file that names this (running) test.
        const QString lockFile = serialLockFilePath(pty.slavePath());
        QVERIFY(!lockFile.isEmpty());
        QFile lock(lockFile);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(qint64(::getpid())) + "\ntst_doctor\nlocalhost\n");
        lock.close();
        const DoctorRun held = doctor({QStringLiteral("--port"), pty.slavePath()});
        QFile::remove(lockFile);
        QCOMPARE(held.status, 3);
        QVERIFY2(held.out.contains(
                     QStringLiteral("FAIL lock: 被进程 %1（程序 tst_doctor）占用").arg(::getpid())),
                 qPrintable(held.out));
        QVERIFY(held.out.contains(QStringLiteral("     修正：关闭该程序，或等它关闭串口\n")));
        QVERIFY(held.out.endsWith(QStringLiteral("串口 %1 不能使用\n").arg(pty.slavePath())));

        const DoctorRun missing =
            doctor({QStringLiteral("--port"), QStringLiteral("/nonexistent/ttyUSB9")});
        QCOMPARE(missing.status, 3);
        QVERIFY(missing.out.startsWith(
            QStringLiteral("FAIL device: /nonexistent/ttyUSB9：不存在\n     修正：")));

        // The master side of a pseudo-terminal opens and takes a rate, and nothing can ever be
        // behind it.
        const DoctorRun master = doctor(
            {QStringLiteral("--port"), QStringLiteral("/dev/ptmx"), QStringLiteral("--json")});
        QCOMPARE(master.status, 3);
        QCOMPARE(master.report.value(QStringLiteral("usable")).toBool(), false);
        QCOMPARE(master.report.value(QStringLiteral("answered")).toBool(), false);
        const QString node = finding(master.report, QStringLiteral("device"));
        QVERIFY2(node.startsWith(QStringLiteral("fail|/dev/ptmx：字符设备")), qPrintable(node));
        QVERIFY2(node.contains(QStringLiteral("，但它是伪终端的主设备端：后面没有串口线路|")),
                 qPrintable(node));
    }

    // A port that can be used and nothing answering on it: 1, not 0, so that a script can tell
    // it from a transmitter that answered; the last line says so too.
    void nothingAnswers()
    {
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--address"), QStringLiteral("7")}));
        const QStringList line{QStringLiteral("--port"), sim.slavePath(),
                               QStringLiteral("--address"), QStringLiteral("7")};
        const DoctorRun wrongRate =
            doctor(line + QStringList{QStringLiteral("--baud"), QStringLiteral("19200")});
        QCOMPARE(wrongRate.status, 1);
        QVERIFY2(wrongRate.out.contains(
                     QStringLiteral("FAIL reply: 站地址 7 在 19200 波特时没有应答\n")),
                 qPrintable(wrongRate.out));
        QVERIFY2(wrongRate.out.endsWith(
                     QStringLiteral("串口 %1 可以使用，但上面没有应答\n").arg(sim.slavePath())),
                 qPrintable(wrongRate.out));
        // Another station's answer is no answer from this one, and says which answered.
        const DoctorRun otherStation =
            doctor({QStringLiteral("--port"), sim.slavePath(), QStringLiteral("--address"),
                    QStringLiteral("0"), QStringLiteral("--json")});
        QCOMPARE(otherStation.status, 0); // station 0 is answered under the unit's own address
        const DoctorRun wrongAddress =
            doctor({QStringLiteral("--port"), sim.slavePath(), QStringLiteral("--address"),
                    QStringLiteral("8"), QStringLiteral("--json")});
        QCOMPARE(wrongAddress.status, 1);
        QCOMPARE(wrongAddress.report.value(QStringLiteral("usable")).toBool(), true);
        QCOMPARE(wrongAddress.report.value(QStringLiteral("answered")).toBool(), false);
    }

    // The driver as the system describes it (a faked one here): an FTDI adapter's latency timer
    // above 1 ms is a finding with its fix, and so is one that is no time the driver runs (0,
    // -5, words) or cannot be read at once (a pipe in its place is not waited on).
    void ftdiLatencyTimer_data()
    {
        QTest::addColumn<QByteArray>("content"); // "fifo" and "dir" put those in its place
        QTest::addColumn<QString>("expected");
        QTest::newRow("16 ms") << QByteArray("16\n")
                               << "fail|latency_timer 为 16 毫秒：应答最多晚到这么久|@";
        QTest::newRow("1 ms") << QByteArray("1\n") << "ok|latency_timer 为 1 毫秒|";
        QTest::newRow("0") << QByteArray("0\n")
                           << "fail|latency_timer 读出“0”，不是 1 到 255 毫秒之间的时间|@";
        QTest::newRow("-5") << QByteArray("-5\n")
                            << "fail|latency_timer 读出“-5”，不是 1 到 255 毫秒之间的时间|@";
        QTest::newRow("256") << QByteArray("256\n")
                             << "fail|latency_timer 读出“256”，不是 1 到 255 毫秒之间的时间|@";
        QTest::newRow("a pipe") << QByteArray("fifo") << "fail|无法读取 latency_timer（%）|@";
        QTest::newRow("a directory") << QByteArray("dir") << "fail|无法读取 latency_timer（%）|@";
    }
    void ftdiLatencyTimer()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        PtyPeer pty;
        QTemporaryDir sys;
        const QString node = QFileInfo(pty.slavePath()).fileName();
        const QString device = fakeTtyDriver(sys.path(), node, QStringLiteral("usb-serial"),
                                             QStringLiteral("ftdi_sio"));
        QVERIFY(!device.isEmpty());
        const QString timerFile = device + QStringLiteral("/latency_timer");
        if (content == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(timerFile).constData(), 0600) == 0);
        } else if (content == "dir") {
            QVERIFY(QDir().mkpath(timerFile));
        } else {
            QFile timer(timerFile);
            QVERIFY(timer.open(QIODevice::WriteOnly));
            timer.write(content);
        }
        qputenv("TAVEN9_SYS_DIR", QFile::encodeName(sys.path()));
        const DoctorRun run =
            doctor({QStringLiteral("--port"), pty.slavePath(), QStringLiteral("--timeout"),
                    QStringLiteral("20"), QStringLiteral("--json")});
        qunsetenv("TAVEN9_SYS_DIR");
        QCOMPARE(run.status, 1); // the port can be used, if slowly, and nothing answers on it
        QCOMPARE(run.report.value(QStringLiteral("answered")).toBool(), false);
        QCOMPARE(finding(run.report, QStringLiteral("driver")), QStringLiteral("ok|ftdi_sio|"));
        expected.replace(QLatin1Char('@'), QStringLiteral("echo 1 | sudo tee ") + timerFile)
            .replace(QLatin1Char('%'), timerFile);
        QCOMPARE(finding(run.report, QStringLiteral("latency")), expected);
    }

    // Without --port: one report a line for every mapped port; 0 only when all can be used.
    void everyMappedPort()
    {
        SimProcess sim;
        QVERIFY(sim.start({QStringLiteral("--address"), QStringLiteral("7")}));
        PortsDirectory ports;
        ports.map(3, sim.slavePath());
        ports.map(4, QStringLiteral("/nonexistent/ttyUSB9"));
        const DoctorRun run =
            doctor({QStringLiteral("--address"), QStringLiteral("7"), QStringLiteral("--json")},
                   false, ports.path());
        QCOMPARE(run.status, 3);
        QStringList verdicts;
        for (const QString &line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QJsonObject report = QJsonDocument::fromJson(line.toUtf8()).object();
            verdicts << QStringLiteral("%1 %2").arg(report.value(QStringLiteral("port")).toString(),
                                                    report.value(QStringLiteral("usable")).toBool()
                                                        ? QStringLiteral("usable")
                                                        : QStringLiteral("not"));
        }
        QCOMPARE(verdicts,
                 (QStringList{QStringLiteral("COM3 usable"), QStringLiteral("COM4 not")}));
    }

    // --echo on the command line: through an echoing line reads and writes work as on a plain
    // one; without it the echo spoils the reply.
    void echoIsDropped()
    {
        SimProcess sim;
        QVERIFY(
            sim.start({QStringLiteral("--address"), QStringLiteral("7"), QStringLiteral("--echo"),
                       QStringLiteral("--temps"), QStringLiteral("21.5,25.1,-0.5,-204.8")}));
        const QStringList line{QStringLiteral("--port"), sim.slavePath(),
                               QStringLiteral("--address"), QStringLiteral("7")};
        const ProgramRun read =
            runProgram(qEnvironmentVariable("TAVEN9_CLI"),
                       line + QStringList{QStringLiteral("--echo"), QStringLiteral("read"),
                                          QStringLiteral("temps"), QStringLiteral("address")});
        QCOMPARE(read.status, 0);
        QCOMPARE(read.out, QStringLiteral("temps 25.1 -0.5 错误\naddress 7\n"));
        const ProgramRun write =
            runProgram(qEnvironmentVariable("TAVEN9_CLI"),
                       line + QStringList{QStringLiteral("--echo"), QStringLiteral("set"),
                                          QStringLiteral("interval"), QStringLiteral("5")});
        QCOMPARE(write.status, 0);
        const ProgramRun plain =
            runProgram(qEnvironmentVariable("TAVEN9_CLI"),
                       line + QStringList{QStringLiteral("--retries"), QStringLiteral("0"),
                                          QStringLiteral("read"), QStringLiteral("address")});
        QCOMPARE(plain.status, 1);
    }
};

QTEST_GUILESS_MAIN(TestDoctor)
#include "tst_doctor.moc"
