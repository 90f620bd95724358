#include "networkline.h"

#include "linkmessages.h"
#include "networkmessages.h"

#include <QEventLoop>
#include <QTimer>

// Linux's quick acknowledgements; a system without them acknowledges as it does.
#if __has_include(<netinet/tcp.h>)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {

// A connection attempt gets half of what is left of the budget, so that one more fits behind it
// (a new SYN at once, where the system would wait a second or more for its own next one); below
// this it gets all that is left.
constexpr qint64 LeastConnectShareMs = 250;
// The pause before trying again a server that closed the connection at once, doubled each time:
// a device server lets a line go a little after its last client has.
constexpr int FirstPauseMs = 50;

} // namespace

NetworkLine::NetworkLine(const NetworkAddress &address, QObject *parent)
    : Line(parent), m_address(address)
{
    connect(&m_socket, &QTcpSocket::readyRead, this, &NetworkLine::takeIncoming);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &NetworkLine::socketError);
    connect(&m_socket, &QTcpSocket::hostFound, this, [this] { m_connectClock.start(); });
    connect(&m_socket, &QTcpSocket::connected, this, &NetworkLine::wake);
    connect(&m_socket, &QTcpSocket::disconnected, this, [this] {
        if (m_state == State::Open)
            drop({LinkFailure::Kind::Lost, NetworkMessages::dropped()});
        else if (m_state == State::Opening && m_connected)
            failOpening({LinkFailure::Kind::ClosedByServer, NetworkMessages::closedWhileOpening()});
        wake();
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
bool NetworkLine::waitFor(const std::function<bool()> &done, const QDeadlineTimer &deadline)
{
    const auto ended = [this, &done] {
        return done() || m_state == State::Closed ||
               (m_state == State::Opening && m_openFailure.failed());
    };
    if (ended() || deadline.hasExpired())
        return done();
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QEventLoop *const outer = std::exchange(m_waiting, &loop);
    limit.start(int(qMax<qint64>(deadline.remainingTime(), 1)));
    while (!ended() && limit.isActive()) {
        // A program on its way out ends every event loop and lets none start again: the attempt
        // ends with it, rather than go round without events until the time is up.
        if (loop.exec() < 0) {
            if (m_state == State::Opening && !m_openFailure.failed())
                m_openFailure = {LinkFailure::Kind::Cancelled, NetworkMessages::cancelled()};
            break;
        }
    }
    m_waiting = outer;
    // A wait below ran inside this one: the one above looks again at what it waits for.
    if (outer)
        outer->quit();
    return done();
}

void NetworkLine::wake()
{
    if (m_waiting)
        m_waiting->quit();
}

bool NetworkLine::open(qint32 rate, LinkFailure &failure)
{
    if (m_state != State::Closed) {
        failure = {LinkFailure::Kind::Busy, m_state == State::Open
                                                ? LinkMessages::portAlreadyOpen()
                                                : NetworkMessages::stillConnecting()};
        return false;
    }
    m_state = State::Opening;
    m_roundTripNs = -1;
    m_rate = rate;
    const QDeadlineTimer deadline(OpenTimeoutMs);
    int pauseMs = FirstPauseMs;
    for (;;) {
        m_openFailure = {};
        m_input.clear();
        if (connectOnce(deadline)) {
            connectionStarted();
            LinkFailure refused;
            const bool settled = settle(rate, deadline, refused);
            if (settled && m_state == State::Opening) {
                m_state = State::Open;
                return true;
            }
            if (!m_openFailure.failed())
                m_openFailure = refused;
        }
        if (m_state != State::Opening)
            break;
        // Tried again: a host that did not answer in its share, and a server that closed the
        // connection at once. A server that took it and is silent keeps it: it may still be
        // busy with a client before, and a new connection would only queue behind this one.
        const bool hostSilent = m_openFailure.kind == LinkFailure::Kind::TimedOut && !m_connected;
        const bool closedAtOnce = m_openFailure.kind == LinkFailure::Kind::ClosedByServer;
        m_socket.abort();
        m_connected = false;
        if (!(hostSilent || closedAtOnce) || deadline.remainingTime() <= pauseMs)
            break;
        if (closedAtOnce) {
            m_openFailure = {};
            waitFor([] { return false; }, QDeadlineTimer(pauseMs));
            pauseMs *= 2;
            if (m_state != State::Opening || m_openFailure.failed())
                break;
        }
    }
    if (m_state != State::Opening && !m_openFailure.failed())
        m_openFailure = {LinkFailure::Kind::Cancelled, NetworkMessages::cancelled()};
    if (!m_openFailure.failed())
        m_openFailure = {LinkFailure::Kind::TimedOut,
                         NetworkMessages::connectTimedOut(OpenTimeoutMs / 1000)};
    failure = m_openFailure;
    m_state = State::Closed;
    m_connected = false;
    m_socket.abort();
    return false;
}

bool NetworkLine::connectOnce(const QDeadlineTimer &deadline)
{
    m_connected = false;
    const qint64 left = deadline.remainingTime();
    const qint64 share = left >= 2 * LeastConnectShareMs ? left / 2 : left;
    m_connectClock.start();
    // Unbuffered: a request goes to the system in the call that writes it, and what came is read
    // once, into the line's own buffer; Qt's buffers would arm and disarm the event loop's
    // notifiers (and wake it) at every exchange.
    m_socket.connectToHost(m_address.host, m_address.port,
                           QIODevice::ReadWrite | QIODevice::Unbuffered);
    const bool connected =
        waitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; },
                QDeadlineTimer(qMin(share, qMax<qint64>(deadline.remainingTime(), 0))));
    if (!connected) {
        if (m_state == State::Opening && !m_openFailure.failed())
            m_openFailure = {LinkFailure::Kind::TimedOut,
                             NetworkMessages::connectTimedOut(OpenTimeoutMs / 1000)};
        return false;
    }
    m_connected = true;
    noteRoundTrip(m_connectClock.nsecsElapsed());
    // Low delay for 8-byte requests: Nagle would hold one back behind an unanswered one.
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

bool NetworkLine::settle(qint32, const QDeadlineTimer &, LinkFailure &)
{
    return true;
}

void NetworkLine::failOpening(const LinkFailure &failure)
{
    if (m_state == State::Opening && !m_openFailure.failed())
        m_openFailure = failure;
    wake();
}

void NetworkLine::close()
{
    const bool wasOpening = m_state == State::Opening;
    m_state = State::Closed;
    m_connected = false;
    m_input.clear();
    m_socket.abort();
    if (wasOpening && !m_openFailure.failed())
        m_openFailure = {LinkFailure::Kind::Cancelled, NetworkMessages::cancelled()};
    wake();
}

bool NetworkLine::write(const QByteArray &frame)
{
    if (m_state != State::Open)
        return false;
    const QByteArray wire = toWire(frame);
    if (wire.isEmpty())
        return false;
    if (m_socket.write(wire) != wire.size()) {
        connectionEnded();
        return false;
    }
    // Out now rather than at the socket's next turn in the event loop.
    m_socket.flush();
    if (m_acknowledgesAtOnce)
        acknowledgeAtOnce();
    return true;
}

void NetworkLine::acknowledgeAtOnce()
{
#ifdef TCP_QUICKACK
    // Not sticky: sending data turns delayed acknowledgements on again, so it is asked after
    // each request.
    const int on = 1;
    ::setsockopt(int(m_socket.socketDescriptor()), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#endif
}

void NetworkLine::sendNow(const QByteArray &bytes)
{
    if (m_socket.write(bytes) < 0)
        connectionEnded();
    m_socket.flush();
}

void NetworkLine::connectionEnded()
{
    const bool closedByServer = m_socket.error() == QAbstractSocket::RemoteHostClosedError;
    if (m_state == State::Open)
        drop({LinkFailure::Kind::Lost,
              closedByServer ? NetworkMessages::dropped()
                             : NetworkMessages::droppedBecause(m_socket.errorString())});
    else if (m_state == State::Opening && m_connected)
        failOpening({LinkFailure::Kind::ClosedByServer, NetworkMessages::closedWhileOpening()});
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

std::optional<double> NetworkLine::roundTripMs() const
{
    if (m_roundTripNs < 0)
        return std::nullopt;
    return double(m_roundTripNs) / 1e6;
}

void NetworkLine::noteRoundTrip(qint64 ns)
{
    if (m_roundTripNs < 0 || ns < m_roundTripNs)
        m_roundTripNs = ns;
}

void NetworkLine::takeIncoming()
{
    if (m_state == State::Closed)
        return;
    // One read takes what a reply brings; a read that fills the piece is followed by another.
    // The piece is kept from read to read, so an exchange takes no memory for it.
    constexpr qsizetype Piece = 4096;
    QByteArray &received = m_received;
    received.resize(0);
    qint64 got = 0;
    do {
        const qsizetype at = received.size();
        received.resize(at + Piece);
        got = m_socket.read(received.data() + at, Piece);
        received.resize(at + qsizetype(qMax<qint64>(got, 0)));
    } while (got == Piece);
    // An unbuffered socket tells the end of the connection only here, by a read that fails.
    if (got < 0)
        connectionEnded();
    if (received.isEmpty() || m_state == State::Closed)
        return;
    const QByteArray data = fromWire(received);
    if (m_state == State::Opening)
        wake(); // what the opening waits for may be in
    // Bytes before the line is open answer nothing that was asked: they are not kept, so a server
    // that sends without end while the settings are made cannot fill the memory.
    if (data.isEmpty() || m_state != State::Open)
        return;
    m_input.append(data);
    announceReceived();
}

LinkFailure NetworkLine::connectFailure(QAbstractSocket::SocketError error) const
{
    using Kind = LinkFailure::Kind;
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return {Kind::ConnectionRefused, NetworkMessages::refused()};
    case QAbstractSocket::HostNotFoundError:
        return {Kind::HostNotFound, NetworkMessages::unresolved(m_address.host)};
    case QAbstractSocket::NetworkError:
        return {Kind::Unreachable, NetworkMessages::unreachable(m_socket.errorString())};
    case QAbstractSocket::SocketTimeoutError:
        return {Kind::TimedOut, NetworkMessages::connectTimedOut(OpenTimeoutMs / 1000)};
    case QAbstractSocket::RemoteHostClosedError:
        return {Kind::ClosedByServer, NetworkMessages::closedWhileOpening()};
    default:
        return {Kind::Other, m_socket.errorString()};
    }
}

void NetworkLine::socketError(QAbstractSocket::SocketError error)
{
    if (m_state == State::Opening) {
        failOpening(connectFailure(error));
    } else if (m_state == State::Open) {
        drop({LinkFailure::Kind::Lost,
              error == QAbstractSocket::RemoteHostClosedError
                  ? NetworkMessages::dropped()
                  : NetworkMessages::droppedBecause(m_socket.errorString())});
    }
}

void NetworkLine::drop(const LinkFailure &reason)
{
    if (m_state != State::Open)
        return;
    m_state = State::Closed;
    m_connected = false;
    m_input.clear();
    m_socket.abort();
    wake();
    emit lost(reason);
}
