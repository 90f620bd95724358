#pragma once

#include "line.h"
#include "linkfailure.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

// The serial component: port number, settings text ("9600,n,8,1"), open state, output, input
// and the receive notification, over the line that the port names (a local serial port, a
// Windows COM port, or a line over the network). Every refused operation returns false and gives
// a failure whose text names the device and the reason.
class SerialAdapter : public QObject
{
    Q_OBJECT

public:
    // CommEvent code: received bytes are waiting.
    static constexpr int EventReceive = 2;
    using Timing = Line::Timing;

    explicit SerialAdapter(QObject *parent = nullptr);
    ~SerialAdapter() override;

    bool setCommPort(int number, LinkFailure &failure);
    // A device named by its path instead of a port number; links resolve as the port map's do.
    bool setDevicePath(const QString &path, LinkFailure &failure);
    int CommPort() const { return m_number; }
    bool setSettings(const QString &settings, LinkFailure &failure);
    QString Settings() const { return m_settings; }
    bool setPortOpen(bool open, LinkFailure &failure);
    bool PortOpen() const { return m_line && m_line->isOpen(); }
    // Hands the bytes to the line; they need not be gone when this returns. False when the port
    // is closed or the device has gone (then deviceLost is on its way).
    bool Output(const QByteArray &bytes);
    int CommEvent() const { return m_event; }
    // All bytes received and not yet taken, raw.
    QByteArray Input();
    // Drops what has been received and not yet taken, in the driver too (and, over the network,
    // in the device server, ahead of the next request).
    void discardInput();

    QString devicePath() const { return m_path; }

    // From now on a port number that this adapter's port resolved through an entry of the ports
    // directory opens through that entry only: while the entry or its device is away, the port
    // is not there, rather than the system's default device of that number.
    void keepMapping() { m_keptEntry = m_throughEntry ? m_number : 0; }
    // The device that the port text given last names now, with the kept mapping: empty where a
    // kept entry is away.
    QString mappedDevice() const;
    // The port's lock was left by a program that no longer runs when this open took it over: a
    // reply to that program's last request may still be on its way.
    bool lockWasLeftBehind() const { return m_line && m_line->lockWasLeftBehind(); }

    // How the line's timing shows in what comes back, as far as the program can know.
    Timing timing() const { return m_line ? m_line->timing() : Timing::Virtual; }
    // How the frames that Input() hands up are framed.
    Framing framing() const { return m_line ? m_line->framing() : Framing::Rtu; }
    // The port names a line over the network.
    bool isNetwork() const { return m_network; }
    // A new rate is set on the open line, where reopening it would cost a connection.
    bool keepsLineForNewRate() const { return m_line && m_line->keepsLineForNewRate(); }
    // The network's round trip on the open line, in milliseconds; none for a local port.
    std::optional<double> roundTripMs() const
    {
        return m_line ? m_line->roundTripMs() : std::nullopt;
    }
    // The bytes that went on the wire for `frame` and came for `reply`: themselves on a serial
    // line, with the Modbus TCP header and no CRC through a gateway.
    QByteArray sentOnWire(const QByteArray &frame) const
    {
        return m_line ? m_line->sentOnWire(frame) : frame;
    }
    QByteArray receivedOnWire(const QByteArray &reply) const
    {
        return m_line ? m_line->receivedOnWire(reply) : reply;
    }
    qint32 rate() const { return m_rate; }

signals:
    // Received bytes are waiting.
    void OnComm();
    // The device went away while open (unplugged, hung up, disconnected); the port is already
    // closed. Comes through the event loop, after the operation that found it has returned.
    void deviceLost(const LinkFailure &failure);

private:
    LinkFailure describe(LinkFailure::Kind kind, const QString &reason) const;
    // The line that the device path names, made where it is not the one held already.
    bool chooseLine(LinkFailure &failure);
    bool busy() const { return m_line && (m_line->isOpen() || m_line->isOpening()); }
    LinkFailure whileBusy() const;

    std::unique_ptr<Line> m_line;
    QString m_lineDevice; // what m_line was made for
    bool m_network = false;
    int m_number = 1;
    QString m_path;
    QString m_givenPath;         // a device path as it was given, links unresolved
    bool m_throughEntry = false; // m_number resolved through its entry
    int m_keptEntry = 0;         // the port number whose entry is kept; 0 for none
    QString m_settings = QStringLiteral("9600,n,8,1");
    qint32 m_rate = 9600;
    int m_event = 0;
};
