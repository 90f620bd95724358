#include "busline.h"

#include "clioptions.h"
#include "console.h"
#include "eventwait.h"
#include "framecodec.h"
#include "session.h"
#include "terminationsignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {

bool crcGood(const QByteArray &bytes)
{
    return bytes.size() >= 3 && CheckFrame(bytes, qint16(qMin<qsizetype>(bytes.size(), 32767)));
}

void classify(BusOutcome &outcome, const CommandRow &row, quint8 station)
{
    using Verdict = BusOutcome::Verdict;
    const QByteArray &got = outcome.bytes;
    if (got.isEmpty()) {
        outcome.verdict = outcome.echoed ? Verdict::Echo : Verdict::Silent;
        return;
    }
    outcome.verdict = Verdict::BadCrc;
    // Station 0 is answered under the transmitter's own address.
    if (!crcGood(got) || (station != 0 && quint8(got[0]) != station))
        return;
    if (got.size() == 5 && quint8(got[1]) == (row.function | 0x80)) {
        outcome.exceptionCode = quint8(got[2]);
        // A gateway's "path unavailable" or "target failed to respond" is no station.
        outcome.gateway = outcome.exceptionCode == 0x0A || outcome.exceptionCode == 0x0B;
        outcome.verdict = outcome.gateway ? Verdict::Silent : Verdict::Exception;
        return;
    }
    if (row.isRead()) {
        outcome.reading = readReply(row.kind, got);
        if (outcome.reading)
            outcome.verdict = Verdict::Answered;
    }
}

} // namespace

QString verdictName(BusOutcome::Verdict verdict)
{
    switch (verdict) {
    case BusOutcome::Verdict::Answered:
        return QStringLiteral("answered");
    case BusOutcome::Verdict::Exception:
        return QStringLiteral("exception");
    case BusOutcome::Verdict::BadCrc:
        return QStringLiteral("bad-crc");
    case BusOutcome::Verdict::Echo:
        return QStringLiteral("echo");
    case BusOutcome::Verdict::Silent:
        break;
    }
    return QStringLiteral("silent");
}

BusLine::BusLine(const CliOptions &options, Console &console, const TerminationSignals &termination)
    : m_options(options), m_termination(termination), m_link(console)
{
}

bool BusLine::open(qint32 rate)
{
    if (m_link.PortOpen())
        m_link.ClosePort();
    openNamedPort(m_link, m_options, m_termination, rate);
    return m_link.PortOpen();
}

bool BusLine::behindGateway() const
{
    return SerialLink::lineAddress(m_options.port).kind == NetworkAddress::Kind::ModbusTcp;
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
            return !m_link.PortOpen() || crcGood(m_link.RevData().mid(sent.size()));
        });
        got = m_link.RevData().mid(sent.size());
    }
    outcome.elapsedMs = clock.elapsed();
    outcome.bytes = got;
    classify(outcome, row, station);
    // The link tells of a device that went away once control is back in the event loop.
    if (!m_link.PortOpen())
        QCoreApplication::processEvents();
    return outcome;
}
