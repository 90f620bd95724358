#pragma once

#include "line.h"

#include <QByteArray>
#include <QString>
#include <QWinEventNotifier>
#include <windows.h>

// A Windows serial port (\\.\COMn) with overlapped I/O, held exclusively, always 8 data bits, no
// parity, one stop bit and no flow control. Received bytes are collected as they come and
// announced through the event loop. A COM port may be a pair of virtual ports, or
// one that Wine lays over a pseudo-terminal: its timing is not the wire's for sure.
class WinSerialLine : public Line
{
    Q_OBJECT

public:
    // `name`: "COM5", or a name already in the \\.\ form.
    explicit WinSerialLine(const QString &name, QObject *parent = nullptr);
    ~WinSerialLine() override;

    bool open(qint32 rate, LinkFailure &failure) override;
    void close() override;
    bool isOpen() const override { return m_handle != INVALID_HANDLE_VALUE; }
    // The whole line setting, written afresh each time: drivers (and Wine on a pseudo-terminal)
    // may refuse to read back what they hold.
    bool setRate(qint32 rate, LinkFailure &failure) override;
    // Starts sending; false when the system refused it or the bytes before did not go out in
    // time (the device has gone).
    bool write(const QByteArray &frame) override;
    QByteArray readAll() override;
    // Drops what has been received, in the driver too.
    void discardInput() override;
    Timing timing() const override { return Timing::Virtual; }

    static QString systemText(DWORD error);
    // "COM12" as the system's device name, \\.\COM12.
    static QString systemPath(const QString &name);

private:
    bool applyRate(qint32 rate);
    // The failure of the last refused call, as the system's error number names it.
    LinkFailure refusal(qint32 rate) const;
    void loseDevice();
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
