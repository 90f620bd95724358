#pragma once

#include "line.h"

#include <QSerialPort>
#include <QString>

// A serial port of this machine (a UART, a USB adapter, a pseudo-terminal) through QSerialPort,
// which keeps the device's lock file. A device that goes away is told once and the port closed.
class LocalSerialLine : public Line
{
    Q_OBJECT

public:
    explicit LocalSerialLine(const QString &device, QObject *parent = nullptr);
    ~LocalSerialLine() override;

    bool open(qint32 rate, LinkFailure &failure) override;
    void close() override;
    bool isOpen() const override { return m_serial.isOpen(); }
    bool setRate(qint32 rate, LinkFailure &failure) override;
    bool write(const QByteArray &frame) override;
    QByteArray readAll() override;
    void discardInput() override;
    Timing timing() const override { return m_timing; }
    bool lockWasLeftBehind() const override { return m_lockLeftBehind; }

private:
    bool apply(qint32 rate, LinkFailure &failure);
    void handleError(QSerialPort::SerialPortError error);
    void loseDevice();
    void requestLowLatency();

    QSerialPort m_serial;
    QString m_device;
    Timing m_timing = Timing::Virtual;
    bool m_lockLeftBehind = false;
};
