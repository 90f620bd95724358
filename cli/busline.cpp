#include "busline.h"

#include "clioptions.h"
#include "console.h"
#include "eventwait.h"
#include "framecodec.h"
#include "portmap.h"
#include "session.h"
#include "terminationsignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A line over the network: its measured round trip (the connection's handshake, and RFC 2217's
// commands and their answers) and a few ms, with room for the device server's serial side until
// a station has answered; where nothing was measured, the margin of an adapter of unknown
// timing.
ReplyMargin networkLineMargin(std::optional<double> roundTripMs)
{
    ReplyMargin margin;
    margin.source = ReplyMargin::Source::NetworkLine;
    margin.roundTripMs = roundTripMs;
    margin.leastMs = roundTripMs ? qint64(std::ceil(*roundTripMs)) + BusTiming::QuickMarginMs
                                 : BusTiming::MinimumMarginMs;
    margin.untilTimedMs = std::max(margin.leastMs, BusTiming::DefaultMarginMs);
    return margin;
}

} // namespace

ReplyMargin portMargin(const PortDriver &port, qint32 rate)
{
    using Source = ReplyMargin::Source;
    ReplyMargin margin;
    margin.driver = port.driver;
    margin.quickMs = BusTiming::QuickMarginMs;
    switch (port.kind) {
    case PortKind::PseudoTerminal:
        margin.source = Source::PseudoTerminal;
        margin.leastMs = BusTiming::QuickMarginMs;
        break;
    case PortKind::BuiltInUart:
        margin.source = Source::BuiltInUart;
        margin.leastMs =
            BusTiming::bytesMs(BusTiming::UartFifoCharacters, rate) + BusTiming::QuickMarginMs;
        break;
    case PortKind::FtdiAdapter:
        if (port.latency && port.latency->ms) {
            margin.source = Source::FtdiAdapter;
            margin.latencyMs = *port.latency->ms;
            margin.leastMs = margin.latencyMs + BusTiming::QuickMarginMs;
        } else {
            margin.source = Source::FtdiUnreadable;
        }
        break;
    case PortKind::UsbAdapter:
        margin.source = Source::UsbAdapter;
        break;
    case PortKind::Unknown:
        break;
    }
    margin.untilTimedMs = margin.leastMs;
    return margin;
}

QString verdictName(ReplyVerdict verdict)
{
    switch (verdict) {
    case ReplyVerdict::Answered:
        return QStringLiteral("answered");
    case ReplyVerdict::Exception:
        return QStringLiteral("exception");
    case ReplyVerdict::BadCrc:
        return QStringLiteral("bad-crc");
    case ReplyVerdict::Echo:
        return QStringLiteral("echo");
    case ReplyVerdict::OtherStation:
        return QStringLiteral("other-station");
    case ReplyVerdict::NotThisRead:
        return QStringLiteral("not-this-read");
    case ReplyVerdict::Gateway:
    case ReplyVerdict::Silent:
        break;
    }
    return QStringLiteral("silent");
}

BusLine::BusLine(const CliOptions &options, Console &console, const TerminationSignals &termination)
    : m_options(options), m_termination(termination), m_link(console)
{
    m_link.setRepliesTimed(true);
}

bool BusLine::open(qint32 rate)
{
    // A line whose new rate is set inside its connection stays open: a scan over several rates
    // is one connection.
    if (m_link.PortOpen() && m_link.port().keepsLineForNewRate())
        return m_link.setRate(rate) && m_link.PortOpen();
    if (m_link.PortOpen())
        m_link.ClosePort();
    openNamedPort(m_link, m_options, m_termination, rate);
    if (!m_link.PortOpen())
        return false;
    // A COM port that an entry maps is that entry's device for the rest of the run.
    m_link.port().keepMapping();
    m_taken = m_heard = m_link.RevData().size();
    return true;
}

bool BusLine::behindGateway() const
{
    return SerialLink::lineAddress(m_options.port).kind == NetworkAddress::Kind::ModbusTcp;
}

bool BusLine::deviceBack() const
{
    const QString device = m_link.port().mappedDevice();
    return looksLikeNetworkAddress(device) || looksLikeNetworkAddress(m_options.port) ||
           (!device.isEmpty() && devicePresent(device));
}

ReplyMargin BusLine::replyMargin(qint32 rate) const
{
    ReplyMargin margin;
    if (m_link.port().isNetwork())
        margin = networkLineMargin(m_link.port().roundTripMs());
    else
        margin = portMargin(portDriver(m_link.port().devicePath()), rate);
    if (m_options.windowMs) {
        margin.source = ReplyMargin::Source::Given;
        margin.leastMs = margin.untilTimedMs = *m_options.windowMs;
    }
    return margin;
}

BusOutcome BusLine::ask(const CommandRow &row, quint8 station, qint64 windowMs,
                        bool pastOtherStations)
{
    BusOutcome outcome;
    // What came after the last window, before the flush of this request drops it.
    QCoreApplication::processEvents();
    if (m_link.RevData().size() > m_taken)
        outcome.earlier = m_link.RevData().mid(m_taken);
    QByteArray sent = buildRequest(row, station);
    writeCrc(sent);
    const qint64 window = qBound(qint64(1), windowMs, qint64(32767));
    QElapsedTimer clock;
    clock.start();
    sendRequest(row, sent, m_link, qint16(window));
    QByteArray got = m_link.RevData();
    // A line that hears its own request: the reply, if any, follows the echo.
    outcome.echoed = got.startsWith(sent);
    const qsizetype replyFrom = outcome.echoed ? sent.size() : 0;
    if (outcome.echoed) {
        awaitFrame(replyFrom, window - clock.elapsed());
        got = m_link.RevData().mid(replyFrom);
    }
    if (m_termination.received() != 0 && !behindGateway()) {
        // The reply that comes before the program goes is this request's.
        letInterruptedReplyCome(m_link, m_termination, window, clock.elapsed(), replyFrom);
        got = m_link.RevData().mid(replyFrom);
    }
    outcome.elapsedMs = clock.elapsed();
    outcome.timed = !m_link.replyWasHeld();
    const ReplyPeer peer = behindGateway() ? ReplyPeer::Gateway : ReplyPeer::Line;
    const RequestView request(sent);
    const QByteArray early = m_link.droppedEarly();
    outcome.earlier += early;
    if (got.isEmpty() && !early.isEmpty()) {
        // Only a frame too early to answer this request: whoever sent it, it is not the answer.
        outcome.bytes = early;
        outcome.verdict =
            classifyReply(request, m_link.replyView(early), peer) == ReplyVerdict::OtherStation
                ? ReplyVerdict::OtherStation
                : ReplyVerdict::NotThisRead;
    } else {
        outcome.bytes = got;
        outcome.verdict = classifyReply(request, m_link.replyView(got), peer, outcome.echoed);
    }
    // Another station's frame (most often a late reply to a request before) and then, within the
    // window, the asked station's.
    qsizetype from = replyFrom + got.size();
    while (pastOtherStations && outcome.verdict == ReplyVerdict::OtherStation && !got.isEmpty()) {
        const qint64 left = window - clock.elapsed();
        if (left <= 0 || !m_link.PortOpen() || m_termination.received() != 0)
            break;
        awaitFrame(from, left);
        const QByteArray next = m_link.RevData().mid(from);
        if (next.isEmpty())
            break; // nothing followed: the other station's frame is what came
        outcome.earlier += got;
        got = next;
        from += next.size();
        outcome.bytes = got;
        outcome.verdict = classifyReply(request, m_link.replyView(got), peer, outcome.echoed);
        outcome.elapsedMs = clock.elapsed();
    }
    const ReplyView reply = m_link.replyView(outcome.bytes);
    outcome.shown = m_link.port().receivedOnWire(outcome.bytes);
    outcome.exceptionCode = reply.exceptionCode();
    outcome.station = reply.station();
    if (outcome.verdict == ReplyVerdict::Answered && row.isRead()) {
        outcome.reading = readReply(row.kind, outcome.bytes, m_link.framing());
        if (!outcome.reading)
            outcome.verdict = ReplyVerdict::NotThisRead;
    }
    m_taken = m_heard = m_link.RevData().size();
    // The link tells of a device that went away once control is back in the event loop.
    if (!m_link.PortOpen())
        QCoreApplication::processEvents();
    return outcome;
}

void BusLine::awaitFrame(qsizetype from, qint64 ms)
{
    processEventsUntil(TickDeadline(ms), [&] {
        return !m_link.PortOpen() || m_termination.received() != 0 ||
               m_link.replyView(m_link.RevData().mid(from)).passesCheck();
    });
}

QByteArray BusLine::listen(qint64 ms)
{
    awaitFrame(m_heard, ms);
    const qsizetype from = std::exchange(m_heard, m_link.RevData().size());
    return m_link.RevData().mid(from);
}
