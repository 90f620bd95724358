#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QWinEventNotifier>
#include <windows.h>

// A Windows serial port (\\.\COMn) with overlapped I/O, held exclusively, always 8 data bits, no
// parity, one stop bit and no flow control. Received bytes are collected as they come and
// announced with readyRead through the event loop.
class WinSerialPort : public QObject
{
    Q_OBJECT

public:
    explicit WinSerialPort(QObject *parent = nullptr);
    ~WinSerialPort() override;

    // "COM5", or a name already in the \\.\ form.
    void setPortName(const QString &name) { m_name = name; }
    bool open();
    void close();
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    // The whole line setting, written afresh each time: drivers (and Wine on a pseudo-terminal)
    // may refuse to read back what they hold.
    bool setRate(qint32 rate);
    qint64 bytesAvailable() const { return m_received.size(); }
    qint64 read(char *data, qint64 size);
    // Starts sending; false when the system refused it or the bytes before did not go out in
    // time (the device has gone).
    bool write(const char *data, qint64 size);
    // Drops what has been received, in the driver too.
    void discardInput();

    // The system's error number of the last failure, and its text.
    DWORD systemError() const { return m_error; }
    QString errorString() const;
    void clearError() { m_error = ERROR_SUCCESS; }

    static QString systemText(DWORD error);
    // "COM12" as the system's device name, \\.\COM12.
    static QString systemPath(const QString &name);

signals:
    void readyRead();
    // Receiving failed while open (unplugged); the port stays open until closed.
    void failed();

private:
    bool fail();
    void onEvent();
    void arm();
    bool takeWaiting();
    bool finishWrite(DWORD timeoutMs);
    void announce();

    QString m_name;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
    DWORD m_error = ERROR_SUCCESS;
    // The receive wait's event and its notifier live as long as this object: a notifier deleted
    // while the system's wait thread may still signal it is not safe.
    HANDLE m_waitEvent = nullptr;
    OVERLAPPED m_waitOverlapped{};
    DWORD m_waitMask = 0;
    bool m_waiting = false;
    QWinEventNotifier m_notifier;
    HANDLE m_writeEvent = nullptr;
    OVERLAPPED m_writeOverlapped{};
    QByteArray m_writing; // held until the system is done with it
    bool m_writePending = false;
    HANDLE m_readEvent = nullptr;
    QByteArray m_received;
    bool m_announcePosted = false;
};
