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

BusOutcome BusLine::ask(const CommandRow &row, quint8 station, qint64 windowMs)
{
    BusOutcome outcome;
    QByteArray sent = buildRequest(row, station);
    writeCrc(sent);
    const qint64 window = qBound(qint64(1), windowMs, qint64(32767));
    QElapsedTimer clock;
    clock.start();
    sendRequest(row, sent, m_link, qint16(window));
    QByteArray got = m_link.RevData();
    if (got.startsWith(sent)) {
        // A line that hears its own request: the reply, if any, follows the echo.
        outcome.echoed = true;
        processEventsUntil(TickDeadline(qMax<qint64>(window - clock.elapsed(), 0)), [&] {
            return !m_link.PortOpen() ||
                   m_link.replyView(m_link.RevData().mid(sent.size())).passesCheck();
        });
        got = m_link.RevData().mid(sent.size());
    }
    outcome.elapsedMs = clock.elapsed();
    outcome.timed = !m_link.replyWasHeld();
    const ReplyPeer peer = behindGateway() ? ReplyPeer::Gateway : ReplyPeer::Line;
    const RequestView request(sent);
    const QByteArray early = m_link.droppedEarly();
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
    const ReplyView reply = m_link.replyView(outcome.bytes);
    outcome.shown = m_link.port().receivedOnWire(outcome.bytes);
    outcome.exceptionCode = reply.exceptionCode();
    outcome.station = reply.station();
    if (outcome.verdict == ReplyVerdict::Answered && row.isRead()) {
        outcome.reading = readReply(row.kind, outcome.bytes, m_link.framing());
        if (!outcome.reading)
            outcome.verdict = ReplyVerdict::NotThisRead;
    }
    // The link tells of a device that went away once control is back in the event loop.
    if (!m_link.PortOpen())
        QCoreApplication::processEvents();
    return outcome;
}
