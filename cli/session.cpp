#include "session.h"

#include "baudtable.h"
#include "climessages.h"
#include "consoleview.h"
#include "decoders.h"
#include "framecodec.h"
#include "linetiming.h"
#include "monitorlines.h"
#include "replykind.h"
#include "terminationsignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <optional>

namespace {

constexpr quint8 ReadFunction = 3;
// The request frame, the probe's included.
constexpr qint64 ProbeBytes = 8;

bool isException(const QByteArray &reply)
{
    return reply.size() == 5 && (quint8(reply[1]) & 0x80) != 0;
}

// A write is confirmed by its echo: the same function, register and value. The station is not
// compared, as for a read: a transmitter may answer station 0 under its own address.
bool isEcho(const QByteArray &reply, const QByteArray &request)
{
    return reply.size() == request.size() && reply.mid(1, 5) == request.mid(1, 5);
}

// Processes events, blocking between them, until `done` says so or `ms` have passed.
template <typename Done> void processEventsUntil(qint64 ms, Done done)
{
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    // A precise timer wakes the blocked pass; re-armed for what remains, as it may fire early.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!done() && !deadline.hasExpired()) {
        wake.start(int(qMax<qint64>(deadline.remainingTime(), 0)));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

} // namespace

Session::Session(const CliOptions &options, ConsoleView &view,
                 const TerminationSignals &termination)
    : m_options(options), m_view(view), m_termination(termination), m_link(view)
{
    registerDeviceDecoders(m_link, view, m_replyValue);
    m_timer2.setInterval(AutoSearch::TickMs);
    m_lineActive.start();
    connect(&m_link.port(), &SerialAdapter::OnComm, this, [this] { m_lineActive.restart(); });
}

bool Session::interrupted() const
{
    return m_termination.received() != 0;
}

void Session::openAt(qint32 rate)
{
    if (m_options.portIsPath())
        m_link.OpenDevice(m_options.port, rate);
    else
        m_link.OpenPort(m_options.port, rate);
}

Session::Status Session::open()
{
    openAt(m_options.rate);
    return m_link.portOpen() ? Status::Done : Status::PortFailed;
}

Session::Status Session::lost()
{
    // The link tells of a device that went away once control is back in the event loop.
    QCoreApplication::processEvents();
    return Status::PortFailed;
}

void Session::settle()
{
    // A request that went unanswered may be answered yet, and a late reply to one read fits any
    // read of as many registers: such replies are let come and go before the next request goes
    // out. They come about one time-out apart, as their requests went, and there are no more of
    // them than there were retries. The line counts as quiet from the last byte heard or the
    // last request's end, so a pause between readings already counts.
    const qint64 timeout = m_options.timeout();
    const qint64 quiet = 2 * timeout;
    // Wakes the blocked wait when the line has been quiet long enough; without it the wait
    // would sleep on to its cap. Re-armed for what remains, as a timer may fire a little early.
    QTimer quietReached;
    quietReached.setSingleShot(true);
    quietReached.setTimerType(Qt::PreciseTimer);
    const auto armForQuiet = [&] {
        quietReached.start(int(qMax<qint64>(quiet - m_lineActive.elapsed(), 1)));
    };
    connect(&quietReached, &QTimer::timeout, this, [&] {
        if (m_lineActive.elapsed() < quiet)
            armForQuiet();
    });
    const QMetaObject::Connection arrivals =
        connect(&m_link.port(), &SerialAdapter::OnComm, this, armForQuiet);
    armForQuiet();
    processEventsUntil((m_options.retries + 2) * timeout, [&] {
        return interrupted() || !m_link.portOpen() || m_lineActive.elapsed() >= quiet;
    });
    disconnect(arrivals);
    m_unsettled = false;
}

void Session::finish()
{
    if (m_unsettled && !interrupted() && m_link.portOpen())
        settle();
}

Session::Status Session::exchange(const CommandRow &row, const QString &what)
{
    using namespace CliMessages;
    const PreparedRequest request = prepareRequest(row, m_view);
    if (!request.ok()) {
        // The command line has checked every value: this is the window's refusal all the same.
        m_view.showMessage(request.refusal);
        return Status::NoValidReply;
    }
    if (m_unsettled)
        settle();

    const int attempts = m_options.retries + 1;
    QString last;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (interrupted())
            return Status::Interrupted;
        if (!m_link.portOpen())
            return lost();
        runCommand(row, m_link, m_view, m_options.timeout());
        m_lineActive.restart();
        if (!m_link.portOpen())
            return lost();
        const QByteArray got = m_link.RevData();
        if (!m_link.ReplyReceived()) {
            last = got.isEmpty() ? noReply(m_options.timeout()) : failedCheck(got);
            m_unsettled = true;
            continue;
        }
        // What the decoders take for a read (they have written the view), the echo for a write.
        if (row.function == ReadFunction ? fitsRead(got, registersRead(row.kind))
                                         : isEcho(got, request.frame))
            return Status::Done;
        if (isException(got)) {
            // The transmitter has said no; asking again gets the same answer.
            writeErr(line(failed(what, refused(got, quint8(got[2])))));
            return Status::NoValidReply;
        }
        last = row.function == ReadFunction ? notForThisRead(got) : notTheEcho(got);
        m_unsettled = true;
    }
    writeErr(line(noValidReply(what, attempts, last)));
    return Status::NoValidReply;
}

bool Session::pause(qint64 ms)
{
    processEventsUntil(ms, [this] { return interrupted(); });
    return !interrupted();
}

Session::Status Session::search(qint32 &foundRate)
{
    bool found = false;
    const QMetaObject::Connection end =
        connect(&m_search, &AutoSearch::ended, this, [&found](bool f) { found = found || f; });
    QElapsedTimer clock;
    clock.start();
    // When the last probe's bytes will have left the line, on `clock`.
    std::optional<qint64> lastProbeOut;
    Status status = Status::NoValidReply;
    for (const qint32 rate : m_options.searchRates) {
        if (interrupted()) {
            status = Status::Interrupted;
            break;
        }
        if (m_link.portOpen())
            m_link.ClosePort();
        // A transmitter at this rate has heard the earlier probes as noise: it takes the next
        // frame only after a silence of three and a half characters at its own rate.
        if (lastProbeOut) {
            // One reading of the clock, so the pause is never below zero.
            const qint64 left = *lastProbeOut + LineTiming::frameGapMs(rate) - clock.elapsed();
            if (left > 0 && !pause(left)) {
                status = Status::Interrupted;
                break;
            }
        }
        openForSearch(rate);
        if (!m_link.portOpen()) {
            status = Status::PortFailed;
            break;
        }
        lastProbeOut = clock.elapsed() + LineTiming::bytesMs(ProbeBytes, rate);
        runCommand(probeCommand(), m_link, m_view, probeWindowMs(rate));
        m_view.appendMonitorLine(searchLineText(rate));
        if (!m_link.portOpen()) {
            status = lost();
            break;
        }
        if (found) {
            foundRate = rate;
            status = Status::Done;
            break;
        }
    }
    disconnect(end);
    if (status == Status::NoValidReply)
        m_view.showMessage(searchNotFoundText());
    return status;
}

qint16 Session::probeWindowMs(qint32 rate) const
{
    const qint64 replyBytes = 5 + 2 * registersRead(ReplyKind::Probe);
    const qint64 window =
        m_options.timeoutMs
            ? LineTiming::replyWindowMs(rate, ProbeBytes, replyBytes, *m_options.timeoutMs)
            : LineTiming::replyWindowMs(rate, ProbeBytes, replyBytes);
    return qint16(qMin<qint64>(window, 32767));
}

void Session::openForSearch(qint32 rate)
{
    // One port for every rate: where it does not open at one, it opens at none.
    openAt(rate);
}
