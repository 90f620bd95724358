// CPU time of a 100 ms post-send wait that gets no reply: the link's blocking wait against a loop
// that processes events without blocking until the time is up, on the same open line.
#include "benchsupport.h"
#include "pty.h"
#include "replykind.h"
#include "seriallink.h"

#include <QCoreApplication>

namespace {

// An odd count, so the median is the middle one, the 16th of 31 sorted values.
constexpr int Repetitions = 31;
constexpr qint32 WaitMs = 100;

// What one wait cost, in milliseconds, as differences between clock readings before and after it.
struct Sample
{
    double threadCpu = 0;
    double processCpu = 0;
    double wall = 0;
};

// Works with any callable, so both ways of waiting go through identical measuring code. The
// process figure also includes threads other than the waiting one, work that the thread figure
// would hide. The readings in the braces are taken from left to right, with the wall clock read
// first before the wait and last... in both cases next to the other clocks.
template <typename Wait> Sample measure(Wait wait)
{
    const double thread0 = threadCpuMs();
    const double process0 = processCpuMs();
    const double wall0 = wallMs();
    wait();
    return {threadCpuMs() - thread0, processCpuMs() - process0, wallMs() - wall0};
}

// What a naive wait does: process whatever is pending and look at the clock again, at once.
void spinningWait(const SerialLink &link, qint32 timeout)
{
    const quint32 start = monotonicTicks();
    // The unsigned difference stays right when a 32-bit tick count wraps: from 4294967290 to 44 it
    // gives 50.
    while (monotonicTicks() - start < quint32(timeout)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The loop can end early on a reply, as a real wait would; the check in `main` makes sure
        // that this did not happen.
        if (link.ReplyReceived())
            return;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    PortsDirectory ports;
    PtyPeer peer;
    if (!peer.isValid())
        fail(QStringLiteral("no pseudo-terminal"));
    // Entry 3 leads COM3 to the pseudo-terminal, so it must exist before `OpenPort` looks for that
    // name.
    ports.map(3, peer.slavePath());
    // Declared before the link, which is given a reference to it, and therefore destroyed after
    // it.
    BenchView view;
    SerialLink link(view);
    link.OpenPort(QStringLiteral("COM3"), 115200);
    if (!link.PortOpen())
        fail(QStringLiteral("COM3 did not open"));

    // The live-temperature request; nobody answers it.
    const QByteArray request = QByteArray::fromHex("0103002800030000");
    // Puts the link into the state of having just sent a request. The last argument of `SendFrame`
    // is 0, where `OurMaster::exchange` passes 100, so the waiting is left to the measured call.
    // Reading the 8 bytes at the other end keeps the transfer out of the measurement and the
    // terminal's buffer from filling up over the repetitions.
    const auto send = [&] {
        QByteArray frame = request;
        setRequestKind(link, ReplyKind::LiveTemperatures);
        link.SendFrame(frame, 8, 0);
        peer.readBytes(8, 1000);
    };

    std::vector<double> oursCpu, oursProcess, oursWall, refCpu, refProcess, refWall;
    progress(QStringLiteral("waiting: %1 waits of %2 ms each way").arg(Repetitions).arg(WaitMs));
    // The two ways alternate, each after a request of its own, so that changes in the machine's
    // load touch both alike.
    for (int i = 0; i < Repetitions; ++i) {
        send();
        const Sample ours = measure([&] { link.WaitReply(WaitMs); });
        send();
        const Sample ref = measure([&] { spinningWait(link, WaitMs); });
        // A reply would cut a wait short and make its CPU time look too small, so the figures
        // would be worthless.
        if (link.ReplyReceived())
            fail(QStringLiteral("a reply came where none was sent"));
        oursCpu.push_back(ours.threadCpu);
        oursProcess.push_back(ours.processCpu);
        oursWall.push_back(ours.wall);
        refCpu.push_back(ref.threadCpu);
        refProcess.push_back(ref.processCpu);
        refWall.push_back(ref.wall);
    }

    // Judged on the waiting thread's CPU time; process and wall times are only reported.
    const double ratio = median(oursCpu) / median(refCpu);
    report(QStringLiteral("## Waiting"));
    report();
    report(
        QStringLiteral("A 100 ms post-send wait on an open line at 115200 baud that gets no reply: "
                       "`SerialLink::WaitReply` against a loop that calls `processEvents()` "
                       "without blocking until 100 ms have passed. %1 waits each, alternating; "
                       "CPU time of the waiting thread (`CLOCK_THREAD_CPUTIME_ID`) and of the "
                       "process (`getrusage`).")
            .arg(Repetitions));
    report();
    MarkdownTable table({QStringLiteral("figure"), QStringLiteral("ours"),
                         QStringLiteral("reference"), QStringLiteral("ours / reference")});
    // The last cell is a percentage: 0.2 ms against 100 ms gives 0.20 %. `p` is 50 for the median
    // and 100 for the largest value.
    const auto row = [&](const QString &name, const std::vector<double> &a,
                         const std::vector<double> &b, double p) {
        const double x = percentile(a, p);
        const double y = percentile(b, p);
        table.addRow(
            {name, number(x, 3), number(y, 3), number(100 * x / y, 2) + QStringLiteral(" %")});
    };
    row(QStringLiteral("thread CPU per wait, median (ms)"), oursCpu, refCpu, 50);
    row(QStringLiteral("thread CPU per wait, slowest (ms)"), oursCpu, refCpu, 100);
    row(QStringLiteral("process CPU per wait, median (ms)"), oursProcess, refProcess, 50);
    row(QStringLiteral("wall time per wait, median (ms)"), oursWall, refWall, 50);
    row(QStringLiteral("wall time per wait, longest (ms)"), oursWall, refWall, 100);
    table.print();
    // Two separate targets: the share depends on how busy the reference loop keeps the processor,
    // the absolute limit does not.
    const bool shareMet = ratio <= 0.05;
    const bool absoluteMet = median(oursCpu) < 5.0;
    report(QStringLiteral("Target: ours at most 5 % of the reference: %1 (%2 %). "
                          "Target: under 5 ms of CPU per 100 ms wait: %3 (%4 ms).")
               .arg(verdict(shareMet), number(100 * ratio, 2), verdict(absoluteMet),
                    number(median(oursCpu), 3)));
    summarize(QStringLiteral("Waiting: CPU of a 100 ms wait with no reply, ours / a loop of "
                             "non-blocking `processEvents()`"),
              QStringLiteral("≤ 5 %"), number(100 * ratio, 2) + QStringLiteral(" %"), shareMet);
    summarize(QStringLiteral("Waiting: CPU of one 100 ms wait with no reply"),
              QStringLiteral("< 5 ms"), number(median(oursCpu), 3) + QStringLiteral(" ms"),
              absoluteMet);
    report();
    return 0;
}
