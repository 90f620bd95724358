#include "networkline.h"

#include "networkmessages.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// Telnet answers still waiting to be sent beyond this mean a server that sends commands and
// does not read: the line is dropped before they fill the memory.
constexpr qint64 MostUnsentNegotiation = 64 * 1024;

} // namespace

NetworkLine::NetworkLine(const NetworkAddress &address, QObject *parent)
    : QObject(parent), m_address(address)
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &NetworkLine::takeIncoming);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &NetworkLine::socketError);
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        if (m_waiting)
            m_waiting->quit();
    });
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        if (m_state == State::Open)
            drop(NetworkMessages::dropped());
        else if (m_state == State::Opening && m_openFailure.isEmpty())
            m_openFailure = NetworkMessages::closedWhileOpening();
        if (m_waiting)
            m_waiting->quit();
    });
}

NetworkLine::~NetworkLine()
{
    m_state = State::Closed;
    m_socket.disconnect(this);
    m_socket.abort();
}

// An event loop of its own rather than processEventsUntil: the program's end (the window closed,
// a signal) ends it at once, where a connection attempt would otherwise hold the exit for
// seconds.
bool NetworkLine::waitFor(const std::function<bool()> &done, int ms)
{
    if (ms <= 0)
        return done();
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    m_waiting = &loop;
    limit.start(ms);
    while (!done() && m_state == State::Opening && m_openFailure.isEmpty() && limit.isActive()) {
        // A program on its way out ends every event loop and lets none start again: the attempt
        // ends with it, rather than go round without events until the time is up.
        if (loop.exec() < 0) {
            m_openFailure = NetworkMessages::cancelled();
            break;
        }
    }
    m_waiting = nullptr;
    return done();
}

bool NetworkLine::open(qint32 rate, QString &failure)
{
    if (m_state != State::Closed) {
        failure = NetworkMessages::stillConnecting();
        return false;
    }
    m_state = State::Opening;
    m_openFailure.clear();
    m_input.clear();
    m_telnet = TelnetCodec();
    m_frames.clear();
    m_requestPending = false;
    const QDeadlineTimer deadline(OpenTimeoutMs);
    m_socket.connectToHost(m_address.host, m_address.port);
    const bool connected =
        waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; },
                int(deadline.remainingTime()));
    bool ready = connected;
    if (connected) {
        // Low delay for 8-byte requests: Nagle would hold one back behind an unanswered one.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (m_address.kind == NetworkAddress::Kind::Rfc2217) {
            m_socket.write(m_telnet.greeting() + TelnetCodec::lineSettings(rate));
            ready = waitFor(
                [this] { return m_telnet.comPortRefused() || m_telnet.acknowledged().complete(); },
                int(deadline.remainingTime()));
            if (ready && m_telnet.comPortRefused()) {
                ready = false;
                m_openFailure = NetworkMessages::noRfc2217();
            } else if (ready) {
                ready = settingsTaken(rate, m_openFailure);
            } else if (m_openFailure.isEmpty()) {
                m_openFailure = NetworkMessages::settingsNotConfirmed(OpenTimeoutMs / 1000);
            }
        }
    }
    if (ready && m_state == State::Opening) {
        m_state = State::Open;
        return true;
    }
    if (m_openFailure.isEmpty())
        m_openFailure = m_state == State::Opening
                            ? NetworkMessages::connectTimedOut(OpenTimeoutMs / 1000)
                            : NetworkMessages::cancelled();
    failure = m_openFailure;
    m_state = State::Closed;
    m_socket.abort();
    return false;
}

bool NetworkLine::settingsTaken(qint32 rate, QString &failure) const
{
    const TelnetCodec::Acknowledged &acked = m_telnet.acknowledged();
    if (rate <= 0 || *acked.rate != quint32(rate)) {
        failure = NetworkMessages::rateNotTaken(rate, *acked.rate);
        return false;
    }
    if (*acked.dataSize != 8 || *acked.parity != 1 || *acked.stopSize != 1) {
        failure = NetworkMessages::settingNotTaken();
        return false;
    }
    return true;
}

bool NetworkLine::setRate(qint32 rate, QString &failure)
{
    if (m_address.kind != NetworkAddress::Kind::Rfc2217) {
        failure = m_address.kind == NetworkAddress::Kind::ModbusTcp
                      ? NetworkMessages::rateNotOnGateway()
                      : NetworkMessages::rateFixedOnServer();
        return false;
    }
    if (m_state != State::Open)
        return true; // taken at the next open
    m_telnet.clearAcknowledged();
    m_socket.write(TelnetCodec::lineSettings(rate));
    return true;
}

void NetworkLine::close()
{
    const bool wasOpening = m_state == State::Opening;
    m_state = State::Closed;
    m_input.clear();
    m_socket.abort();
    if (wasOpening && m_waiting) {
        if (m_openFailure.isEmpty())
            m_openFailure = NetworkMessages::cancelled();
        m_waiting->quit();
    }
}

bool NetworkLine::write(const QByteArray &bytes)
{
    if (m_state != State::Open)
        return false;
    QByteArray wire = bytes;
    if (m_address.kind == NetworkAddress::Kind::Rfc2217) {
        wire = TelnetCodec::escape(bytes);
    } else if (m_address.kind == NetworkAddress::Kind::ModbusTcp) {
        if (bytes.size() < 4)
            return false;
        wire = ModbusTcp::fromRtu(bytes, ++m_transaction);
        m_requestPending = true;
        m_pendingUnit = quint8(bytes[0]);
        m_sentWire = wire;
    }
    if (m_socket.write(wire) != wire.size())
        return false;
    // Out now rather than at the socket's next turn in the event loop.
    m_socket.flush();
    return true;
}

QByteArray NetworkLine::readAll()
{
    QByteArray out;
    out.swap(m_input);
    return out;
}

void NetworkLine::discardInput()
{
    takeIncoming();
    m_input.clear();
}

void NetworkLine::takeIncoming()
{
    if (m_state == State::Closed)
        return;
    const QByteArray received = m_socket.readAll();
    if (received.isEmpty())
        return;
    QByteArray data;
    if (m_address.kind == NetworkAddress::Kind::Rfc2217) {
        data = m_telnet.receive(received);
        const QByteArray replies = m_telnet.takeReplies();
        if (!replies.isEmpty()) {
            if (m_socket.bytesToWrite() + replies.size() > MostUnsentNegotiation) {
                if (m_state == State::Open)
                    drop(NetworkMessages::telnetFlood());
                else
                    m_openFailure = NetworkMessages::telnetFlood();
                if (m_waiting)
                    m_waiting->quit();
                return;
            }
            m_socket.write(replies);
        }
        if (m_state == State::Opening && m_waiting)
            m_waiting->quit(); // the acknowledgements may be in
    } else if (m_address.kind == NetworkAddress::Kind::ModbusTcp) {
        data = takeModbusTcp(received);
        if (m_state != State::Open)
            return;
    } else {
        data = received;
    }
    // Bytes before the line is open answer nothing that was asked: they are not kept, so a server
    // that sends without end while the settings are made cannot fill the memory.
    if (data.isEmpty() || m_state != State::Open)
        return;
    m_input.append(data);
    emit readyRead();
}

QString NetworkLine::connectFailure(QAbstractSocket::SocketError error) const
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return NetworkMessages::refused();
    case QAbstractSocket::HostNotFoundError:
        return NetworkMessages::unresolved(m_address.host);
    case QAbstractSocket::NetworkError:
        return NetworkMessages::unreachable(m_socket.errorString());
    case QAbstractSocket::SocketTimeoutError:
        return NetworkMessages::connectTimedOut(OpenTimeoutMs / 1000);
    case QAbstractSocket::RemoteHostClosedError:
        return NetworkMessages::closedWhileOpening();
    default:
        return m_socket.errorString();
    }
}

void NetworkLine::socketError(QAbstractSocket::SocketError error)
{
    if (m_state == State::Opening) {
        if (m_openFailure.isEmpty())
            m_openFailure = connectFailure(error);
        if (m_waiting)
            m_waiting->quit();
    } else if (m_state == State::Open) {
        drop(error == QAbstractSocket::RemoteHostClosedError
                 ? NetworkMessages::dropped()
                 : NetworkMessages::droppedBecause(m_socket.errorString()));
    }
}

void NetworkLine::drop(const QString &reason)
{
    if (m_state != State::Open)
        return;
    m_state = State::Closed;
    m_input.clear();
    m_socket.abort();
    emit lost(reason);
}

QByteArray NetworkLine::takeModbusTcp(const QByteArray &received)
{
    QByteArray data;
    m_frames.append(received);
    for (;;) {
        ModbusTcp::HeaderFault fault;
        const QByteArray frame = m_frames.next(fault);
        if (fault.kind == ModbusTcp::HeaderFault::Kind::Protocol) {
            drop(NetworkMessages::notModbusProtocol(fault.value));
            return {};
        }
        if (fault.isFault()) {
            drop(NetworkMessages::badModbusTcpHeader(fault.value));
            return {};
        }
        if (frame.isEmpty())
            return data;
        // A reply to an earlier request, or for another unit, is not this request's.
        if (!m_requestPending || ModbusTcp::transaction(frame) != m_transaction ||
            ModbusTcp::unit(frame) != m_pendingUnit)
            continue;
        m_requestPending = false;
        m_receivedWire = frame;
        m_receivedRtu = ModbusTcp::toRtu(frame);
        data.append(m_receivedRtu);
    }
}

QByteArray NetworkLine::sentOnWire(const QByteArray &frame) const
{
    return m_address.kind == NetworkAddress::Kind::ModbusTcp ? m_sentWire : frame;
}

QByteArray NetworkLine::receivedOnWire(const QByteArray &rtu) const
{
    return m_address.kind == NetworkAddress::Kind::ModbusTcp && rtu == m_receivedRtu
               ? m_receivedWire
               : rtu;
}
