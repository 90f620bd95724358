#include "session.h"

#include "baudtable.h"
#include "climessages.h"
#include "eventwait.h"
#include "framecodec.h"
#include "linetiming.h"
#include "monitorlines.h"
#include "output.h"
#include "portnote.h"
#include "replykind.h"
#include "replyview.h"
#include "terminationsignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <optional>

namespace {

// The request frame, the probe's included.
constexpr qint64 ProbeBytes = 8;

// Who is at the far end of the port text, as messages name it.
CliMessages::Peer peerOf(const QString &port)
{
    switch (SerialLink::lineAddress(port).kind) {
    case NetworkAddress::Kind::ModbusTcp:
        return CliMessages::Peer::Gateway;
    case NetworkAddress::Kind::Rfc2217:
    case NetworkAddress::Kind::Socket:
        return CliMessages::Peer::DeviceServer;
    case NetworkAddress::Kind::None:
        break;
    }
    return CliMessages::Peer::Line;
}

} // namespace

Session::Session(const CliOptions &options, Console &console, const TerminationSignals &termination)
    : m_options(options), m_console(console), m_termination(termination), m_link(console),
      m_station(options.address), m_rate(options.rate), m_peer(peerOf(options.port))
{
    m_link.setDropsEcho(options.echo);
    m_link.setRepliesTimed(true);
    m_searchState.Timer2.setInterval(AutoSearch::TickMs);
    m_lineActive.start();
    connect(&m_link.port(), &SerialAdapter::OnComm, this, [this] { m_lineActive.restart(); });
}

bool Session::interrupted() const
{
    // Output that cannot be written ends the command as a signal does.
    return m_termination.received() != 0 || outputError() != 0;
}

void openNamedPort(SerialLink &link, const CliOptions &options,
                   const TerminationSignals &termination, qint32 rate)
{
    // A signal while a network line connects ends the attempt at once.
    const QMetaObject::Connection cancel = QObject::connect(
        &termination, &TerminationSignals::signalReceived, &link, [&link] { link.ClosePort(); });
    if (options.portIsPath())
        link.OpenDevice(options.port, rate);
    else
        link.OpenPort(options.port, rate);
    QObject::disconnect(cancel);
}

void letInterruptedReplyCome(SerialLink &link, const TerminationSignals &termination,
                             qint64 windowMs, qint64 waitedMs, qsizetype from)
{
    const int signalsBefore = termination.count();
    processEventsUntil(TickDeadline(qMin(windowMs - waitedMs, InterruptedReplyMs)), [&] {
        return termination.count() != signalsBefore || !link.PortOpen() ||
               link.replyView(link.RevData().mid(from)).passesCheck();
    });
}

void Session::openAt(qint32 rate)
{
    openNamedPort(m_link, m_options, m_termination, rate);
}

bool Session::rateRefused(bool searching)
{
    if (!searching && !m_options.rateGiven)
        return false;
    const QString reason = SerialLink::rateFixedReason(m_options.port);
    if (reason.isEmpty())
        return false;
    m_console.showMessage(reason);
    return true;
}

Session::Status Session::open()
{
    if (rateRefused(false))
        return Status::PortFailed;
    openAt(m_rate);
    if (interrupted())
        return Status::Interrupted;
    if (!m_link.PortOpen())
        return Status::PortFailed;
    // A COM port that an entry maps is that entry's device for the rest of the run.
    m_link.port().keepMapping();
    // The program that left the lock ended in the middle of an exchange: its reply may still
    // come, and is let come and go before the first request.
    if (m_link.port().lockWasLeftBehind())
        m_unsettled = true;
    return Status::Done;
}

Session::Status Session::reopen(qint32 rate)
{
    if (m_link.PortOpen())
        m_link.ClosePort();
    m_rate = rate;
    m_unsettled = false; // nothing sent at the old rate can be read at the new one
    return open();
}

qint16 Session::timeout() const
{
    return m_options.timeoutMs.value_or(CliOptions::defaultTimeoutMs(m_rate));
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
    const qint64 timeout = this->timeout();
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
    processEventsUntil(TickDeadline((m_options.retries + 2) * timeout), [&] {
        return interrupted() || !m_link.PortOpen() || m_lineActive.elapsed() >= quiet;
    });
    disconnect(arrivals);
    m_unsettled = false;
}

void Session::finish()
{
    if (m_unsettled && !interrupted() && m_link.PortOpen())
        settle();
}

Session::Status Session::exchange(const CommandRow &row, quint16 value, const QString &what,
                                  Reading *reading)
{
    using namespace CliMessages;
    const QByteArray request = buildRequest(row, m_station, value);
    QByteArray sent = request;
    writeCrc(sent);
    const RequestView asked(sent);
    const ReplyPeer peer = m_peer == Peer::Gateway ? ReplyPeer::Gateway : ReplyPeer::Line;
    if (m_unsettled)
        settle();

    const int attempts = m_options.retries + 1;
    QString last;
    bool silent = true; // no byte has come back
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (interrupted())
            return interruptedAfter(attempt, row, what);
        if (!m_link.PortOpen())
            return lost();
        QElapsedTimer sentAt;
        sentAt.start();
        sendRequest(row, request, m_link, timeout());
        m_lineActive.restart();
        if (!m_link.PortOpen())
            return lost();
        const QByteArray got = m_link.RevData();
        const QByteArray early = m_link.droppedEarly();
        silent = silent && got.isEmpty() && early.isEmpty();
        // What the messages show: the bytes as they crossed the line.
        const QByteArray shown = m_link.port().receivedOnWire(got);
        const ReplyView reply = m_link.replyView(got);
        const ReplyVerdict verdict = classifyReply(asked, reply, peer);
        std::optional<Reading> values;
        if (verdict == ReplyVerdict::Answered && row.isRead())
            values = readReply(row.kind, got, m_link.framing());
        const bool answered = verdict == ReplyVerdict::Answered && (!row.isRead() || values);
        // A signal ends the wait at once; only a reply that has come counts then.
        if (!answered && interrupted()) {
            // A gateway tells its replies apart by their transaction: a late one is passed over
            // there.
            if (m_peer != CliMessages::Peer::Gateway)
                letInterruptedReplyCome(m_link, m_termination, timeout(), sentAt.elapsed());
            return interruptedAfter(attempt + 1, row, what);
        }
        switch (verdict) {
        case ReplyVerdict::Answered:
            if (answered) {
                if (values && reading)
                    *reading = *values;
                return Status::Done;
            }
            last = notForThisRead(shown);
            break;
        case ReplyVerdict::Exception:
        case ReplyVerdict::Gateway:
            // The transmitter, or the gateway for it, has said no; asking again gets the same.
            if (!what.isEmpty())
                writeErr(line(failed(what, refused(shown, reply.exceptionCode(), m_peer))));
            return Status::NoValidReply;
        case ReplyVerdict::Silent:
            last = early.isEmpty() ? noReply(timeout())
                                   : cameTooEarly(m_link.port().receivedOnWire(early));
            break;
        case ReplyVerdict::BadCrc:
            last = failedCheck(shown);
            break;
        case ReplyVerdict::Echo:
            last = onlyTheEcho(shown);
            break;
        case ReplyVerdict::OtherStation:
            last = fromAnotherStation(reply.station(), asked.station, shown);
            break;
        case ReplyVerdict::NotThisRead:
            last = row.isRead() ? notForThisRead(shown) : notTheEcho(shown);
            break;
        }
        m_unsettled = true;
    }
    if (!what.isEmpty()) {
        writeErr(line(noValidReply(what, attempts, last)));
        if (const QString note = silent ? defaultPortNote(m_options.port) : QString();
            !note.isEmpty())
            writeErr(line(note));
    }
    return Status::NoValidReply;
}

Session::Status Session::interruptedAfter(int sent, const CommandRow &row, const QString &what)
{
    // Whether a write that went out was carried out, only the transmitter knows.
    if (sent > 0 && !row.isRead())
        writeErr(CliMessages::line(CliMessages::writeMayHaveArrived(what)));
    return Status::Interrupted;
}

bool Session::pause(qint64 ms)
{
    processEventsUntil(TickDeadline(ms), [this] { return interrupted(); });
    return !interrupted();
}

Session::Status Session::search(qint32 &foundRate, std::optional<Reading> &values,
                                bool tellNotFound)
{
    if (rateRefused(true))
        return Status::PortFailed;
    m_searchValues.reset();
    bool found = false;
    const QMetaObject::Connection end =
        connect(&m_search, &AutoSearch::ended, this, [&found](bool f) { found = found || f; });
    QElapsedTimer clock;
    clock.start();
    // When the last probe's bytes will have left the line, on `clock`.
    std::optional<qint64> lastProbeOut;
    std::optional<qint32> heardAt;
    Status status = Status::NoValidReply;
    for (const qint32 rate : m_options.searchRates) {
        if (interrupted()) {
            status = Status::Interrupted;
            break;
        }
        // A line whose new rate is set inside its connection (a device server's RFC 2217 port)
        // stays open: the whole search is one connection. Any other is closed and opened again.
        const bool keepOpen = m_link.PortOpen() && m_link.port().keepsLineForNewRate();
        if (m_link.PortOpen() && !keepOpen)
            m_link.ClosePort();
        // A reply after the probe's wait is not taken for the search, as a closed port takes
        // none: on a line kept open it would be counted for the next rate.
        setRequestKind(m_link, ReplyKind::None);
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
        if (keepOpen)
            changeRate(rate);
        else
            openForSearch(rate);
        if (!m_link.PortOpen()) {
            // a signal may have ended a network line's connection attempt
            status = interrupted() ? Status::Interrupted : lost();
            break;
        }
        lastProbeOut = clock.elapsed() + LineTiming::bytesMs(ProbeBytes, rate);
        const CommandRow &probe = commandRow(Request::Probe);
        sendRequest(probe, buildRequest(probe, 0), m_link, probeWindowMs(rate));
        // Bytes where nothing passed: on a bus, several transmitters answering station 0.
        if (!found && !heardAt && !m_link.RevData().isEmpty())
            heardAt = rate;
        m_console.appendMonitorLine(searchLineText(rate));
        if (!m_link.PortOpen()) {
            status = lost();
            break;
        }
        if (found) {
            foundRate = rate;
            status = Status::Done;
            break;
        }
        // A signal ends the probe's wait at once; without a reply the search ends there.
        if (interrupted()) {
            status = Status::Interrupted;
            break;
        }
    }
    values = m_searchValues;
    disconnect(end);
    if (status == Status::NoValidReply && tellNotFound)
        m_console.showMessage(searchNotFoundText());
    if (status == Status::NoValidReply && heardAt)
        writeErr(CliMessages::line(CliMessages::garbledSearch(*heardAt)));
    // Nothing at all on a COM port without an entry: the system's own device was searched.
    if (status == Status::NoValidReply && tellNotFound && !heardAt)
        if (const QString note = defaultPortNote(m_options.port); !note.isEmpty())
            writeErr(CliMessages::line(note));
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

void Session::changeRate(qint32 rate)
{
    // A signal while the server confirms the rate ends the wait at once.
    const QMetaObject::Connection cancel =
        connect(&m_termination, &TerminationSignals::signalReceived, &m_link,
                [this] { m_link.ClosePort(); });
    m_link.setRate(rate);
    disconnect(cancel);
}

void Session::openForSearch(qint32 rate)
{
    // One port for every rate: where it does not open at one, the search ends there.
    openAt(rate);
}
