// Round trip of the live-temperature request (a read of three registers) at 115200 baud against
// taven9-sim: the link (request out, reply accepted, decoded into the temperature boxes) against
// libmodbus's modbus_read_registers, on the same simulator, in alternating blocks; once with the
// simulator on the pseudo-terminal the system gives (a low number) and once on one numbered 100
// or more. The system calls and heap allocations of each exchange are counted with strace and
// valgrind on this program's --profile mode.
//   bench_roundtrip PATH-OF-taven9-sim
//   bench_roundtrip --profile ours|libmodbus SLAVE-PATH EXCHANGES
#include "benchmasters.h"
#include "monitorlines.h"
#include "pty.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Both are counted per master: 5000 exchanges in blocks of 50 give 100 blocks for each. Keep
// Exchanges a multiple of Block, since measure() steps by whole blocks and would otherwise run
// more exchanges than the report states.
constexpr int Exchanges = 5000;
constexpr int Block = 50;

// Exchanges only, for strace and valgrind to count what one costs.
int profile(const QString &which, const QString &slave, int count)
{
    // OurMaster is constructed without a path, so this mapping of port 5 is the only place where
    // the slave path is handed over for it. It is made before open() and stays in scope for the
    // whole run.
    PortsDirectory ports;
    ports.map(5, slave);
    int failed = 0;
    // The parameter is generic because the two masters are separate types; each needs only open(),
    // exchange() and close(), with exchange() giving a true value on success.
    const auto run = [&](auto &master) {
        master.open();
        for (int i = 0; i < count; ++i)
            failed += master.exchange() ? 0 : 1;
        master.close();
    };
    if (which == QLatin1String("ours")) {
        OurMaster ours;
        run(ours);
    } else {
        LibmodbusMaster reference = LibmodbusMaster::rtu(slave.toLocal8Bit());
        run(reference);
    }
    // Up to a tenth of the exchanges may fail: with 200, 20 failures still give exit code 0 and 21
    // give 1. underTool() turns a non-zero code into a failure, so a run of mostly time-outs is
    // not counted as a normal one.
    return failed > count / 10 ? 1 : 0;
}

// Pseudo-terminals held open so that the next one the system gives is numbered `atLeast` or
// more: the lowest free numbers are taken here first.
class LowNumbersHeld
{
public:
    // With atLeast 0 the very first terminal already qualifies and is closed at once, so nothing
    // is held. With 100, and numbers 0 to 3 in use elsewhere, 4 to 99 are kept open, 100 is opened
    // and closed again, and count() is 96.
    explicit LowNumbersHeld(int atLeast)
    {
        for (;;) {
            // O_NOCTTY keeps a terminal opened here from becoming this process's controlling
            // terminal.
            const int fd = posix_openpt(O_RDWR | O_NOCTTY);
            unsigned number = 0;
            if (fd < 0 || ::ioctl(fd, TIOCGPTN, &number) != 0)
                fail(QStringLiteral("cannot open pseudo-terminals up to number %1").arg(atLeast));
            // The number is free again from here on, so another process could take it first;
            // main() therefore checks the number the simulator really got.
            if (int(number) >= atLeast) {
                ::close(fd); // the next one opened takes this number
                return;
            }
            m_fds.push_back(fd);
        }
    }
    ~LowNumbersHeld() { release(); }
    // Clearing the list makes a second call harmless, so the destructor closes nothing twice after
    // an explicit release.
    void release()
    {
        for (int fd : m_fds)
            ::close(fd);
        m_fds.clear();
    }
    // Read this before release(), which empties the list and brings the count to zero.
    int count() const { return int(m_fds.size()); }

private:
    std::vector<int> m_fds;
};

// Starts the simulator and returns the terminal path it prints as its first line of output. The
// caller owns the QProcess and must keep it alive while the path is in use, because destroying a
// running QProcess kills its process.
QString startSim(QProcess &sim, const QString &program)
{
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(program, {QStringLiteral("--baud"), QStringLiteral("115200"),
                        QStringLiteral("--temps"), QStringLiteral("21.5,22.1,-3.2,100.4")});
    if (!sim.waitForStarted(10000))
        fail(QStringLiteral("the simulator did not start: ") + sim.errorString());
    // One wake-up may bring only part of a line, so this waits until a whole one is there. It
    // gives up after 10 seconds of silence or when the process ends; whatever was read by then,
    // perhaps nothing, must still pass the check for "/dev/".
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    const QString slave = QString::fromLocal8Bit(sim.readLine()).trimmed();
    if (!slave.startsWith(QLatin1String("/dev/")))
        fail(QStringLiteral("the simulator gave no terminal"));
    return slave;
}

// Runs this program's --profile mode under `tool` and returns what `parse` makes of the file the
// tool wrote.
template <typename Parse>
auto underTool(const QStringList &tool, const QString &which, const QString &slave, int count,
               Parse parse)
{
    // The directory and the tool's file in it are deleted when this function returns, so parse has
    // to return values of its own, as the parsers below do.
    QTemporaryDir dir;
    const QString out = dir.path() + QStringLiteral("/out");
    QStringList arguments = tool;
    // OUT is replaced inside an argument as well as when it stands alone: valgrind's
    // "--log-file=OUT" and strace's separate "OUT" both end up naming the same kind of file.
    for (QString &a : arguments)
        a.replace(QStringLiteral("OUT"), out);
    arguments << QCoreApplication::applicationFilePath() << QStringLiteral("--profile") << which
              << slave << QString::number(count);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    // start() takes the list by reference, so it sees the list with the program name already
    // removed, whichever argument is evaluated first. The messages below use tool, which is left
    // unchanged.
    process.start(arguments.takeFirst(), arguments);
    // strace and valgrind pass on the exit code of the program they run, so this also catches a
    // profile run with too many failed exchanges. A tool that could not be started ends here too.
    if (!process.waitForFinished(300000) || process.exitCode() != 0)
        fail(QStringLiteral("%1 --profile %2 failed").arg(tool.first(), which));
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1 wrote nothing").arg(tool.first()));
    return parse(QString::fromLocal8Bit(file.readAll()));
}

// strace -c: calls by system call.
QMap<QString, double> syscallCounts(const QString &text)
{
    QMap<QString, double> calls;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // strace leaves the errors column blank when a call had none, so a row has five or six
        // fields. The count is always the fourth and the name the last: "12.50 0.000100 2 50 5
        // read" gives 50 for read.
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        // % time, seconds, usecs/call, calls, [errors,] syscall
        if (f.size() < 5 || f.last() == QLatin1String("total") ||
            f.last() == QLatin1String("syscall"))
            continue;
        bool ok = false;
        const double n = f[3].toDouble(&ok);
        // The row of dashes under the heading has enough fields to get this far, but its fourth is
        // not a number and is dropped here.
        if (ok)
            calls[f.last()] += n;
    }
    return calls;
}

// valgrind's summary: "total heap usage: N allocs, M frees, B bytes allocated".
std::pair<double, double> heapUsage(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("total heap usage: ([0-9,]+) allocs, [0-9,]+ frees, ([0-9,]+) bytes"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        fail(QStringLiteral("valgrind gave no heap summary"));
    // The thousands separators have to go before the conversion: "1,234" becomes 1234.
    return {m.captured(1).remove(QLatin1Char(',')).toDouble(),
            m.captured(2).remove(QLatin1Char(',')).toDouble()};
}

// These two are the strace runs. The valgrind runs are shorter, half of FewExchanges against
// FewExchanges, that is 100 against 200.
constexpr int FewExchanges = 200;
constexpr int ManyExchanges = 1200;

// Per exchange: the difference between a run of many exchanges and one of few, so that opening,
// closing and starting the program do not count.
QMap<QString, double> syscallsPerExchange(const QString &which, const QString &slave)
{
    const QStringList strace = {QStringLiteral("strace"), QStringLiteral("-f"),
                                QStringLiteral("-c"), QStringLiteral("-o"), QStringLiteral("OUT")};
    const auto few = underTool(strace, which, slave, FewExchanges, syscallCounts);
    const auto many = underTool(strace, which, slave, ManyExchanges, syscallCounts);
    QMap<QString, double> per;
    // A call missing from the short run counts as zero there. With 450 calls in the short run and
    // 2450 in the long one, the result is 2000 / 1000 = 2 per exchange; fewer than 50 extra calls
    // fall under the 0.05 limit and are left out, as are negative differences.
    for (auto it = many.begin(); it != many.end(); ++it) {
        const double n = (it.value() - few.value(it.key())) / (ManyExchanges - FewExchanges);
        if (n >= 0.05)
            per[it.key()] = n;
    }
    return per;
}

// The same subtraction for the heap, giving allocations first and bytes second. With 900
// allocations in the run of 100 and 1700 in the run of 200, it yields 8 per exchange.
std::pair<double, double> allocationsPerExchange(const QString &which, const QString &slave)
{
    const QStringList valgrind = {QStringLiteral("valgrind"), QStringLiteral("--log-file=OUT")};
    const auto few = underTool(valgrind, which, slave, FewExchanges / 2, heapUsage);
    const auto many = underTool(valgrind, which, slave, FewExchanges, heapUsage);
    const double n = FewExchanges - FewExchanges / 2;
    return {(many.first - few.first) / n, (many.second - few.second) / n};
}

// The results for one pseudo-terminal, filled by measure() and read by main(). The two call maps
// stay empty when the system calls are not counted.
struct Setting
{
    QString slave;
    int held = 0;
    Times ours, reference;
    QMap<QString, double> oursCalls, referenceCalls;
};

// Fills setting from one simulator that serves both masters and is stopped before returning. The
// low numbers must stay held until startSim() has returned, since only then is the simulator known
// to have its terminal; the count is taken just before they are released.
void measure(Setting &setting, const QString &simProgram, int holdBelow, bool count)
{
    LowNumbersHeld held(holdBelow);
    QProcess sim;
    setting.slave = startSim(sim, simProgram);
    setting.held = held.count();
    held.release();
    PortsDirectory ports;
    ports.map(5, setting.slave);
    OurMaster ours;
    LibmodbusMaster reference = LibmodbusMaster::rtu(setting.slave.toLocal8Bit());
    progress(QStringLiteral("round trip: %1 exchanges each way on %2")
                 .arg(Exchanges)
                 .arg(setting.slave));
    // Alternating short blocks spreads slow changes in the machine's load over both masters. Ours
    // goes first in each turn, and main() later compares the blocks pair by pair in this order.
    for (int done = 0; done < Exchanges; done += Block) {
        runBlock(ours, setting.ours, Block);
        runBlock(reference, setting.reference, Block);
    }
    // Counting comes after all the timed blocks, so the slow traced runs do not disturb the times.
    // They talk to the same simulator, which is therefore still running.
    if (count) {
        progress(QStringLiteral("round trip: system calls per exchange on %1").arg(setting.slave));
        setting.oursCalls = syscallsPerExchange(QStringLiteral("ours"), setting.slave);
        setting.referenceCalls = syscallsPerExchange(QStringLiteral("libmodbus"), setting.slave);
    }
    sim.terminate();
    sim.waitForFinished(5000);
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object has to exist before applicationFilePath() and processEvents() are
    // used, and it is created ahead of the --profile branch so that both modes have it.
    QCoreApplication app(argc, argv);
    // This is the form in which underTool() starts this same executable again; the argument order
    // here and there must agree.
    if (argc == 5 && QByteArrayView(argv[1]) == "--profile")
        return profile(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                       atoi(argv[4]));
    if (argc < 2)
        fail(QStringLiteral("usage: bench_roundtrip PATH-OF-taven9-sim"));
    const QString simProgram = QString::fromLocal8Bit(argv[1]);
    // A tool that is not installed only leaves its section out of the report; the timings are made
    // either way.
    const bool haveStrace = !QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty();
    const bool haveValgrind = !QStandardPaths::findExecutable(QStringLiteral("valgrind")).isEmpty();

    Setting low, high;
    measure(low, simProgram, 0, haveStrace);
    measure(high, simProgram, 100, haveStrace);
    // Nine characters is the length of "/dev/pts/", so "/dev/pts/100" gives 100. Text that is not
    // a number gives 0 and fails as well.
    if (high.slave.mid(9).toInt() < 100)
        fail(QStringLiteral("the simulator got %1, not a number of 100 or more").arg(high.slave));

    // Times are kept in milliseconds and printed in microseconds: 0.1234 becomes 123.4.
    const auto us = [](double ms) { return number(ms * 1000, 1); };
    report(QStringLiteral("## Round trip"));
    report();
    // Each arg() fills the lowest-numbered places still open: the two counts take 1 and 2, the
    // pair of terminal names 3 and 4, and the held count 5. Keep that order when changing the
    // text.
    report(
        QStringLiteral("The live-temperature request (station 1, function 03, registers 0x0028 to "
                       "0x002A) at 115200 baud over a pseudo-terminal against `taven9-sim`, %1 "
                       "exchanges each, in alternating blocks of %2 on the same simulator. Ours: "
                       "`SendFrame` with its 100 ms wait, from the request going out to the reply "
                       "accepted and decoded into the three temperature boxes. Reference: "
                       "libmodbus's `modbus_read_registers` (response time-out 100 ms) and the "
                       "same decoding. The simulator answers as soon as a request is complete, "
                       "so this is the time the software takes, not the line. Measured twice: "
                       "on the pseudo-terminal the system gave (%3) and on %4, reached by holding "
                       "the %5 free numbers below it open while the simulator started: the "
                       "device's name is one character longer there, which moves the heap.")
            .arg(Exchanges)
            .arg(Block)
            .arg(QStringLiteral("`") + low.slave + QStringLiteral("`"),
                 QStringLiteral("`") + high.slave + QStringLiteral("`"))
            .arg(high.held));
    report();
    MarkdownTable table({QStringLiteral("round trip (µs)"), QStringLiteral("ours, ") + low.slave,
                         QStringLiteral("libmodbus, ") + low.slave,
                         QStringLiteral("ours / libmodbus"), QStringLiteral("ours, ") + high.slave,
                         QStringLiteral("libmodbus, ") + high.slave,
                         QStringLiteral("ours / libmodbus")});
    // Adds one row of seven cells in the order of the headings: ours, libmodbus and their ratio,
    // first for the low terminal and then for the high one. The ratio comes from the unrounded
    // times, so it can differ slightly from the quotient of the printed ones.
    const auto row = [&](const QString &name, auto figure) {
        QStringList cells{name};
        for (const Setting *s : {&low, &high}) {
            const double o = figure(s->ours.ms);
            const double r = figure(s->reference.ms);
            cells << us(o) << us(r) << number(o / r, 2);
        }
        table.addRow(cells);
    };
    row(QStringLiteral("median"), [](const std::vector<double> &v) { return median(v); });
    row(QStringLiteral("99th percentile"),
        [](const std::vector<double> &v) { return percentile(v, 99); });
    row(QStringLiteral("mean"), [](const std::vector<double> &v) { return mean(v); });
    // Failures are plain counts, so the ratio cells stay empty to keep the seven columns in line.
    table.addRow({QStringLiteral("exchanges without a reply in 100 ms"),
                  QString::number(low.ours.failed), QString::number(low.reference.failed),
                  QString(), QString::number(high.ours.failed),
                  QString::number(high.reference.failed), QString()});
    table.print();

    QStringList targets;
    for (const Setting *s : {&low, &high}) {
        // The target is judged on the ratio of the overall medians, before rounding. The block
        // ratios only show how much that figure varies within the run.
        const double ratio = median(s->ours.ms) / median(s->reference.ms);
        std::vector<double> blockRatios;
        // Block i of ours is paired with block i of libmodbus, which ran right after it; a block
        // without a partner is ignored.
        for (size_t i = 0; i < s->ours.blockMedians.size() && i < s->reference.blockMedians.size();
             ++i)
            blockRatios.push_back(s->ours.blockMedians[i] / s->reference.blockMedians[i]);
        // Percentiles 0 and 100 serve as the smallest and largest block ratio.
        targets << QStringLiteral("on %1 %2 (%3; the ratio of the medians of each pair of blocks "
                                  "ran from %4 to %5)")
                       .arg(s->slave, verdict(ratio <= 1.02), number(ratio, 2),
                            number(percentile(blockRatios, 0), 2),
                            number(percentile(blockRatios, 100), 2));
        summarize(QStringLiteral("Round trip at 115200 baud on %1, median, ours / libmodbus")
                      .arg(s->slave),
                  QStringLiteral("≤ 1.02"), number(ratio, 2), ratio <= 1.02);
    }
    report(QStringLiteral("Target: ours / libmodbus at most 1.02 in the median: %1.")
               .arg(targets.join(QStringLiteral("; "))));
    report();

    if (haveStrace) {
        report(QStringLiteral(
                   "System calls per exchange, counted by `strace -f -c` on a run of %1 exchanges "
                   "less one of %2 (so opening, closing and start-up drop out), on each "
                   "pseudo-terminal; calls under 0.05 per exchange are left out:")
                   .arg(ManyExchanges)
                   .arg(FewExchanges));
        report();
        // Collects each name that occurs in at least one of the four maps, so a call made by only
        // one master still gets a row, with 0 in the other columns.
        QStringList names;
        for (const Setting *s : {&low, &high})
            for (const auto *calls : {&s->oursCalls, &s->referenceCalls})
                for (const QString &name : calls->keys())
                    if (!names.contains(name))
                        names << name;
        names.sort();
        MarkdownTable calls({QStringLiteral("system call"), QStringLiteral("ours, ") + low.slave,
                             QStringLiteral("libmodbus, ") + low.slave,
                             QStringLiteral("ours, ") + high.slave,
                             QStringLiteral("libmodbus, ") + high.slave});
        // The index runs in the order of the nested loops below, which is also the column order:
        // low ours, low libmodbus, high ours, high libmodbus. Calls already dropped for being
        // under 0.05 are missing from these sums too.
        double sums[4] = {};
        for (const QString &name : names) {
            QStringList cells{QStringLiteral("`") + name + QStringLiteral("`")};
            int i = 0;
            for (const Setting *s : {&low, &high})
                for (const auto *c : {&s->oursCalls, &s->referenceCalls}) {
                    cells << number(c->value(name), 2);
                    sums[i++] += c->value(name);
                }
            calls.addRow(cells);
        }
        calls.addRow({QStringLiteral("all"), number(sums[0], 2), number(sums[1], 2),
                      number(sums[2], 2), number(sums[3], 2)});
        calls.print();
    }
    if (haveValgrind) {
        progress(QStringLiteral("round trip: heap allocations per exchange (valgrind)"));
        QProcess sim;
        // measure() has stopped its simulators by now, so this section starts its own and uses
        // whichever terminal that one gets.
        const QString slave = startSim(sim, simProgram);
        const auto ours = allocationsPerExchange(QStringLiteral("ours"), slave);
        const auto reference = allocationsPerExchange(QStringLiteral("libmodbus"), slave);
        sim.terminate();
        sim.waitForFinished(5000);
        report(
            QStringLiteral("Heap allocations per exchange, from valgrind's heap summary of a run "
                           "of %1 exchanges less one of %2: ours %3 (%4 bytes), libmodbus %5 "
                           "(%6 bytes).")
                .arg(FewExchanges)
                .arg(FewExchanges / 2)
                .arg(number(ours.first, 1), number(ours.second, 0), number(reference.first, 1),
                     number(reference.second, 0)));
        report();
    }

    // What our exchange does that libmodbus's does not, each step timed alone on the open line.
    QProcess sim;
    const QString slave = startSim(sim, simProgram);
    PortsDirectory ports;
    ports.map(5, slave);
    OurMaster ours;
    // The port is opened once, outside the timing, because discardInput() is to be measured on an
    // open line. It is closed again before the simulator is stopped.
    ours.open();
    // Returns the mean in microseconds, including the small cost of the loop itself: 10 ms for
    // 5000 calls is 2 µs each.
    const auto perCall = [](int count, auto step) {
        const double start = wallMs();
        for (int i = 0; i < count; ++i)
            step();
        return (wallMs() - start) * 1000 / count;
    };
    // Station 01, function 03, first register 0028, count 0003, then two check bytes. The reply
    // below carries six data bytes: 00D7 is 215 or 21.5, 00DD is 221 or 22.1, and FFE0 is -32 or
    // -3.2, the first three temperatures given to the simulator.
    const QByteArray request = QByteArray::fromHex("01030028000385C3");
    const QByteArray reply = QByteArray::fromHex("01030600D700DDFFE003EC");
    const double discard = perCall(5000, [&] { ours.link.port().discardInput(); });
    // Both strings are built and destroyed in each pass, so their memory handling is part of the
    // time.
    const double lines = perCall(20000, [&] {
        const QString send = sendLineText(request, 8);
        const QString received = receiveLineText(reply);
        Q_UNUSED(send);
        Q_UNUSED(received);
    });
    const double idlePass = perCall(20000, [] { QCoreApplication::processEvents(); });
    ours.close();
    sim.terminate();
    sim.waitForFinished(5000);
    report(QStringLiteral("Steps of our exchange that libmodbus's does not take, each timed alone "
                          "(mean over many calls):"));
    report();
    MarkdownTable steps({QStringLiteral("step"), QStringLiteral("µs per exchange")});
    steps.addRow({QStringLiteral("dropping unread input before the request (`tcflush`)"),
                  number(discard, 2)});
    steps.addRow({QStringLiteral("the send and receive lines of the monitor"), number(lines, 2)});
    steps.addRow(
        {QStringLiteral("one pass of Qt's event loop with nothing to do"), number(idlePass, 2)});
    steps.print();
    // The steps are means and the differences are between medians, so the figures need not add up
    // exactly. A negative difference means that ours was the faster.
    report(
        QStringLiteral("Together %1 µs per exchange; the medians differ by %2 µs on %3 and by "
                       "%4 µs on %5 (ours less libmodbus).")
            .arg(number(discard + lines + idlePass, 2))
            .arg(number((median(low.ours.ms) - median(low.reference.ms)) * 1000, 2), low.slave)
            .arg(number((median(high.ours.ms) - median(high.reference.ms)) * 1000, 2), high.slave));
    report();
    // Four series of 5000 make 20000 exchanges, and more than 1000 failures among them give exit
    // code 1. A missed speed target is reported but does not change this code.
    const int failed =
        low.ours.failed + low.reference.failed + high.ours.failed + high.reference.failed;
    return failed > Exchanges / 5 ? 1 : 0;
}
