// Round trip of the live-temperature request over loopback lines against the serial path:
// the link on a simulator's terminal, through ser2net's RFC 2217 port to a terminal, on the
// simulator's raw TCP port and on its Modbus TCP gateway, with libmodbus's TCP master on that
// gateway beside them; then taven9-cli against mbpoll -m tcp, each run as a program, on the same
// gateway.
#include "benchmasters.h"
#include "pty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

namespace {

// 2000 exchanges in blocks of 100 give 20 rounds, an even number, so each of the two Modbus TCP
// masters goes first in 10 of them.
constexpr int Exchanges = 2000;
constexpr int Block = 100;
constexpr int ProgramRuns = 20;

// Waits in slices of 100 ms for at most 10 s, and stops early when the process is no longer
// running. Without a full line it returns whatever has arrived, possibly an empty string, so
// callers have to check the result.
QString readLine(QProcess &process)
{
    QDeadlineTimer deadline(10000);
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() == QProcess::Running)
        process.waitForReadyRead(100);
    return QString::fromLocal8Bit(process.readLine()).trimmed();
}

void stop(QProcess &process)
{
    // Asks the process to end, and kills it if it is still there after 5 s. The last wait collects
    // a killed process, so that its QProcess is not destroyed while it still runs.
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

// Milliseconds from start to end of one run of `program`; negative when it failed.
double runTime(const QString &program, const QStringList &arguments)
{
    QProcess process;
    const double start = wallMs();
    process.start(program, arguments);
    // A timeout, a crash and a nonzero exit status all count as failure. After a timeout the
    // program is still running; the QProcess destructor kills it on return.
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return -1;
    return wallMs() - start;
}

// A hostile RFC 2217 server: it takes the settings, then sends Telnet commands and bytes without
// end (no-ops, options it was not asked about, notices, an unended sub-negotiation, data). The
// peak memory of this process after `mib` MiB of it.
qint64 peakAfterFlood(SerialLink &link, QTcpServer &server, qint64 &sent, int mib)
{
    // The pattern is 22 bytes long, so one piece is 22 × 2048 = 45,056 bytes.
    const QByteArray piece =
        QByteArray::fromHex("fff1fffb01fffd63fffa2c6b00fff0010203fffa2c65").repeated(2048);
    // `sent` belongs to the caller and carries over between calls: a call with 16 followed by one
    // with 64 sends about 48 MiB more in the second, not another 64.
    while (sent < qint64(mib) << 20) {
        for (QTcpSocket *client : server.findChildren<QTcpSocket *>()) {
            // The server shares this process with the link, so its own unsent bytes count in the
            // measured memory. Skipping a client with 1 MiB or more queued bounds that queue to 1
            // MiB plus one piece.
            if (client->bytesToWrite() < (1 << 20)) {
                client->write(piece);
                // Counts bytes handed to the socket; up to the queue limit above may still be
                // waiting there when the loop ends.
                sent += piece.size();
            }
        }
        link.WaitReply(1);
    }
    return peakRssKiB();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        fail(QStringLiteral("usage: bench_network PATH-OF-taven9-sim PATH-OF-taven9-cli"));
    const QString cli = QString::fromLocal8Bit(argv[2]);
    // One simulator for each way in, so that no line's opening and closing disturbs another's:
    // the terminal, the terminal behind ser2net, and the simulator's own TCP ports.
    const QStringList simArguments = {QStringLiteral("--baud"), QStringLiteral("115200"),
                                      QStringLiteral("--temps"),
                                      QStringLiteral("21.5,22.1,-3.2,100.4")};
    QProcess sim, served, listening;
    for (QProcess *process : {&sim, &served, &listening}) {
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Only `listening` gets the TCP options. Port 0 lets the system choose free ports, which
        // is why the addresses have to be read from the simulator's output below.
        process->start(QString::fromLocal8Bit(argv[1]),
                       simArguments + (process == &listening
                                           ? QStringList{QStringLiteral("--listen"),
                                                         QStringLiteral("127.0.0.1:0"),
                                                         QStringLiteral("--listen-modbus-tcp"),
                                                         QStringLiteral("127.0.0.1:0")}
                                           : QStringList()));
        if (!process->waitForStarted(10000))
            fail(QStringLiteral("the simulator did not start: ") + process->errorString());
    }
    // The reads follow the order in which a simulator prints: first its terminal, then, for the
    // listening one, the raw address and the gateway address. The terminal line of `listening` is
    // read and dropped, because skipping that read would shift both addresses by one.
    const QString slave = readLine(sim);
    const QString servedSlave = readLine(served);
    readLine(listening);
    const QString raw = readLine(listening);
    const QString gateway = readLine(listening);
    if (!slave.startsWith(QLatin1String("/dev/")) || gateway.isEmpty())
        fail(QStringLiteral("the simulator gave no terminal or no listening address"));

    // ser2net's RFC 2217 port on a terminal of its own.
    QTemporaryDir dir;
    // ser2net needs a port number in its configuration, so a short-lived server asks the system
    // for a free one. It is closed again so that ser2net can bind the same number.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 rfc2217Port = probe.serverPort();
    probe.close();
    QFile config(dir.filePath(QStringLiteral("ser2net.yaml")));
    if (!config.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write the ser2net configuration"));
    config.write(QStringLiteral("connection: &bench\n"
                                "  accepter: telnet(rfc2217),tcp,127.0.0.1,%1\n"
                                "  connector: serialdev,%2,115200n81,local\n"
                                "  options:\n"
                                "    chardelay: false\n")
                     .arg(rfc2217Port)
                     .arg(servedSlave)
                     .toUtf8());
    // Closing flushes the buffered text, so ser2net finds the whole configuration when it starts.
    config.close();
    QProcess ser2net;
    ser2net.setStandardOutputFile(QProcess::nullDevice());
    ser2net.setStandardErrorFile(QProcess::nullDevice());
    // `-n` keeps ser2net in the foreground, so this QProcess stays attached to the real server and
    // stop() can end it. The pid file goes into the temporary directory, which is removed with the
    // rest.
    ser2net.start(QStringLiteral("ser2net"),
                  {QStringLiteral("-n"), QStringLiteral("-c"), config.fileName(),
                   QStringLiteral("-P"), dir.filePath(QStringLiteral("pid"))});
    if (!ser2net.waitForStarted(10000))
        fail(QStringLiteral("ser2net did not start"));
    QThread::msleep(500); // it listens once it has read its configuration

    PortsDirectory ports;
    // Maps port number 5 to the first simulator's terminal; this has to happen before the serial
    // master is created with the name COM5.
    ports.map(5, slave);
    const QString rfc2217 = QStringLiteral("rfc2217://127.0.0.1:%1").arg(rfc2217Port);
    OurMaster serial(QStringLiteral("COM5"));
    OurMaster throughSer2net(rfc2217);
    OurMaster socket(QStringLiteral("socket://") + raw);
    OurMaster modbusTcp(QStringLiteral("modbus-tcp://") + gateway);
    LibmodbusMaster reference = LibmodbusMaster::tcp(gateway.section(QLatin1Char(':'), -1).toInt());
    // One line under test with its collected times. It refers to a master without owning it, so
    // the masters are declared before the rows and outlive them. The reference also makes rows
    // unassignable, which is why the rounds below reorder pointers instead.
    struct Row
    {
        QString name;
        Master &master;
        Times times;
    };
    // The positions matter further down: row 0 is the serial path that the others are divided by,
    // and rows 3 and 4 are the two Modbus TCP masters, both in the swap and in the final ratio. A
    // row inserted before them shifts those indexes.
    std::vector<Row> rows;
    rows.push_back({QStringLiteral("ours, the terminal (serial path)"), serial, {}});
    rows.push_back(
        {QStringLiteral("ours, `rfc2217://` through ser2net to the terminal"), throughSer2net, {}});
    rows.push_back({QStringLiteral("ours, `socket://` on the simulator's raw port"), socket, {}});
    rows.push_back(
        {QStringLiteral("ours, `modbus-tcp://` on the simulator's gateway"), modbusTcp, {}});
    rows.push_back({QStringLiteral("libmodbus TCP master on the same gateway"), reference, {}});
    progress(QStringLiteral("network round trip: %1 exchanges on each of %2 lines")
                 .arg(Exchanges)
                 .arg(rows.size()));
    // The two Modbus TCP masters take turns at going first: the block just after another
    // client of the same simulator (the raw port's) has closed runs a few per cent slower.
    for (int done = 0, round = 0; done < Exchanges; done += Block, ++round) {
        // Built afresh in each round, so a swap lasts for one round only and the report keeps the
        // order of `rows`.
        std::vector<Row *> order;
        for (Row &row : rows)
            order.push_back(&row);
        if (round % 2 == 1)
            std::swap(order[3], order[4]);
        // One block per line in each round spreads slow drifts of the machine over all lines,
        // instead of loading them onto whichever line ran last.
        for (Row *row : order)
            runBlock(row->master, row->times, Block);
    }

    // Times are kept in milliseconds and shown in microseconds: 0.25 ms becomes 250.
    const auto us = [](double ms) { return number(ms * 1000, 1); };
    const double serialMedian = median(rows[0].times.ms);
    report(QStringLiteral("## Lines over the network"));
    report();
    report(QStringLiteral(
               "The live-temperature request at 115200 baud against `taven9-sim`, %1 exchanges "
               "on each line in alternating blocks of %2 (the two Modbus TCP masters taking turns "
               "at going first), timed as in the round trip above: "
               "the link on a simulator's terminal; through ser2net's RFC 2217 port (a real "
               "device server, on loopback) to another's; on a third's own raw TCP port and on "
               "its Modbus TCP gateway (each in front of its terminal); and libmodbus's TCP "
               "master on that gateway. Every TCP line ends at a terminal too, so the figures "
               "over the serial path's are what the network adds.")
               .arg(Exchanges)
               .arg(Block));
    report();
    MarkdownTable table({QStringLiteral("line"), QStringLiteral("median (µs)"),
                         QStringLiteral("99th percentile (µs)"),
                         QStringLiteral("median / serial path"),
                         QStringLiteral("without a reply in 100 ms")});
    for (const Row &row : rows)
        table.addRow({row.name, us(median(row.times.ms)), us(percentile(row.times.ms, 99)),
                      number(median(row.times.ms) / serialMedian, 2),
                      QString::number(row.times.failed)});
    table.print();
    const double oursTcp = median(rows[3].times.ms);
    const double refTcp = median(rows[4].times.ms);
    // The unrounded ratio decides, so 1.004 misses the target although it rounds to 1.00; an exact
    // tie meets it.
    const bool tcpMet = oursTcp / refTcp <= 1.0;
    summarize(QStringLiteral("Modbus TCP round trip on loopback, median, ours / libmodbus"),
              QStringLiteral("≤ 1.0"), number(oursTcp / refTcp, 2), tcpMet);

    // A hostile server floods an open RFC 2217 line: what the program holds stays the same.
    qint64 floodFirst = 0, floodLast = 0;
    // The first figure is taken once 16 MiB have let the buffers reach their working size. The
    // second, at 64 MiB in total, shows what another 48 MiB add.
    constexpr int FloodFirstMiB = 16, FloodLastMiB = 64;
    {
        // The server is declared before the link, so the link is destroyed first at the end of
        // this block, and the server then deletes its remaining sockets.
        QTcpServer hostile;
        hostile.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&hostile, &QTcpServer::newConnection, &hostile, [&hostile] {
            // The returned socket is a child of the server, which is how peakAfterFlood finds it
            // through findChildren.
            QTcpSocket *client = hostile.nextPendingConnection();
            QObject::connect(client, &QTcpSocket::readyRead, client, [client] {
                const QByteArray got = client->readAll();
                // agree to the option and acknowledge each setting as asked
                if (got.contains(QByteArray::fromHex("fffb2c")))
                    client->write(QByteArray::fromHex("fffd2c"));
                // One read may carry several settings, so the search goes on from one byte past
                // each match until none is left.
                for (qsizetype at = got.indexOf(QByteArray::fromHex("fffa2c")); at >= 0;
                     at = got.indexOf(QByteArray::fromHex("fffa2c"), at + 1)) {
                    // Copies the request from its first byte through its two closing bytes: a
                    // start at 3 and an end mark at 8 give 8 + 2 - 3 = 7 bytes.
                    QByteArray ack =
                        got.mid(at, got.indexOf(QByteArray::fromHex("fff0"), at) + 2 - at);
                    // In RFC 2217 a server answers a command with the same code plus 100, so
                    // command 1 is acknowledged as 101 with the value it asked for.
                    ack[3] = char(quint8(ack[3]) + 100);
                    client->write(ack);
                }
            });
        });
        BenchView floodView;
        SerialLink flooded(floodView);
        flooded.OpenPort(QStringLiteral("rfc2217://127.0.0.1:%1").arg(hostile.serverPort()), 9600);
        if (!flooded.PortOpen())
            fail(QStringLiteral("the hostile server's line did not open"));
        qint64 sent = 0;
        // Drops the peak left by the round trips, which could otherwise hide the flood's. It is
        // not reset between the two calls, so the second reading covers the flood from its
        // beginning.
        resetPeakRss();
        floodFirst = peakAfterFlood(flooded, hostile, sent, FloodFirstMiB);
        floodLast = peakAfterFlood(flooded, hostile, sent, FloodLastMiB);
        flooded.ClosePort();
    }
    report();
    report(QStringLiteral("A hostile RFC 2217 server floods the open line with Telnet commands, "
                          "an unended sub-negotiation and data: peak memory of the program after "
                          "%1 MiB %2 KiB, after %3 MiB %4 KiB.")
               .arg(FloodFirstMiB)
               .arg(floodFirst)
               .arg(FloodLastMiB)
               .arg(floodLast));
    const qint64 floodGrowth = floodLast - floodFirst;
    // A negative growth brings its own minus sign, so only the plus is added by hand. "Flat"
    // allows up to 1024 KiB of growth while 48 MiB more pass through.
    summarize(QStringLiteral("Hostile RFC 2217 server: peak memory after %1 MiB against after %2 "
                             "MiB, ours")
                  .arg(FloodLastMiB)
                  .arg(FloodFirstMiB),
              QStringLiteral("flat"),
              QStringLiteral("%1%2 KiB").arg(floodGrowth >= 0 ? "+" : "").arg(floodGrowth),
              floodGrowth <= 1024);

    // As a user runs them: one program per reading.
    const QString port = gateway.section(QLatin1Char(':'), -1);
    const QStringList ourArguments = {
        QStringLiteral("--port"),    QStringLiteral("modbus-tcp://") + gateway,
        QStringLiteral("--address"), QStringLiteral("1"),
        QStringLiteral("read"),      QStringLiteral("temps")};
    // `-0` makes mbpoll count registers from zero, so `-r 40` with `-c 3` reads addresses 40 to
    // 42. Without `-0` the same registers would start at 41.
    const QStringList mbpollArguments = {
        QStringLiteral("-m"),       QStringLiteral("tcp"), QStringLiteral("-0"),
        QStringLiteral("-1"),       QStringLiteral("-a"),  QStringLiteral("1"),
        QStringLiteral("-r"),       QStringLiteral("40"),  QStringLiteral("-c"),
        QStringLiteral("3"),        QStringLiteral("-p"),  port,
        QStringLiteral("127.0.0.1")};
    std::vector<double> oursRuns, mbpollRuns;
    int programFailures = 0;
    for (int i = 0; i < ProgramRuns; ++i) {
        // The two programs alternate within each pass, so a change in machine load touches both.
        // Both talk to the gateway of the simulator that is still running from the round trips.
        const double a = runTime(cli, ourArguments);
        const double b = runTime(QStringLiteral("mbpoll"), mbpollArguments);
        // Each comparison adds 0 or 1, so a pass in which both programs fail adds 2. Failed runs
        // give no time, and the medians cover the successful ones only.
        programFailures += (a < 0) + (b < 0);
        if (a >= 0)
            oursRuns.push_back(a);
        if (b >= 0)
            mbpollRuns.push_back(b);
    }
    // ser2net goes first because it holds the second simulator's terminal.
    stop(ser2net);
    for (QProcess *process : {&sim, &served, &listening})
        stop(*process);
    report();
    report(QStringLiteral("One reading as a program, start to end, %1 runs each, alternating, on "
                          "the same gateway: `taven9-cli --port modbus-tcp://… read temps` and "
                          "`mbpoll -m tcp -1 -r 40 -c 3` (%2 runs failed).")
               .arg(ProgramRuns)
               .arg(programFailures));
    report();
    MarkdownTable programs(
        {QStringLiteral("program"), QStringLiteral("median (ms)"), QStringLiteral("slowest (ms)")});
    // The 100th percentile is the slowest run.
    programs.addRow({QStringLiteral("taven9-cli"), number(median(oursRuns), 1),
                     number(percentile(oursRuns, 100), 1)});
    programs.addRow({QStringLiteral("mbpoll"), number(median(mbpollRuns), 1),
                     number(percentile(mbpollRuns, 100), 1)});
    programs.print();
    const double programRatio = median(oursRuns) / median(mbpollRuns);
    summarize(QStringLiteral("Modbus TCP reading as a program, median, taven9-cli / mbpoll"),
              QStringLiteral("≤ 1.0"), number(programRatio, 2), programRatio <= 1.0);
    report();
    int failed = programFailures;
    for (const Row &row : rows)
        failed += row.times.failed;
    // Failed program runs and exchanges without a reply are added together. Up to 2000 / 10 = 200
    // are tolerated and 201 give status 1; a missed speed target appears in the report but does
    // not change the status.
    return failed > Exchanges / 10 ? 1 : 0;
}
