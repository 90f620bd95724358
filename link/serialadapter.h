#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

#ifdef Q_OS_WIN
#include "winserialport.h"
#else
#include <QSerialPort>
#endif

class NetworkLine;

// The serial component: port number, settings text ("9600,n,8,1"), open state, output, input
// and the receive notification, over QSerialPort (on Windows over the system's own port). Every
// refused operation returns false and gives a description naming the device and the reason.
class SerialAdapter : public QObject
{
    Q_OBJECT

public:
    // CommEvent code: received bytes are waiting.
    static constexpr int EventReceive = 2;

    explicit SerialAdapter(QObject *parent = nullptr);
    ~SerialAdapter() override;

    bool setCommPort(int number, QString &failure);
    // A device named by its path instead of a port number; links resolve as the port map's do.
    bool setDevicePath(const QString &path, QString &failure);
    int CommPort() const { return m_number; }
    bool setSettings(const QString &settings, QString &failure);
    QString Settings() const { return m_settings; }
    bool setPortOpen(bool open, QString &failure);
    bool PortOpen() const;
    // Hands the bytes to the driver; they need not be gone when this returns. False when the
    // port is closed or the device has gone (then deviceLost has been emitted).
    bool Output(const QByteArray &bytes);
    int CommEvent() const { return m_event; }
    // All bytes received and not yet taken, raw.
    QByteArray Input();
    // Drops what has been received and not yet taken, in the driver too.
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
    bool lockWasLeftBehind() const { return m_lockLeftBehind; }

    // How the line's timing shows in what comes back, as far as the program can know.
    enum class Timing
    {
        Unknown, // socket:// (the rate is the device server's), Modbus TCP (replies are matched
                 // by transaction)
        Wire,    // a serial port: bytes cross the wire at the rate set
        Virtual, // a pseudo-terminal, an RFC 2217 line or a Windows port: the rate set holds,
                 // but the far end may be a program that answers at once
    };
    Timing timing() const;
    // The line over the network that the port text names, if it names one.
    const NetworkLine *networkLine() const { return m_network.get(); }
    // The bytes that went on the wire for `frame` and came for `reply`: themselves on a serial
    // line, with the Modbus TCP header instead of the CRC through a gateway.
    QByteArray sentOnWire(const QByteArray &frame) const;
    QByteArray receivedOnWire(const QByteArray &reply) const;
    qint32 rate() const { return m_rate; }

signals:
    // Received bytes are waiting.
    void OnComm();
    // The device went away while open (unplugged, hung up); the port is already closed. Comes
    // through the event loop, after the operation that found it has returned.
    void deviceLost(const QString &description);

private:
#ifndef Q_OS_WIN
    void handleError(QSerialPort::SerialPortError error);
#endif
    void loseDevice();
    bool applySettings(QString &failure);
    QString describe(const QString &reason) const;
    QString openFailureReason() const;
    void requestLowLatency();
    // A port text naming a network line puts it behind this component.
    bool chooseLine(QString &failure);
    bool busy() const;

#ifdef Q_OS_WIN
    WinSerialPort m_serial;
#else
    QSerialPort m_serial;
#endif
    std::unique_ptr<NetworkLine> m_network;
    int m_number = 1;
    QString m_path;
    QString m_givenPath;         // a device path as it was given, links unresolved
    bool m_throughEntry = false; // m_number resolved through its entry
    int m_keptEntry = 0;         // the port number whose entry is kept; 0 for none
    bool m_lockLeftBehind = false;
    // A COM port may be a pair of virtual ports, or one that Wine lays over a pseudo-terminal.
    Timing m_serialTiming = Timing::Virtual;
    QString m_settings = QStringLiteral("9600,n,8,1");
    qint32 m_rate = 9600;
    int m_event = 0;
};
