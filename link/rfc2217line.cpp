#include "rfc2217line.h"

#include "networkmessages.h"

#include <QElapsedTimer>

namespace {

// Telnet answers still waiting to be sent beyond this mean a server that sends commands and
// does not read: the line is dropped before they fill the memory.
constexpr qint64 MostUnsentNegotiation = 64 * 1024;

} // namespace

Rfc2217Line::Rfc2217Line(const NetworkAddress &address, QObject *parent)
    : NetworkLine(address, parent)
{
    setAcknowledgesAtOnce();
}

void Rfc2217Line::connectionStarted()
{
    m_telnet = TelnetCodec();
    m_purgeDue = false;
}

bool Rfc2217Line::settle(qint32 rate, const QDeadlineTimer &deadline, LinkFailure &failure)
{
    using Kind = LinkFailure::Kind;
    QElapsedTimer clock;
    clock.start();
    sendNow(m_telnet.greeting() + TelnetCodec::lineSettings(rate));
    // Done once every setting has been answered, or one answer already says no.
    LinkFailure refusal;
    const bool answered = waitFor(
        [&] {
            return m_telnet.comPortRefused() || m_telnet.acknowledged().complete() ||
                   !settingsTaken(rate, refusal);
        },
        deadline);
    if (answered && m_telnet.comPortRefused()) {
        failure = {Kind::NotRfc2217, NetworkMessages::noRfc2217()};
        return false;
    }
    if (!answered) {
        // A server that said nothing may be busy with the client before; one that spoke and
        // never took the settings may not be an RFC 2217 port at all.
        failure =
            m_telnet.heardFromServer()
                ? LinkFailure{Kind::SettingsRefused,
                              NetworkMessages::settingsNotConfirmed(OpenTimeoutMs / 1000)}
                : LinkFailure{Kind::TimedOut, NetworkMessages::noAnswer(OpenTimeoutMs / 1000)};
        return false;
    }
    noteRoundTrip(clock.nsecsElapsed());
    return settingsTaken(rate, failure);
}

bool Rfc2217Line::settingsTaken(qint32 rate, LinkFailure &failure) const
{
    const TelnetCodec::Acknowledged &acked = m_telnet.acknowledged();
    if (rate <= 0 || (acked.rate && *acked.rate != quint32(rate))) {
        failure = {LinkFailure::Kind::SettingsRefused,
                   NetworkMessages::rateNotTaken(rate, acked.rate.value_or(0))};
        return false;
    }
    if ((acked.dataSize && *acked.dataSize != 8) || (acked.parity && *acked.parity != 1) ||
        (acked.stopSize && *acked.stopSize != 1)) {
        failure = {LinkFailure::Kind::SettingsRefused, NetworkMessages::settingNotTaken()};
        return false;
    }
    if (acked.control && *acked.control != TelnetCodec::NoFlowControl) {
        failure = {LinkFailure::Kind::SettingsRefused, NetworkMessages::flowControlNotOff()};
        return false;
    }
    return true;
}

bool Rfc2217Line::setRate(qint32 rate, LinkFailure &failure)
{
    if (!isOpen() || rate == this->rate())
        return true; // taken at the next open, or in force
    m_telnet.clearAcknowledged();
    QElapsedTimer clock;
    clock.start();
    sendNow(TelnetCodec::baudRate(rate));
    const QDeadlineTimer deadline(OpenTimeoutMs);
    if (!waitFor([this] { return m_telnet.acknowledged().rate.has_value(); }, deadline)) {
        // Closed meanwhile: dropped (and told as the line's loss), or closed by the program.
        failure = isOpen()
                      ? LinkFailure{LinkFailure::Kind::SettingsRefused,
                                    NetworkMessages::rateNotConfirmed(OpenTimeoutMs / 1000)}
                      : LinkFailure{LinkFailure::Kind::Cancelled, NetworkMessages::cancelled()};
        return false;
    }
    noteRoundTrip(clock.nsecsElapsed());
    if (!settingsTaken(rate, failure))
        return false;
    setRateInForce(rate);
    return true;
}

void Rfc2217Line::discardInput()
{
    NetworkLine::discardInput();
    if (isOpen())
        m_purgeDue = true;
}

QByteArray Rfc2217Line::toWire(const QByteArray &frame)
{
    // Ahead of the request in one piece, unacknowledged: the stream keeps the order, so the
    // server has purged before the request reaches its line.
    QByteArray wire = m_purgeDue ? TelnetCodec::purgeReceived() : QByteArray();
    m_purgeDue = false;
    return wire + TelnetCodec::escape(frame);
}

QByteArray Rfc2217Line::fromWire(const QByteArray &received)
{
    const QByteArray data = m_telnet.receive(received);
    const QByteArray replies = m_telnet.takeReplies();
    if (!replies.isEmpty()) {
        if (unsentBytes() + replies.size() > MostUnsentNegotiation) {
            const LinkFailure flood{LinkFailure::Kind::ProtocolError,
                                    NetworkMessages::telnetFlood()};
            if (isOpen())
                drop(flood);
            else
                failOpening(flood);
            return {};
        }
        sendNow(replies);
    }
    // A server that holds a small segment back until the one before it is acknowledged (Nagle's
    // rule, ser2net's socket) would hold the reply behind its purge acknowledgement until this
    // side's delayed acknowledgement, also where the system cannot be asked to acknowledge at
    // once: a command of nothing carries the acknowledgement now.
    if (m_telnet.takePurgeAcknowledged() && isOpen())
        sendNow(TelnetCodec::noOperation());
    if (isOpen())
        wake(); // an acknowledgement a rate change waits for may be in
    return data;
}
