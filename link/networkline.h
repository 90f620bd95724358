#pragma once

#include "line.h"
#include "networkaddress.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QString>
#include <QTcpSocket>
#include <functional>

class QEventLoop;

// What every line over TCP shares: the connection, made within one budget and tried again where
// a host did not answer or a server closed it at once, the event loop kept running meanwhile;
// a connection that goes away; and the round trip it shows. What crosses it is each kind's own
// (RawTcpLine, Rfc2217Line, ModbusTcpLine).
class NetworkLine : public Line
{
    Q_OBJECT

public:
    // How long an open may take: name look-up, connection, its tries again, and what the line
    // settles with the server, together.
    static constexpr int OpenTimeoutMs = 3000;

    explicit NetworkLine(const NetworkAddress &address, QObject *parent = nullptr);
    ~NetworkLine() override;

    bool open(qint32 rate, LinkFailure &failure) override;
    void close() override;
    bool isOpen() const override { return m_state == State::Open; }
    bool isOpening() const override { return m_state == State::Opening; }
    bool write(const QByteArray &frame) override;
    QByteArray readAll() override;
    void discardInput() override;
    std::optional<double> roundTripMs() const override;

    const NetworkAddress &address() const { return m_address; }
    // The rate the remote line was opened at, or set to since.
    qint32 rate() const { return m_rate; }

protected:
    // A connection has been made: a fresh start for what the line keeps of one.
    virtual void connectionStarted() {}
    // What the line settles with the server before it is open, by `deadline`; the connection
    // has just been made.
    virtual bool settle(qint32 rate, const QDeadlineTimer &deadline, LinkFailure &failure);
    // What goes on the wire for `frame`; empty when it cannot go.
    virtual QByteArray toWire(const QByteArray &frame) { return frame; }
    // The data for the link among `received`, while opening too.
    virtual QByteArray fromWire(const QByteArray &received) { return received; }

    // Runs the event loop until `done`, the line's end or failure, or `deadline`; then `done`.
    bool waitFor(const std::function<bool()> &done, const QDeadlineTimer &deadline);
    // Ends a wait under way, so that it looks at `done` again.
    void wake();
    // Bytes of the line's own (not data) onto the wire at once.
    void sendNow(const QByteArray &bytes);
    // From now on every segment that comes for a request just written is acknowledged at once,
    // where the system can be asked to: a device server that holds a small segment back until
    // the one before it is acknowledged (Nagle's rule) would otherwise hold the rest of a reply
    // that it sent in pieces until this side's delayed acknowledgement, some 40 ms later.
    void setAcknowledgesAtOnce() { m_acknowledgesAtOnce = true; }
    qint64 unsentBytes() const { return m_socket.bytesToWrite(); }
    // What went wrong while opening, where nothing else has been found; it ends the wait.
    void failOpening(const LinkFailure &failure);
    // An open line can no longer be used: it is closed and `reason` told.
    void drop(const LinkFailure &reason);
    void noteRoundTrip(qint64 ns);
    void setRateInForce(qint32 rate) { m_rate = rate; }

private:
    enum class State
    {
        Closed,
        Opening,
        Open,
    };

    // One connection within `deadline`; false with m_openFailure set when it was not made.
    bool connectOnce(const QDeadlineTimer &deadline);
    void takeIncoming();
    // The connection has ended under the line (a read or write failed): as a disconnection.
    void connectionEnded();
    void socketError(QAbstractSocket::SocketError error);
    LinkFailure connectFailure(QAbstractSocket::SocketError error) const;
    void acknowledgeAtOnce();

    NetworkAddress m_address;
    QTcpSocket m_socket;
    State m_state = State::Closed;
    bool m_connected = false; // the current connection was made
    QByteArray m_input;
    QByteArray m_received; // the piece each read fills
    LinkFailure m_openFailure;
    QEventLoop *m_waiting = nullptr;
    QElapsedTimer m_connectClock;
    qint64 m_roundTripNs = -1;
    qint32 m_rate = 0;
    bool m_acknowledgesAtOnce = false;
};
