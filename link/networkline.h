#pragma once

#include "modbustcp.h"
#include "networkaddress.h"
#include "telnetcodec.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>

class QEventLoop;

// A serial line reached over TCP: a device server's raw port (socket://) or its RFC 2217 port
// (rfc2217://), whose line takes the program's settings. The serial component stands in front of
// it, so RTU frames pass through byte for byte and the rest of the program sees a serial port.
class NetworkLine : public QObject
{
    Q_OBJECT

public:
    // How long an open may take, name look-up, connection and line settings together.
    static constexpr int OpenTimeoutMs = 3000;

    explicit NetworkLine(const NetworkAddress &address, QObject *parent = nullptr);
    ~NetworkLine() override;

    // Connects and, for RFC 2217, sets the remote line to `rate`, 8N1. The window stays live
    // meanwhile: events are processed until it is done, has failed or the time is up.
    bool open(qint32 rate, QString &failure);
    // Sets the remote line's rate on an open RFC 2217 line; the others refuse.
    bool setRate(qint32 rate, QString &failure);
    void close();
    bool isOpen() const { return m_state == State::Open; }
    bool isOpening() const { return m_state == State::Opening; }

    bool write(const QByteArray &bytes);
    QByteArray readAll();
    void discardInput();

    const NetworkAddress &address() const { return m_address; }

    // What went on the wire for the last frame written, and what came for `rtu` if it came as a
    // Modbus TCP frame: the monitor shows those bytes.
    QByteArray sentOnWire(const QByteArray &frame) const;
    QByteArray receivedOnWire(const QByteArray &rtu) const;

signals:
    void readyRead();
    // The connection went away while open; the line is already closed.
    void lost(const QString &reason);

private:
    enum class State
    {
        Closed,
        Opening,
        Open,
    };

    void takeIncoming();
    void socketError(QAbstractSocket::SocketError error);
    QString connectFailure(QAbstractSocket::SocketError error) const;
    bool waitFor(const std::function<bool()> &done, int ms);
    bool settingsTaken(qint32 rate, QString &failure) const;
    void drop(const QString &reason);
    QByteArray takeModbusTcp(const QByteArray &received);

    NetworkAddress m_address;
    QTcpSocket m_socket;
    TelnetCodec m_telnet;
    State m_state = State::Closed;
    QByteArray m_input;
    QString m_openFailure;
    QEventLoop *m_waiting = nullptr;

    // Modbus TCP: the replies are matched to the request in flight by transaction and unit.
    ModbusTcp::Splitter m_frames;
    quint16 m_transaction = 0;
    bool m_requestPending = false;
    quint8 m_pendingUnit = 0;
    QByteArray m_sentWire;
    QByteArray m_receivedWire;
    QByteArray m_receivedRtu;
};
