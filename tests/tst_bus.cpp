#include "bytes.h"
#include "expected.h"
#include "fakesysfs.h"
#include "framecodec.h"
#include "programrun.h"
#include "pseudoterminal.h"
#include "pty.h"
#include "scratchnodes.h"
#include "simprocess.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QStringList args(const char *line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The test's own end of a bus of simulated transmitters: the slave side, raw at 9600.
class BusLine : public SlaveLine
{
public:
    bool open(const QString &path) { return SlaveLine::open(path, 9600); }
    // One request and what comes back within a generous time for `count` bytes.
    QByteArray ask(const char *request, qsizetype count)
    {
        send(withCrc(hex(request)));
        return read(count);
    }
};

QString cliPath()
{
    return qEnvironmentVariable("TAVEN9_CLI");
}

ProgramRun cliOn(const QString &port, const QStringList &arguments)
{
    return runProgram(cliPath(), QStringList{QStringLiteral("--port"), port} + arguments);
}

// What a program that has ended left: its status and all it wrote.
ProgramRun ended(QProcess &process)
{
    ProgramRun run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QByteArray statusReport(const ProgramRun &run, int expected)
{
    return QStringLiteral("exit status %1, expected %2; standard error:\n%3")
        .arg(run.status)
        .arg(expected)
        .arg(run.err)
        .toUtf8();
}

// The simulator has read everything sent to it before this (its first report comes after it)
// and has sent every reply it owes (the second report): nothing is on its way on the line.
bool lineQuiet(SimProcess &sim)
{
    sim.stat("requests");
    return sim.stat("replies") == sim.writtenStat("requests");
}

// The rows of a log, the header first; every row must be complete.
QList<QStringList> csvRows(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    QList<QStringList> rows;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows << line.split(QLatin1Char(','));
    return rows;
}

} // namespace

// A program's exit status; when it is not the one expected, what the program said on standard
// error goes into the failure.
#define COMPARE_STATUS(run, expected)                                                              \
    QVERIFY2((run).status == (expected), statusReport((run), (expected)).constData())

class TestBus : public QObject
{
    Q_OBJECT

private:
    // `sim` as a Modbus TCP gateway in front of `stations`, and taven9-cli through it.
    static ProgramRun scanThroughAGateway(SimProcess &sim, const char *stations,
                                          const char *command)
    {
        if (!sim.start(args("--line-timing --listen-modbus-tcp 127.0.0.1:0 --stations") +
                       args(stations)))
            return {};
        return runProgram(cliPath(), QStringList{QStringLiteral("--port"),
                                                 QStringLiteral("modbus-tcp://") + sim.nextLine()} +
                                         args(command));
    }

private slots:
    void initTestCase() { QVERIFY(QFileInfo(qEnvironmentVariable("TAVEN9_SIM")).isExecutable()); }

    // Each station answers its own address with its own registers and temperatures; a write to
    // one leaves the others as they were; an address nobody has gets nothing.
    void stationsAnswerEachForItself()
    {
        SimProcess sim;
        QVERIFY(sim.start(FixedTemps + args("--stations 1,2,7 --temps 2:30.0,30.1,30.2,30.3")));
        BusLine line;
        QVERIFY(line.open(sim.slavePath()));
        QCOMPARE(line.ask("010300280003", 11), withCrc(hex("01030600FBFFFBF800")));
        QCOMPARE(line.ask("020300280003", 11), withCrc(hex("020306012D012E012F")));
        QCOMPARE(line.ask("070300010001", 7), withCrc(hex("0703020007")));

        QCOMPARE(line.ask("02060002012C", 8), withCrc(hex("02060002012C")));
        QCOMPARE(line.ask("020300020001", 7), withCrc(hex("020302012C")));
        QCOMPARE(line.ask("070300020001", 7), withCrc(hex("070302000A")));

        line.send(withCrc(hex("030300010001")));
        QTRY_COMPARE_WITH_TIMEOUT(sim.stat("other_station"), 1, 5000);
        QCOMPARE(line.read(1, 100), QByteArray());

        QCOMPARE(sim.stat("station_1_requests"), 1);
        QCOMPARE(sim.stat("station_2_requests"), 3);
        QCOMPARE(sim.stat("station_2_writes"), 1);
        QCOMPARE(sim.stat("station_7_replies"), 2);
        QCOMPARE(sim.stat("requests"), 6);
    }

    // Station 0 reaches every station and all of them answer at once: the line carries their
    // replies laid over each other, never a frame that passes. One station alone answers it
    // cleanly, as it always has.
    void broadcastRepliesCollide()
    {
        SimProcess sim;
        QVERIFY(sim.start(FixedTemps + args("--stations 1,2")));
        BusLine line;
        QVERIFY(line.open(sim.slavePath()));
        const QByteArray probe = line.ask("000300000005", 15);
        QCOMPARE(probe.size(), 15);
        QVERIFY(!crcGood(probe));
        QVERIFY(!crcGood(line.ask("000300010001", 7)));
        QCOMPARE(sim.stat("collisions"), 2);
        QCOMPARE(sim.stat("station_1_replies"), 2);
        QCOMPARE(sim.stat("station_2_replies"), 2);

        SimProcess alone;
        QVERIFY(alone.start(FixedTemps + args("--stations 5")));
        BusLine own;
        QVERIFY(own.open(alone.slavePath()));
        QCOMPARE(own.ask("000300010001", 7), withCrc(hex("0503020005")));
        QCOMPARE(alone.stat("collisions"), -1); // one station reports as it always has
    }

    // Faults for one station alone: every reply of station 2 with a damaged CRC, station 7 deaf
    // for its first three seconds and then back.
    void faultsForOneStation()
    {
        SimProcess sim;
        QVERIFY(sim.start(args("--stations 1,2,7 --bad-crc 2:1 --outage 7:0-3")));
        BusLine line;
        QVERIFY(line.open(sim.slavePath()));
        QVERIFY(crcGood(line.ask("010300010001", 7)));
        const QByteArray damaged = line.ask("020300010001", 7);
        QCOMPARE(damaged.left(5), hex("0203020002"));
        QVERIFY(!crcGood(damaged));
        line.send(withCrc(hex("070300010001")));
        QCOMPARE(line.read(1, 300), QByteArray());
        QCOMPARE(sim.stat("station_7_unheard"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(line.ask("070300010001", 7) == withCrc(hex("0703020007")), 10000);
        QCOMPARE(sim.stat("station_2_bad_crc"), 1);
        QCOMPARE(sim.stat("bad_crc"), 1);
    }

    // The scan against a scripted line that gives each verdict: a reply, a refusal, the echo
    // alone, damaged bytes, nothing, the echo followed by the reply (a 2-wire adapter), a
    // gateway's exception on a plain serial line (a refusal like any other there), a whole reply
    // from another station, one from the station asked that does not answer the read, a reply
    // under station 0, and a flood of bytes, cut as messages cut them.
    void scanGivesEachVerdict_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("expected");
        QTest::newRow("json") << "--json"
                              << QStringLiteral(R"({"address":1,"baud":9600,"verdict":"answered"}
{"address":2,"baud":9600,"verdict":"exception","exception":2}
{"address":3,"baud":9600,"verdict":"echo","echo":true}
{"address":4,"baud":9600,"verdict":"bad-crc","bytes":"04 03 02 00 04 FF FF"}
{"address":5,"baud":9600,"verdict":"silent"}
{"address":6,"baud":9600,"verdict":"answered","echo":true}
{"address":7,"baud":9600,"verdict":"exception","exception":11}
{"address":8,"baud":9600,"verdict":"other-station","station":9,"bytes":"09 03 02 00 09 99 83"}
{"address":9,"baud":9600,"verdict":"not-this-read","bytes":"09 03 04 00 09 00 00 A3 F1"}
{"address":10,"baud":9600,"verdict":"other-station","station":0,"bytes":"00 03 02 00 0A 05 83"}
{"address":11,"baud":9600,"verdict":"bad-crc","bytes":"AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA","bytesInAll":100}
)");
        QTest::newRow("text") << "" << QStringLiteral(R"(address 1 baud 9600 answered
address 2 baud 9600 exception 02 非法数据地址
address 3 baud 9600 echo
address 4 baud 9600 bad-crc 04 03 02 00 04 FF FF
address 5 baud 9600 silent
address 6 baud 9600 answered
address 7 baud 9600 exception 11 网关：变送器没有应答
address 8 baud 9600 other-station 9 09 03 02 00 09 99 83
address 9 baud 9600 not-this-read 09 03 04 00 09 00 00 A3 F1
address 10 baud 9600 other-station 0 00 03 02 00 0A 05 83
address 11 baud 9600 bad-crc AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA …（共 100 字节）
)");
    }
    void scanGivesEachVerdict()
    {
        QFETCH(QString, form);
        QFETCH(QString, expected);
        PtyPeer peer;
        QVERIFY(peer.isValid());
        QProcess cli;
        cli.start(cliPath(), QStringList{QStringLiteral("--port"), peer.slavePath()} +
                                 args("scan --from 1 --to 11 --window 150") +
                                 QStringList(form).filter(QStringLiteral("-")));
        QVERIFY(cli.waitForStarted());
        QByteArray heard;
        QList<quint8> asked;
        while (!cli.waitForFinished(2)) {
            heard += peer.readAvailable();
            while (heard.size() >= 8) {
                const QByteArray request = heard.left(8);
                heard.remove(0, 8);
                const quint8 station = quint8(request[0]);
                asked << station;
                QByteArray bad = hex("0403020004FFFF");
                switch (station) {
                case 1:
                    peer.write(withCrc(hex("0103020001")));
                    break;
                case 2:
                    peer.write(withCrc(hex("028302")));
                    break;
                case 3:
                    peer.write(request);
                    break;
                case 4:
                    peer.write(bad);
                    break;
                case 6:
                    peer.write(request + withCrc(hex("0603020006")));
                    break;
                case 7:
                    peer.write(withCrc(hex("07830B")));
                    break;
                case 8:
                    peer.write(withCrc(hex("0903020009")));
                    break;
                case 9:
                    peer.write(withCrc(hex("09030400090000")));
                    break;
                case 10:
                    peer.write(withCrc(hex("000302000A")));
                    break;
                case 11:
                    peer.write(QByteArray(100, '\xAA'));
                    break;
                default:
                    break;
                }
            }
        }
        const ProgramRun run = ended(cli);
        COMPARE_STATUS(run, 0);
        // Each address once: nothing is asked again.
        QCOMPARE(asked, (QList<quint8>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        QCOMPARE(run.out, expected);
    }

    // The bus of the README: stations 1, 2, 7 and 247 on the wire's own timing, station 7 with a
    // damaged CRC on every reply. Every address gets its line, exactly those four say something.
    void scanFindsTheStationsOfABus()
    {
        SimProcess sim;
        QVERIFY(sim.start(args("--stations 1,2,7,247 --line-timing --bad-crc 7:1 --temps "
                               "2:30.0,30.1,30.2,30.3")));
        const ProgramRun run = cliOn(sim.slavePath(), args("scan --csv --read temps"));
        COMPARE_STATUS(run, 0);
        QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 248);
        QCOMPARE(lines.takeFirst(),
                 QStringLiteral("address,baud,verdict,exception_code,temp1_°C,temp2_°C,temp3_°C,"
                                "bytes"));
        QStringList heard;
        for (const QString &line : lines)
            if (!line.contains(QLatin1String(",silent,")))
                heard << line;
        QCOMPARE(heard.size(), 4);
        QVERIFY(heard[0].startsWith(QLatin1String("1,9600,answered,,")));
        QCOMPARE(heard[1], QStringLiteral("2,9600,answered,,30.1,30.2,30.3,"));
        QCOMPARE(heard[2], QStringLiteral("7,9600,bad-crc,,,,,07 03 02 00 07 71 79"));
        QVERIFY(heard[3].startsWith(QLatin1String("247,9600,answered,,")));
        QCOMPARE(lines[2], QStringLiteral("3,9600,silent,,,,,"));
        // Before it starts: the estimate and the wire's floor.
        QVERIFY2(run.err.contains(QStringLiteral("线路下限 4.0 秒")), qPrintable(run.err));
        // Each address once, and the temperatures of each station that answered; unless a
        // station answered after its wait on a busy machine, was asked again, and the scan said so.
        if (!run.err.contains(QStringLiteral("在等待结束后才应答"))) {
            QCOMPARE(sim.stat("other_station"), 247 - 4);
            QCOMPARE(sim.stat("requests"), 4 + 3);
        }
    }

    // Each address waits the line time and a margin for what carries the line, which the first
    // line says: a few ms on a pseudo-terminal, a few characters more on a built-in UART, an
    // FTDI adapter's latency timer and a few ms, 20 ms where the adapter's timing is not known
    // (drivers faked here for the pseudo-terminal). --window gives the margin, added to the line
    // time, so that a short one still finds the stations; one shorter than the adapter's latency
    // timer gets a note. Stations that answer 12 ms late are found all the same.
    void scanMarginFollowsThePort_data()
    {
        QTest::addColumn<QString>("bus"); // the faked driver's; empty: none faked
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QByteArray>("latency"); // an FTDI adapter's latency_timer; empty: none
        QTest::addColumn<QString>("options");    // the simulator's | the scan's
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("note");
        const QString usb = QStringLiteral("usb-serial");
        const QString ftdi = QStringLiteral("ftdi_sio");
        QTest::newRow("pseudo-terminal") << ""
                                         << "" << QByteArray() << "|"
                                         << "加 2 毫秒余量，端口为伪终端，字节即刻传过；"
                                         << "";
        QTest::newRow("FTDI, 16 ms") << usb << ftdi << QByteArray("16\n") << "|"
                                     << "加 18 毫秒余量，端口为FTDI 适配器，其 latency_timer 为 "
                                        "16 毫秒；"
                                     << "";
        QTest::newRow("FTDI, 1 ms") << usb << ftdi << QByteArray("1\n") << "|"
                                    << "加 3 毫秒余量，端口为FTDI 适配器，其 latency_timer 为 1 "
                                       "毫秒；"
                                    << "";
        QTest::newRow("FTDI, no timer") << usb << ftdi << QByteArray() << "|"
                                        << "加 20 毫秒余量，端口为FTDI 适配器，其 latency_timer "
                                           "无法读取"
                                        << "";
        QTest::newRow("another USB adapter")
            << usb << "cp210x" << QByteArray() << "|"
            << "加 20 毫秒余量，端口为USB 适配器（驱动 cp210x），收到的字节可能被扣留最多 16 毫秒；"
            << "";
        QTest::newRow("built-in UART")
            << "serial-base"
            << "port" << QByteArray() << "|"
            << "加 7 毫秒余量，端口为内置 UART（驱动 port），收到的字节在 4 个字符时间内交出；"
            << "";
        QTest::newRow("another bus") << "spi"
                                     << "sc16is7xx" << QByteArray() << "|"
                                     << "加 20 毫秒余量，端口为类型不明的设备"
                                     << "";
        QTest::newRow("--window 5") << ""
                                    << "" << QByteArray() << "|--window 5"
                                    << "加 --window 所给的余量 5 毫秒；"
                                    << "";
        QTest::newRow("--window 5, FTDI at 16 ms")
            << usb << ftdi << QByteArray("16\n") << "|--window 5"
            << "加 --window 所给的余量 5 毫秒；"
            << "注意：--window 5 毫秒短于端口的 FTDI 适配器扣留收到字节的 16 毫秒";
        QTest::newRow("answering 12 ms late") << ""
                                              << "" << QByteArray() << "--delay 12|"
                                              << "加 2 毫秒余量，端口为伪终端"
                                              << "站 1 在等待结束后才应答，比线路时间晚 ";
    }
    void scanMarginFollowsThePort()
    {
        QFETCH(QString, bus);
        QFETCH(QString, driver);
        QFETCH(QByteArray, latency);
        QFETCH(QString, options);
        QFETCH(QString, plan);
        QFETCH(QString, note);
        SimProcess sim;
        QVERIFY(sim.start(
            args("--stations 1,2 --line-timing") +
            options.section(QLatin1Char('|'), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts)));
        QTemporaryDir sys;
        if (!bus.isEmpty()) {
            const QString device =
                fakeTtyDriver(sys.path(), QFileInfo(sim.slavePath()).fileName(), bus, driver);
            QVERIFY(!device.isEmpty());
            QFile timer(device + QStringLiteral("/latency_timer"));
            QVERIFY(latency.isEmpty() ||
                    (timer.open(QIODevice::WriteOnly) && timer.write(latency) == latency.size()));
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVEN9_SYS_DIR"), sys.path());
        const ProgramRun run = runProgram(
            cliPath(),
            QStringList{QStringLiteral("--port"), sim.slavePath()} +
                options.section(QLatin1Char('|'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts) +
                args("scan --to 3"),
            environment);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QStringLiteral("address 1 baud 9600 answered\n"
                                         "address 2 baud 9600 answered\n"
                                         "address 3 baud 9600 silent\n"));
        const QString first = run.err.section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(first.contains(plan), qPrintable(run.err));
        if (note.isEmpty())
            QVERIFY2(!run.err.contains(QStringLiteral("短于")), qPrintable(run.err));
        else
            QVERIFY2(run.err.contains(note), qPrintable(run.err));
    }

    // A station that answers later than the margin (25 ms here, where a pseudo-terminal's margin
    // is a few ms) is found all the same: its reply, come in a later address's wait or after the
    // last one, sends the scan back to it with a wider margin. Every address gets one verdict, in
    // order, and the late reply counts for no other address.
    void scanAsksALateStationAgain_data()
    {
        QTest::addColumn<int>("to");
        QTest::newRow("then two more addresses") << 5;
        QTest::newRow("the last address") << 3;
    }
    void scanAsksALateStationAgain()
    {
        QFETCH(int, to);
        PtyPeer peer;
        QVERIFY(peer.isValid());
        QProcess cli;
        cli.start(cliPath(), QStringList{QStringLiteral("--port"), peer.slavePath()} +
                                 args("--json scan --from 1 --read temps --to") +
                                 QStringList{QString::number(to)});
        QVERIFY(cli.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        QList<QPair<qint64, QByteArray>> due; // replies and when they go
        QByteArray heard;
        int askedStation3 = 0;
        while (!cli.waitForFinished(1)) {
            heard += peer.readAvailable();
            while (heard.size() >= 8) {
                const QByteArray request = heard.left(8);
                heard.remove(0, 8);
                if (request[0] != 3)
                    continue;
                const bool probe = request == withCrc(hex("030300010001"));
                askedStation3 += probe ? 1 : 0;
                due << qMakePair(clock.elapsed() + 25,
                                 withCrc(hex(probe ? "0303020003" : "03030600FB00FC00FD")));
            }
            while (!due.isEmpty() && due.front().first <= clock.elapsed())
                peer.write(due.takeFirst().second);
        }
        QCOMPARE(cli.exitCode(), 0);
        const QString expected = QStringLiteral(R"({"address":1,"baud":9600,"verdict":"silent"}
{"address":2,"baud":9600,"verdict":"silent"}
{"address":3,"baud":9600,"verdict":"answered","temps":[25.1,25.2,25.3]}
{"address":4,"baud":9600,"verdict":"silent"}
{"address":5,"baud":9600,"verdict":"silent"}
)");
        QCOMPARE(QString::fromUtf8(cli.readAllStandardOutput()),
                 expected.section(QLatin1Char('\n'), 0, to - 1) + QLatin1Char('\n'));
        QCOMPARE(askedStation3, 2);
        QVERIFY(QString::fromUtf8(cli.readAllStandardError())
                    .contains(QStringLiteral("站 3 在等待结束后才应答")));
    }

    // Through a Modbus TCP gateway the gateway answers for every address, with exception 0B
    // where no station did, after its own wait: the scan waits for it, so each station is found
    // and an address without one is silent, not a station.
    void scanBehindAGateway()
    {
        SimProcess sim;
        const ProgramRun run = scanThroughAGateway(sim, "1,3", "--json scan --to 4");
        COMPARE_STATUS(run, 0);
        QCOMPARE(run.out, QStringLiteral(R"({"address":1,"baud":9600,"verdict":"answered"}
{"address":2,"baud":9600,"verdict":"silent","exception":11,"gateway":true}
{"address":3,"baud":9600,"verdict":"answered"}
{"address":4,"baud":9600,"verdict":"silent","exception":11,"gateway":true}
)"));
    }

    // Through a gateway each address waits seconds: progress comes once a second, and no line of
    // it twice.
    void scanProgressComesOnce()
    {
        SimProcess sim;
        const ProgramRun run = scanThroughAGateway(sim, "1", "scan --from 2 --to 3");
        QCOMPARE(run.status, 1);
        const QStringList progress =
            run.err.split(QLatin1Char('\n')).filter(QStringLiteral("扫描中："));
        QVERIFY2(progress.size() >= 2, qPrintable(run.err));
        QCOMPARE(QSet<QString>(progress.begin(), progress.end()).size(), progress.size());
    }

    // A forgotten rate: every rate of the transmitter, the sweep's floor first; none found is 1.
    void scanOverAllRates()
    {
        SimProcess sim;
        QVERIFY(sim.start(args("--stations 3 --baud 38400")));
        const ProgramRun run = cliOn(sim.slavePath(), args("scan --rates all --from 2 --to 4"));
        COMPARE_STATUS(run, 0);
        QStringList answered;
        for (const QString &line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!line.endsWith(QLatin1String(" silent")))
                answered << line;
        QCOMPARE(answered, QStringList{QStringLiteral("address 3 baud 38400 answered")});
        QCOMPARE(run.out.count(QLatin1Char('\n')), 3 * 12);
        QVERIFY(run.err.contains(QLatin1String("9600 19200 115200")));

        const ProgramRun listed =
            cliOn(sim.slavePath(), args("scan --rates 38400,9600 --from 3 --to 3"));
        COMPARE_STATUS(listed, 0);
        QCOMPARE(listed.out, QStringLiteral("address 3 baud 38400 answered\n"
                                            "address 3 baud 9600 silent\n"));

        const ProgramRun none = cliOn(sim.slavePath(), args("scan --from 5 --to 6 --baud 38400"));
        COMPARE_STATUS(none, 1);
        QCOMPARE(none.out, QStringLiteral("address 5 baud 38400 silent\n"
                                          "address 6 baud 38400 silent\n"));
    }

    // Ctrl-C keeps what was found and says where it stopped.
    void scanInterrupted()
    {
        SimProcess sim;
        QVERIFY(sim.start(args("--stations 1 --line-timing")));
        QProcess cli;
        cli.start(cliPath(), QStringList{QStringLiteral("--port"), sim.slavePath()} +
                                 args("--baud 9600 scan"));
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += cli.readAllStandardOutput()).count('\n') >= 3, 20000);
        ::kill(pid_t(cli.processId()), SIGINT);
        QVERIFY(cli.waitForFinished(20000));
        QCOMPARE(cli.exitCode(), 128 + SIGINT);
        out += cli.readAllStandardOutput();
        QVERIFY(out.startsWith("address 1 baud 9600 answered\naddress 2 baud 9600 silent\n"));
        QVERIFY(out.endsWith('\n'));
        QVERIFY(out.count('\n') < 247);
        QVERIFY(QString::fromUtf8(cli.readAllStandardError()).contains(QStringLiteral("中断")));
    }

    // Three stations in one queue, station 2 switched off for a while: rows for 1 and 7 keep
    // coming, 2 gets gap rows and comes back by itself. Killed hard, the log is whole; run again,
    // it is appended to.
    void watchSeveralStationsIntoALog()
    {
        SimProcess sim;
        QVERIFY(sim.start(args("--stations 1,2,7 --line-timing --outage 2:3-5 --temps "
                               "7:7.0,7.1,7.2,7.3")));
        const QString log = sim.dirPath() + QStringLiteral("/log.csv");
        QProcess cli;
        cli.start(cliPath(), QStringList{QStringLiteral("--port"), sim.slavePath()} +
                                 args("--address 1,2,7 --every 0.2 watch --csv") +
                                 QStringList{log});
        // Station 2 has missed readings and answers again afterwards.
        const auto returned = [&log] {
            bool gap = false;
            for (const QStringList &row : csvRows(log)) {
                if (row.value(2) == QLatin1String("2"))
                    gap = gap || row.value(9) != QLatin1String("ok");
                if (gap && row.value(2) == QLatin1String("2") &&
                    row.value(9) == QLatin1String("ok"))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(returned(), 30000);
        cli.kill();
        QVERIFY(cli.waitForFinished());
        // The request it sent last may still wait for its reply: a reply that came now would
        // reach the next program to open the port, in the middle of its own request.
        QTRY_VERIFY_WITH_TIMEOUT(lineQuiet(sim), 10000);

        QList<QStringList> rows = csvRows(log);
        QCOMPARE(rows.takeFirst().join(QLatin1Char(',')),
                 QStringLiteral("utc,monotonic_s,station,port,port_id,baud,temp1_°C,temp2_°C,"
                                "temp3_°C,status"));
        QMap<QString, int> okRows;
        QStringList statuses;
        for (const QStringList &row : rows) {
            QCOMPARE(row.size(), 10);
            QVERIFY(QDateTime::fromString(row[0], Qt::ISODateWithMs).isValid());
            if (row[9] == QLatin1String("ok"))
                ++okRows[row[2]];
            else
                statuses << row[2] + QLatin1Char(' ') + row[9];
            if (row[2] == QLatin1String("7") && row[9] == QLatin1String("ok"))
                QCOMPARE(row.mid(6, 3), (QStringList{"7.1", "7.2", "7.3"}));
        }
        QVERIFY2(statuses.first() == QLatin1String("2 timeout"), qPrintable(statuses.join('|')));
        for (const QString &status : statuses)
            QVERIFY(status.startsWith(QLatin1String("2 ")));
        // 1 and 7 kept their period: as many readings each, give or take the one in flight.
        QVERIFY(qAbs(okRows["1"] - okRows["7"]) <= 1);
        QVERIFY(okRows["1"] >= 10);

        const ProgramRun again =
            cliOn(sim.slavePath(), args("--address 1 --count 1 watch --csv") + QStringList{log});
        COMPARE_STATUS(again, 0);
        const QList<QStringList> appended = csvRows(log);
        QCOMPARE(appended.size(), rows.size() + 2);
        QCOMPARE(appended.last().value(2), QStringLiteral("1"));
        QCOMPARE(appended.last().value(9), QStringLiteral("ok"));
    }

    // Refused before anything is sent: a log that cannot be written, a period the line cannot
    // serve (the message gives the floor), a list of stations for another command.
    // The adapter pulled and plugged in again under the same COM number: a gap for each station,
    // then readings again; the log, when there is one, never closed.
    void watchGoesOnThroughAReplug_data()
    {
        QTest::addColumn<bool>("csv");
        QTest::newRow("log") << true;
        QTest::newRow("standard output") << false;
    }
    void watchGoesOnThroughAReplug()
    {
        QFETCH(bool, csv);
        PortsDirectory ports;
        const QString com3 = ports.path() + QStringLiteral("/com3");
        auto first = std::make_unique<SimProcess>();
        QVERIFY(first->start(args("--stations 1,2 --link") + QStringList{com3}));
        const QString log = ports.path() + QStringLiteral("/log.csv");
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVEN9_PORTS_DIR"), ports.path());
        cli.setProcessEnvironment(environment);
        cli.start(cliPath(), args("--port COM3 --address 1,2 --every 0.2 watch") +
                                 (csv ? QStringList{QStringLiteral("--csv"), log} : QStringList()));
        QString out;
        // What each row says: the log's status column, or the word after "address N".
        const auto statuses = [&] {
            QStringList all;
            if (csv) {
                for (const QStringList &row : csvRows(log))
                    all << row.value(9);
                return all;
            }
            out += QString::fromUtf8(cli.readAllStandardOutput());
            for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QString word = line.section(QLatin1Char(' '), 2, 2);
                all << (word == QLatin1String("temps") ? QStringLiteral("ok") : word);
            }
            return all;
        };
        QTRY_VERIFY_WITH_TIMEOUT(statuses().count(QStringLiteral("ok")) >= 4, 20000);
        first.reset();
        QTRY_COMPARE_WITH_TIMEOUT(statuses().count(QStringLiteral("port-lost")), 2, 20000);
        QCOMPARE(cli.state(), QProcess::Running);
        SimProcess second;
        QVERIFY(second.start(args("--stations 1,2 --link") + QStringList{com3}));
        QTRY_VERIFY_WITH_TIMEOUT(statuses().lastIndexOf(QStringLiteral("ok")) >
                                     statuses().lastIndexOf(QStringLiteral("port-lost")) + 2,
                                 20000);
        ::kill(pid_t(cli.processId()), SIGTERM);
        QVERIFY(cli.waitForFinished(20000));
        QCOMPARE(cli.exitCode(), 128 + SIGTERM);
        if (csv)
            QCOMPARE(statuses().count(QStringLiteral("status")), 1);
    }

    // A log that takes nothing is refused before the port is opened: a scratch node of
    // /dev/full, a FIFO, a link that another user planted in a shared folder.
    void logThatTakesNothingIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("a scratch node of /dev/full") << "full" << QStringLiteral("是字符设备");
        QTest::newRow("a FIFO") << "fifo" << QStringLiteral("是命名管道");
        QTest::newRow("a link planted in a sticky folder")
            << "planted"
            << QStringLiteral("是用户 nobody 在人人可写的粘滞文件夹中的符号链接；不跟随这样的链接");
    }
    void logThatTakesNothingIsRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        const ScratchName scratch(kind);
        const QString &path = scratch.path;
        if (path.isEmpty())
            QSKIP("only root makes device nodes and links of another user");
        const Entry before = entryAt(path);
        SimProcess sim;
        QVERIFY(sim.start(args("--stations 1,2")));
        const ProgramRun run =
            cliOn(sim.slavePath(), args("--address 1,2 --count 2 watch --csv") << path);
        QCOMPARE(run.err, QStringLiteral("taven9-cli: --csv %1：无法写入（%2），未发送任何请求\n")
                              .arg(path, said));
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, QString());
        QCOMPARE(sim.stat("requests"), 0);
        QVERIFY(entryAt(path) == before);
        QVERIFY(scratch.targetKept());
    }

    // A log on a disk that fills up: a row that does not go whole is taken back out, so that
    // every line of the file stays whole (one whose last row had no line end gets one first);
    // the watch goes on with its readings on standard output, says so once (not more than once
    // a minute), and ends with status 6 and how many rows were lost.
    void logThatFillsUpKeepsWholeRows()
    {
        SimProcess sim;
        QVERIFY(sim.start(args("--stations 1,2")));
        const QString log = sim.dirPath() + QStringLiteral("/log.csv");
        const QByteArray header =
            "utc,monotonic_s,station,port,port_id,baud,temp1_°C,temp2_°C,temp3_°C,status\n";
        const QByteArray unfinished = "2026-12-31T16:57:57.070Z,3876.863,1,COM1,,9600,24.7,";
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(header + unfinished);
        file.close();
        // Room for the line end and a few rows more.
        const rlim_t room = rlim_t(header.size() + unfinished.size() + 1 + 200);
        const ProgramRun run =
            runProgram(cliPath(),
                       QStringList{QStringLiteral("--port"), sim.slavePath()} +
                               args("--address 1,2 --every 0.2 --count 5 watch --csv")
                           << log,
                       QProcessEnvironment::systemEnvironment(), [room] {
                           std::signal(SIGXFSZ, SIG_IGN);
                           const rlimit limit{room, RLIM_INFINITY};
                           ::setrlimit(RLIMIT_FSIZE, &limit);
                       });
        COMPARE_STATUS(run, 6);
        QCOMPARE(run.out.count(QStringLiteral(" temps ")), 10);
        QCOMPARE(run.err.count(QStringLiteral("监视继续进行")), 1);
        file.open(QIODevice::ReadOnly);
        const QByteArray written = file.readAll();
        QVERIFY(written.startsWith(header + unfinished + '\n'));
        QVERIFY(written.endsWith('\n'));
        const QList<QByteArray> rows =
            written.mid(header.size() + unfinished.size() + 1).split('\n');
        for (const QByteArray &row : rows)
            QVERIFY2(row.isEmpty() || row.count(',') == 9, row.constData());
        const qsizetype logged = rows.size() - 1;
        QVERIFY(logged > 0 && logged < 10);
        QVERIFY2(run.err.endsWith(QStringLiteral("taven9-cli: --csv %1：有 %2 行未能写入日志\n")
                                      .arg(log)
                                      .arg(10 - logged)),
                 qPrintable(run.err));
    }

    // Station 1 answers after its wait, while station 2 is being asked: its late frame does not
    // cost station 2 its reading, whose reply follows within the wait.
    void watchHearsPastAnotherStationsFrame()
    {
        SimProcess sim;
        QVERIFY(sim.start(
            args("--stations 1,2 --line-timing --delay 1:55 --temps 2:20.0,20.5,21.5,22.5")));
        const ProgramRun run =
            cliOn(sim.slavePath(), args("--address 1,2 --every 0.3 --count 3 watch"));
        COMPARE_STATUS(run, 0);
        const QStringList second =
            run.out.split(QLatin1Char('\n')).filter(QStringLiteral("address 2 "));
        QCOMPARE(second.size(), 3);
        for (const QString &line : second)
            QCOMPARE(line, QStringLiteral("address 2 temps 20.5 21.5 22.5"));
    }

    // Ended by a signal while a station's reply is on its way: the reply is let come and is
    // logged as the reading it is, not as the station's time-out.
    void watchEndedMidRequestLogsTheReply()
    {
        SimProcess sim;
        QVERIFY(sim.start(args("--stations 1 --line-timing --delay 300")));
        const QString log = sim.dirPath() + QStringLiteral("/log.csv");
        QProcess cli;
        cli.start(cliPath(), QStringList{QStringLiteral("--port"), sim.slavePath()} +
                                 args("--address 1 --window 600 --every 1 watch --csv") +
                                 QStringList{log});
        // The request is with the transmitter; its reply comes 300 ms later.
        QTRY_COMPARE_WITH_TIMEOUT(sim.stat("requests"), qint64(1), 20000);
        ::kill(pid_t(cli.processId()), SIGTERM);
        QVERIFY(cli.waitForFinished(20000));
        QCOMPARE(cli.exitCode(), 128 + SIGTERM);
        const QList<QStringList> rows = csvRows(log);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.last().value(9), QStringLiteral("ok"));
    }

    void watchRefusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("log in a missing directory")
            << args("--address 1,2 watch --csv /nonexistent/log.csv") << "/nonexistent/log.csv";
        QTest::newRow("log is a directory") << args("watch --csv /tmp") << "--csv /tmp";
        QTest::newRow("period below the floor")
            << args("--address 1,2,7 --every 0.1 watch") << "132 毫秒";
        QTest::newRow("several stations for read")
            << args("--address 1,2 read temps") << "--address";
        QTest::newRow("--csv without a file") << args("watch --csv") << "--csv";
        QTest::newRow("--rates with --baud") << args("--baud 9600 scan --rates all") << "--rates";
        QTest::newRow("--from above --to") << args("scan --from 9 --to 3") << "--from";
        QTest::newRow("--from for read") << args("--from 3 read temps") << "--from";
        QTest::newRow("--rates all for search") << args("search --rates all") << "--rates";
    }
    void watchRefusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        SimProcess sim;
        QVERIFY(sim.start(args("--stations 1,2,7")));
        const ProgramRun run = cliOn(sim.slavePath(), arguments);
        COMPARE_STATUS(run, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QCOMPARE(sim.stat("requests") + sim.stat("other_station"), 0);
    }

    // The rate search on a bus of two: their answers to station 0 collide, so it finds nothing,
    // makes up no station, and says why that may be.
    void searchOnABusFindsNoFalseStation()
    {
        SimProcess sim;
        QVERIFY(sim.start(args("--stations 1,2")));
        const ProgramRun run = cliOn(sim.slavePath(), args("search"));
        COMPARE_STATUS(run, 1);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(QStringLiteral("在 9600 波特收到了字节")), qPrintable(run.err));
        QVERIFY(run.err.contains(QLatin1String("scan")));
    }

    void refusesBadStations_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("named");
        QTest::newRow("twice the same") << args("--stations 1,2,1") << "--stations";
        QTest::newRow("station 0") << args("--stations 0,1") << "--stations";
        QTest::newRow("station 248") << args("--stations 248") << "--stations";
        QTest::newRow("empty entry") << args("--stations 1,,2") << "--stations";
        QTest::newRow("with --address") << args("--address 3 --stations 1,2") << "--address";
        QTest::newRow("fault for a station not there")
            << args("--stations 1,2 --bad-crc 9:1") << " 9 ";
        QTest::newRow("prefix 0") << args("--delay 0:5") << "--delay";
        QTest::newRow("outage backwards") << args("--stations 1,2 --outage 2:5-3") << "--outage";
        QTest::newRow("outage without station") << args("--outage 3-5") << "--outage";
    }
    void refusesBadStations()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, named);
        const ProgramRun run = runProgram(qEnvironmentVariable("TAVEN9_SIM"), arguments);
        COMPARE_STATUS(run, 2);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(named), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestBus)
#include "tst_bus.moc"
