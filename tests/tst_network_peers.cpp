#include "bytes.h"
#include "expected.h"
#include "loopbackpeers.h"
#include "programrun.h"
#include "simprocess.h"
#include "windowdriver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cmath>
#include <csignal>
#include <memory>

namespace {

QString cliPath()
{
    return qEnvironmentVariable("TAVEN9_CLI");
}

ProgramRun runCli(const QStringList &arguments)
{
    return runProgram(cliPath(), arguments);
}

QStringList args(const QString &line)
{
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// ser2net serving the transmitter's terminal on two loopback ports, from a configuration the test
// writes: one with Telnet and RFC 2217, one raw.
struct Ser2net : Background
{
    QTemporaryDir dir;
    quint16 rfc2217Port = 0;
    quint16 rawPort = 0;

    bool start(const QString &device)
    {
        rfc2217Port = freeLoopbackPort();
        rawPort = freeLoopbackPort();
        QFile config(dir.filePath(QStringLiteral("ser2net.yaml")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QStringLiteral("connection: &rfc2217\n"
                                    "  accepter: telnet(rfc2217),tcp,127.0.0.1,%1\n"
                                    "  connector: serialdev,%3,9600n81,local\n"
                                    "connection: &raw\n"
                                    "  accepter: tcp,127.0.0.1,%2\n"
                                    "  connector: serialdev,%3,9600n81,local\n")
                         .arg(rfc2217Port)
                         .arg(rawPort)
                         .arg(device)
                         .toUtf8());
        config.close();
        // What it says (about mDNS, which it cannot start here) is kept beside its configuration.
        process.setStandardOutputFile(dir.filePath(QStringLiteral("ser2net.log")));
        process.setStandardErrorFile(dir.filePath(QStringLiteral("ser2net.log")),
                                     QIODevice::Append);
        process.start(QStringLiteral("ser2net"),
                      {QStringLiteral("-n"), QStringLiteral("-d"), QStringLiteral("-c"),
                       config.fileName(), QStringLiteral("-P"),
                       dir.filePath(QStringLiteral("ser2net.pid"))});
        return process.waitForStarted(10000) && waitListening(rfc2217Port, process) &&
               waitListening(rawPort, process);
    }
    QString url(const char *scheme) const
    {
        const bool rfc2217 = qstrcmp(scheme, "rfc2217") == 0;
        return QStringLiteral("%1://127.0.0.1:%2")
            .arg(QLatin1String(scheme))
            .arg(rfc2217 ? rfc2217Port : rawPort);
    }
};

const QString FixedTempsText = QStringLiteral("temps 25.1 -0.5 错误\n");

// A helper script of the tests, run by Debian's Python, which has python3-serial: its port comes
// on the first line of its output.
struct Helper : Background
{
    quint16 port = 0;

    bool start(const QString &script, const QStringList &arguments)
    {
        process.start(QStringLiteral("/usr/bin/python3"),
                      QStringList{QFINDTESTDATA(script)} + arguments);
        if (!process.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(20000);
        while (!process.canReadLine() && !deadline.hasExpired() &&
               process.state() == QProcess::Running)
            process.waitForReadyRead(100);
        port = quint16(QString::fromLatin1(process.readLine()).trimmed().toUInt());
        return port > 0;
    }
    QString url() const { return QStringLiteral("rfc2217://127.0.0.1:%1").arg(port); }
};

// What crossed a proxy (tests/byte_proxy.py), each way of each connection as one run of bytes.
struct ProxyLog
{
    int connections = 0;
    QByteArray toServer;
    QByteArray fromServer;
};

ProxyLog readProxyLog(const QString &path)
{
    ProxyLog log;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return log;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2)
            continue;
        log.connections = qMax(log.connections, fields[0].toInt());
        const QByteArray bytes = QByteArray::fromHex(line.mid(fields[0].size() + 3));
        (fields[1] == ">" ? log.toServer : log.fromServer) += bytes;
    }
    return log;
}

} // namespace

class TestNetworkPeers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(cliPath()));
        // Installed by scripts/setup.sh for the tests.
        for (const char *peer : {"ser2net", "mbpoll"})
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(peer)).isEmpty(), peer);
    }

    // taven9-cli through a real device server: the transmitter answers at its own rate, which
    // RFC 2217 set on its terminal (43000 too); the raw port carries the frames as they are.
    void readsThroughSer2net_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("simRate");
        QTest::addColumn<QString>("options");
        QTest::newRow("rfc2217 at 9600") << "rfc2217"
                                         << "9600"
                                         << "";
        QTest::newRow("rfc2217 at 43000") << "rfc2217"
                                          << "43000"
                                          << "--baud 43000";
        QTest::newRow("rfc2217 at 115200") << "rfc2217"
                                           << "115200"
                                           << "--baud 115200";
        QTest::newRow("socket") << "socket"
                                << "9600"
                                << "";
    }
    void readsThroughSer2net()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, simRate);
        QFETCH(QString, options);
        SimProcess transmitter;
        QVERIFY(transmitter.start(FixedTemps + args("--line-timing --baud " + simRate)));
        Ser2net server;
        QVERIFY(server.start(transmitter.slavePath()));

        const ProgramRun run = runCli(
            QStringList{QStringLiteral("--port"), server.url(scheme.toLatin1().constData())} +
            args(options + " --monitor read temps"));
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, FixedTempsText);
        // every byte of the frames crossed unchanged
        QVERIFY2(run.err.contains(QStringLiteral("接收: 01 03 06 00 FB FF FB F8 00")),
                 qPrintable(run.err));
        QCOMPARE(transmitter.stat("wrong_rate_bytes"), 0);
    }

    // The search sets each rate on the far terminal in turn and finds the transmitter where it
    // answers.
    void searchThroughSer2net_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::newRow("19200") << "19200";
        QTest::newRow("56000") << "56000";
    }
    void searchThroughSer2net()
    {
        QFETCH(QString, rate);
        SimProcess transmitter;
        QVERIFY(transmitter.start(FixedTemps + args("--line-timing --baud " + rate)));
        Ser2net server;
        QVERIFY(server.start(transmitter.slavePath()));
        const ProgramRun run =
            runCli({QStringLiteral("--port"), server.url("rfc2217"), QStringLiteral("search")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QStringLiteral("baud %1\naddress 1\ntemp 25\n").arg(rate));
        QVERIFY(transmitter.stat("wrong_rate_bytes") > 0); // it heard the rates tried before
    }

    // RFC 2217 through ser2net, as a proxy saw it: one connection for a read and for a whole
    // search; no flow control asked for with the line settings and confirmed; before every
    // request the server's received bytes purged, in the same piece as the request.
    void rfc2217AsItCrossed_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("simRate");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("rateChanges");
        QTest::newRow("read temps") << "read temps"
                                    << "9600" << 1 << 0;
        // 300 to 19200: seven probes, six rates set inside the connection
        QTest::newRow("search") << "search"
                                << "19200" << 7 << 6;
    }
    void rfc2217AsItCrossed()
    {
        QFETCH(QString, command);
        QFETCH(QString, simRate);
        QFETCH(int, requests);
        QFETCH(int, rateChanges);
        SimProcess transmitter;
        QVERIFY(transmitter.start(FixedTemps + args("--line-timing --baud " + simRate)));
        Ser2net server;
        QVERIFY(server.start(transmitter.slavePath()));
        const QString logPath = server.dir.filePath(QStringLiteral("proxy.log"));
        Helper proxy;
        QVERIFY(proxy.start(QStringLiteral("byte_proxy.py"),
                            {QString::number(server.rfc2217Port), logPath}));
        const ProgramRun run =
            runCli(QStringList{QStringLiteral("--port"), proxy.url()} + args(command));
        QCOMPARE(run.status, 0);
        QVERIFY2(
            run.out.startsWith(command == "search" ? "baud " + simRate + "\n" : FixedTempsText),
            qPrintable(run.out));
        // Every piece the program sent or took has been written down before it was passed on.
        const ProxyLog log = readProxyLog(logPath);
        QCOMPARE(log.connections, 1);
        const QByteArray noFlowControl = hex("FF FA 2C 05 01 FF F0");
        QCOMPARE(log.toServer.count(noFlowControl), 1);
        QVERIFY(log.toServer.indexOf(hex("FF FA 2C 04 01 FF F0")) <
                log.toServer.indexOf(noFlowControl));
        QCOMPARE(log.fromServer.count(hex("FF FA 2C 69 01 FF F0")), 1);
        const QByteArray purge = hex("FF FA 2C 0C 01 FF F0");
        QCOMPARE(log.toServer.count(purge), requests);
        // the probe, or the live temperatures asked of any station
        const QByteArray request =
            command == "search" ? hex("00 03 00 00 00 05 84 18") : hex("00 03 00 28 00 03 84 12");
        QCOMPARE(log.toServer.count(purge + request), requests);
        // SET-BAUDRATE: once with the line settings, then once a rate
        QCOMPARE(log.toServer.count(hex("FF FA 2C 01")), 1 + rateChanges);
    }

    // pyserial's RFC 2217 server (Debian's example) serves one client at a time: the whole search
    // is one connection, and it finds the transmitter in every run.
    void searchAgainstPyserialServer()
    {
        SimProcess transmitter;
        QVERIFY(transmitter.start(FixedTemps + args("--line-timing --baud 19200")));
        Helper server;
        server.process.setProcessChannelMode(QProcess::SeparateChannels);
        QVERIFY(server.start(QStringLiteral("rfc2217_server.py"), {transmitter.slavePath()}));
        QString said;
        for (int runNumber = 1; runNumber <= 5; ++runNumber) {
            const ProgramRun run =
                runCli({QStringLiteral("--port"), server.url(), QStringLiteral("search")});
            QVERIFY2(run.status == 0,
                     qPrintable(QStringLiteral("run %1: %2").arg(runNumber).arg(run.err)));
            QCOMPARE(run.out, QStringLiteral("baud 19200\naddress 1\ntemp 25\n"));
            // It takes the next client once it has let this one go, up to its serial read's
            // time-out (3 s) later: the next run starts then, as on a server that is free.
            QTRY_VERIFY_WITH_TIMEOUT(
                (said += QString::fromLocal8Bit(server.process.readAllStandardError()))
                        .count(QStringLiteral("Disconnected")) == runNumber,
                10000);
        }
    }

    // On a raw port the rate is the device server's: asking for one, or searching, is refused
    // with the reason, and nothing goes out. Named by its address it is a mistake on the command
    // line; through a COM entry it shows when the port is opened.
    void socketRateRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("throughEntry");
        QTest::addColumn<int>("status");
        QTest::newRow("--baud") << "--baud 19200 read temps" << false << 2;
        QTest::newRow("search") << "search" << false << 2;
        QTest::newRow("--baud, COM entry") << "--baud 19200 read temps" << true << 3;
        QTest::newRow("search, COM entry") << "search" << true << 3;
    }
    void socketRateRefused()
    {
        QFETCH(QString, command);
        QFETCH(bool, throughEntry);
        QFETCH(int, status);
        SimProcess transmitter;
        QVERIFY(transmitter.start(FixedTemps));
        Ser2net server;
        QVERIFY(server.start(transmitter.slavePath()));
        PortsDirectory ports;
        ports.map(4, server.url("socket"));
        const QString port = throughEntry ? QStringLiteral("COM4") : server.url("socket");
        const ProgramRun run = runCli(QStringList{QStringLiteral("--port"), port} + args(command));
        QCOMPARE(run.status, status);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(QStringLiteral("socket:// 线路的波特率在设备服务器上设定")),
                 qPrintable(run.err));
        QCOMPARE(transmitter.stat("requests"), 0);
    }

    // The window opens an address typed into its port box and reads the temperatures. The raw
    // port's line stays at ser2net's 9600 whatever the window's rate.
    void windowOpensTypedAddress_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("simRate");
        QTest::newRow("rfc2217") << "rfc2217"
                                 << "19200";
        QTest::newRow("socket") << "socket"
                                << "9600";
    }
    void windowOpensTypedAddress()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, simRate);
        SimProcess transmitter;
        QVERIFY(transmitter.start(FixedTemps + args("--baud " + simRate)));
        Ser2net server;
        QVERIFY(server.start(transmitter.slavePath()));
        WindowDriver tool;
        tool.type(tool.combo(QStringLiteral("ComboPort")),
                  server.url(scheme.toLatin1().constData()));
        tool.type(tool.combo(QStringLiteral("Combt")), QStringLiteral("19200"));
        tool.click(QStringLiteral("cmdOpenPort"));
        QCOMPARE(tool.messages, QStringList());
        QVERIFY(tool.w.link().PortOpen());
        QCOMPARE(tool.portControls(), OpenedPort);
        tool.click(QStringLiteral("Command8"));
        QTRY_COMPARE_WITH_TIMEOUT(tool.text(QStringLiteral("TC")), QStringLiteral("25.1"), 5000);
        QCOMPARE(tool.text(QStringLiteral("TC2")), QStringLiteral("-0.5"));
        tool.click(QStringLiteral("cmdClosePort"));
        QCOMPARE(tool.portControls(), ClosedPort);

        // the search on a raw port is refused with the reason, and nothing is opened
        tool.click(QStringLiteral("Command1"));
        if (scheme == QLatin1String("socket")) {
            QCOMPARE(tool.messages.size(), 1);
            QVERIFY(tool.messages[0].contains(QStringLiteral("socket:// 线路的波特率")));
            QVERIFY(!tool.w.search.Timer2.isActive());
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!tool.w.search.Timer2.isActive(), 20000);
            QCOMPARE(tool.messages, QStringList());
            QCOMPARE(tool.combo(QStringLiteral("bt"))->currentIndex(), 6); // 19200
        }
    }

    // The window through a Modbus TCP gateway: a read is decoded from the unit's frame, which
    // has no CRC, a write is taken as confirmed by its echo, and the monitor shows the frames as
    // they crossed the network.
    void windowThroughAGateway()
    {
        SimProcess transmitter;
        QVERIFY(transmitter.start(FixedTemps + args("--listen-modbus-tcp 127.0.0.1:0")));
        const QString gateway = transmitter.nextLine();
        WindowDriver tool;
        tool.type(tool.combo(QStringLiteral("ComboPort")),
                  QStringLiteral("modbus-tcp://") + gateway);
        tool.setText(QStringLiteral("addr"), QStringLiteral("1"));
        tool.click(QStringLiteral("cmdOpenPort"));
        QCOMPARE(tool.messages, QStringList());
        tool.click(QStringLiteral("Command8"));
        QTRY_COMPARE_WITH_TIMEOUT(tool.text(QStringLiteral("TC")), QStringLiteral("25.1"), 5000);
        QCOMPARE(tool.text(QStringLiteral("TC2")), QStringLiteral("-0.5"));
        QVERIFY2(tool.w.monitorText().endsWith(
                     QStringLiteral("接收: 00 01 00 00 00 09 01 03 06 00 FB FF FB F8 00 \r\n")),
                 qPrintable(tool.w.monitorText()));
        tool.setText(QStringLiteral("zhsj"), QStringLiteral("20"));
        tool.click(QStringLiteral("Command16"));
        QTRY_VERIFY_WITH_TIMEOUT(tool.w.monitorText().contains(QStringLiteral("接收:")), 5000);
        tool.setText(QStringLiteral("zhsj"), QString());
        tool.click(QStringLiteral("Command12"));
        QTRY_COMPARE_WITH_TIMEOUT(tool.text(QStringLiteral("zhsj")), QStringLiteral("20"), 5000);
        QCOMPARE(tool.messages, QStringList());
    }

    // `watch` through a connection that drops: what was printed stays, the program says what
    // happened and ends as on an unplugged adapter.
    void watchThroughADroppedConnection()
    {
        SimProcess transmitter;
        QVERIFY(transmitter.start(FixedTemps + args("--listen 127.0.0.1:0")));
        const QString raw = transmitter.nextLine();
        QProcess cli;
        cli.start(cliPath(), args("--port socket://" + raw + " watch --every 0.05"));
        QVERIFY(cli.waitForStarted(10000));
        QDeadlineTimer deadline(10000);
        while (!cli.canReadLine() && !deadline.hasExpired())
            cli.waitForReadyRead(100);
        QCOMPARE(QString::fromUtf8(cli.readLine()), FixedTempsText);
        transmitter.process().terminate(); // the server goes, and its connection with it
        QVERIFY(cli.waitForFinished(10000));
        QCOMPARE(cli.exitCode(), 3);
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("串口已断开")) &&
                     err.contains(QStringLiteral("网络连接已断开")),
                 qPrintable(err));
        for (const QString &line : QString::fromUtf8(cli.readAllStandardOutput()).split('\n'))
            QVERIFY(line.isEmpty() || line + '\n' == FixedTempsText);
    }

    // A scan over the network waits the connection's measured round trip and a few ms once a
    // station has answered (the plan says so and how long the round trip was), room for the
    // device server until then; it finds the stations that a wait of 50 ms finds.
    void scanWaitsTheNetworkRoundTrip()
    {
        SimProcess transmitter;
        QVERIFY(transmitter.start(args("--stations 1,2 --line-timing --listen 127.0.0.1:0")));
        const QString raw = transmitter.nextLine();
        const ProgramRun run = runCli(args("--port socket://" + raw + " scan --to 4"));
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QStringLiteral("address 1 baud 9600 answered\n"
                                         "address 2 baud 9600 answered\n"
                                         "address 3 baud 9600 silent\n"
                                         "address 4 baud 9600 silent\n"));
        static const QRegularExpression plan(
            QStringLiteral("之前，每个地址等待线路时间加 50 毫秒，之后加 ([0-9]+) 毫秒余量，端口为"
                           "网络线路，往返时间 ([0-9]+\\.[0-9]) 毫秒；"));
        const QRegularExpressionMatch said = plan.match(run.err.section(QLatin1Char('\n'), 0, 0));
        QVERIFY2(said.hasMatch(), qPrintable(run.err));
        QCOMPARE(said.captured(1).toLongLong(), qint64(std::ceil(said.captured(2).toDouble())) + 2);
    }

    // Ctrl-C while the line connects ends the program at once, as it does between requests.
    void interruptedWhileConnecting()
    {
        QTcpServer silent; // the system takes the connection; nothing ever answers on it
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QProcess cli;
        cli.start(cliPath(), args(QStringLiteral("--port rfc2217://127.0.0.1:%1 read temps")
                                      .arg(silent.serverPort())));
        QVERIFY(silent.waitForNewConnection(10000));
        ::kill(pid_t(cli.processId()), SIGINT);
        QVERIFY(cli.waitForFinished(10000));
        QCOMPARE(cli.exitCode(), 128 + SIGINT);
        QVERIFY(QString::fromUtf8(cli.readAllStandardError())
                    .contains(QStringLiteral("连接尚未建立就被关闭")));
    }

    // A COM number reaches a network line through its entry, a link whose target is the
    // address; the port listing shows it so.
    void comEntryNamesNetworkLine()
    {
        SimProcess transmitter;
        QVERIFY(transmitter.start(FixedTemps + args("--listen 127.0.0.1:0")));
        const QString address = transmitter.nextLine();
        QVERIFY(address.startsWith(QLatin1String("127.0.0.1:")));
        PortsDirectory ports;
        ports.map(5, QStringLiteral("socket://") + address);
        const ProgramRun run = runCli(args("--port COM5 read temps"));
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, FixedTempsText);
        const ProgramRun listing = runCli(args("ports"));
        QVERIFY2(listing.out.contains(QRegularExpression(
                     QStringLiteral("\nCOM5 +socket://%1 +network +entry com5 -> socket://%1\n")
                         .arg(QRegularExpression::escape(address)))),
                 qPrintable(listing.out));
        const ProgramRun json = runCli(args("--json ports"));
        const QString entry = QStringLiteral("{\"device\":\"socket://%1\",\"entry\":\"com5\","
                                             "\"exists\":false,\"network\":true,\"port\":"
                                             "\"COM5\",\"target\":\"socket://%1\"}")
                                  .arg(address);
        QVERIFY2(json.out.contains(entry), qPrintable(json.out));
    }

    // The simulator's own listeners: raw RTU for taven9-cli, Modbus TCP for mbpoll and for
    // taven9-cli, with the gateway's answer for a station that is not there.
    void simulatorListens()
    {
        SimProcess transmitter;
        QVERIFY(transmitter.start(FixedTemps +
                                  args("--listen 127.0.0.1:0 --listen-modbus-tcp [::1]:0")));
        const QString raw = transmitter.nextLine();
        const QString modbus = transmitter.nextLine();
        QVERIFY(modbus.startsWith(QLatin1String("[::1]:")));

        ProgramRun run = runCli(args("--port socket://" + raw + " read temps"));
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, FixedTempsText);

        // registers 0x0028 to 0x002A, counted from 0
        run = runProgram(QStringLiteral("mbpoll"), args("-m tcp -0 -1 -a 1 -r 40 -c 3 -p " +
                                                        modbus.section(':', -1) + " ::1"));
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains(
                     QStringLiteral("[40]: \t251\n[41]: \t65531 (-5)\n[42]: \t63488 (-2048)\n")),
                 qPrintable(run.out));

        run = runCli(args("--port modbus-tcp://" + modbus + " --address 1 --monitor read temps"));
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, FixedTempsText);
        QVERIFY2(run.err.contains(QStringLiteral("接收: 00 01 00 00 00 09 01 03 06 00 FB FF FB "
                                                 "F8 00")),
                 qPrintable(run.err));

        // the gateway gives up on the transmitter after its own time: the tool waits longer
        run = runCli(args("--port modbus-tcp://" + modbus +
                          " --address 7 --timeout 5000 --retries 0 read temps"));
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("异常码 0B：网关：变送器没有应答")),
                 qPrintable(run.err));
        // The exception as it crossed the network: the TCP frame, no CRC that never was.
        QVERIFY2(run.err.contains(QStringLiteral("Modbus TCP 网关报告错误（异常应答 00 01 00 00 "
                                                 "00 03 07 83 0B，")),
                 qPrintable(run.err));
    }

    // Over a device server's raw port the far end is the serial line: an exception 0B that comes
    // back through it is a refusal of whatever answered there, not a Modbus TCP gateway's.
    void exceptionThroughADeviceServer()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
            QTcpSocket *socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write(withCrc(hex("07830B")));
            });
        });
        QProcess cli;
        cli.start(cliPath(),
                  args("--port socket://127.0.0.1:" + QString::number(server.serverPort()) +
                       " --address 7 --retries 0 read temps"));
        QTRY_VERIFY_WITH_TIMEOUT(cli.state() == QProcess::NotRunning, 20000);
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QCOMPARE(cli.exitCode(), 1);
        QCOMPARE(err, QStringLiteral("taven9-cli: read temps：变送器拒绝了请求（异常应答 07 83 0B "
                                     "E0 F6，异常码 0B：网关：变送器没有应答）\n"));
    }

    // A client has the line open as a program on the terminal does: the simulator that is to end
    // when the line goes unused ends once the client has gone.
    void simulatorEndsWhenClientsGone()
    {
        SimProcess transmitter;
        QVERIFY(transmitter.start(FixedTemps + args("--listen 127.0.0.1:0 --exit-when-unused 3")));
        const QString raw = transmitter.nextLine();
        const ProgramRun run = runCli(args("--port socket://" + raw + " read temps"));
        QCOMPARE(run.out, FixedTempsText);
        QVERIFY(transmitter.process().waitForFinished(20000));
        QCOMPARE(transmitter.process().exitCode(), 0);
        QCOMPARE(transmitter.writtenStat("replies"), 1);
    }

    void simulatorListensOnLoopbackOnly_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("status");
        QTest::newRow("any IPv4") << "--listen 0.0.0.0:0" << 2;
        QTest::newRow("any IPv6") << "--listen-modbus-tcp [::]:0" << 2;
        QTest::newRow("not an address") << "--listen 127.0.0.1" << 2;
    }
    void simulatorListensOnLoopbackOnly()
    {
        QFETCH(QString, options);
        QFETCH(int, status);
        const ProgramRun run = runProgram(qEnvironmentVariable("TAVEN9_SIM"), args(options));
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.startsWith(QLatin1String("taven9-sim: ")), qPrintable(run.err));
    }

    // A Modbus TCP server of another make holding the transmitter's registers.
    void readsPymodbusServer()
    {
        Background server;
        server.process.start(QStringLiteral("/usr/bin/python3"),
                             {QFINDTESTDATA("modbus_tcp_server.py")});
        QVERIFY(server.process.waitForStarted(10000));
        QDeadlineTimer deadline(20000);
        while (!server.process.canReadLine() && !deadline.hasExpired() &&
               server.process.state() == QProcess::Running)
            server.process.waitForReadyRead(100);
        const QString port = QString::fromLatin1(server.process.readLine()).trimmed();
        QVERIFY2(port.toInt() > 0, qPrintable(server.process.readAllStandardError()));
        const ProgramRun run =
            runCli(args("--port modbus-tcp://127.0.0.1:" + port + " --address 1 read temps"));
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QStringLiteral("temps 21.5 -0.5 错误\n"));
    }
};

QTEST_MAIN(TestNetworkPeers)
#include "tst_network_peers.moc"
