#include "winserialline.h"

#include "linkmessages.h"

#include <QMetaObject>

namespace {

// A stuck write gives up after this plus the bytes' own time at the slowest rate.
constexpr DWORD WriteTimeoutMs = 2000;
constexpr DWORD WriteMsPerByte = 10;

} // namespace

WinSerialLine::WinSerialLine(const QString &name, QObject *parent) : Line(parent), m_name(name)
{
    // Manual reset, as overlapped I/O wants; the wait's event is reset before each wait starts.
    m_waitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_notifier.setHandle(m_waitEvent);
    connect(&m_notifier, &QWinEventNotifier::activated, this, &WinSerialLine::onEvent);
    m_notifier.setEnabled(true);
}

WinSerialLine::~WinSerialLine()
{
    close();
    m_notifier.setEnabled(false);
    CloseHandle(m_waitEvent);
    CloseHandle(m_writeEvent);
    CloseHandle(m_readEvent);
}

QString WinSerialLine::systemText(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    QString result = n ? QString::fromWCharArray(text, int(n)).trimmed() : QString();
    LocalFree(text);
    if (result.isEmpty())
        result = QStringLiteral("system error %1").arg(error);
    return result;
}

QString WinSerialLine::systemPath(const QString &name)
{
    // COM10 and above are reachable only in the device namespace; the lower ones are there too.
    const QString prefix = QStringLiteral("\\\\.\\");
    return name.startsWith(prefix) ? name : prefix + name;
}

bool WinSerialLine::fail()
{
    m_error = GetLastError();
    return false;
}

bool WinSerialLine::open(qint32 rate, LinkFailure &failure)
{
    if (isOpen()) {
        failure = {LinkFailure::Kind::Busy, LinkMessages::portAlreadyOpen()};
        return false;
    }
    m_error = ERROR_SUCCESS;
    const QString path = systemPath(m_name);
    // No sharing: a port is one program's line.
    m_handle =
        CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ | GENERIC_WRITE,
                    0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) {
        fail();
        failure = refusal(rate);
        return false;
    }
    // Reads return at once with what the driver holds; the wait below says when to read.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutMultiplier = WriteMsPerByte;
    timeouts.WriteTotalTimeoutConstant = WriteTimeoutMs;
    if (!SetCommTimeouts(m_handle, &timeouts) || !SetCommMask(m_handle, EV_RXCHAR)) {
        fail();
        failure = refusal(rate);
        close();
        return false;
    }
    if (!applyRate(rate)) {
        failure = refusal(rate);
        close();
        return false;
    }
    PurgeComm(m_handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    m_received.clear();
    arm();
    return true;
}

LinkFailure WinSerialLine::refusal(qint32 rate) const
{
    using Kind = LinkFailure::Kind;
    switch (m_error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return {Kind::NoSuchDevice, LinkMessages::noSuchDevice()};
    // A port that another program holds is refused as access denied.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return {Kind::InUse, LinkMessages::portInUse()};
    // The driver's answer to a rate or setting it cannot make.
    case ERROR_INVALID_PARAMETER:
        return {Kind::SettingsRefused,
                LinkMessages::unsupportedSettings(QStringLiteral("%1,n,8,1").arg(rate))};
    default:
        return {Kind::Other, systemText(m_error)};
    }
}

void WinSerialLine::loseDevice()
{
    if (!isOpen())
        return;
    // The system's text says little here; the reason says what happened.
    close();
    m_error = ERROR_SUCCESS;
    emit lost({LinkFailure::Kind::Lost, LinkMessages::deviceGone()});
}

void WinSerialLine::close()
{
    if (!isOpen())
        return;
    // Pending operations end (aborted) before their buffers and the handle go.
    CancelIo(m_handle);
    if (m_waiting)
        WaitForSingleObject(m_waitEvent, 1000);
    if (m_writePending)
        WaitForSingleObject(m_writeEvent, 1000);
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
    m_waiting = false;
    m_writePending = false;
    m_writing.clear();
    m_received.clear();
    // The aborted wait has signalled the event; a notification still on its way finds the port
    // closed and the event reset.
    ResetEvent(m_waitEvent);
}

bool WinSerialLine::setRate(qint32 rate, LinkFailure &failure)
{
    if (!isOpen())
        return true;
    if (applyRate(rate))
        return true;
    failure = {LinkFailure::Kind::SettingsRefused, refusal(rate).text};
    return false;
}

bool WinSerialLine::applyRate(qint32 rate)
{
    // Built whole, none of it taken over from what was there. Left zero: no parity check, no
    // hardware or XON/XOFF flow control, no replaced or dropped bytes, no abort on an error.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = DWORD(rate);
    dcb.fBinary = TRUE;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    // DTR and RTS up while the port is open, as the Linux driver raises them on opening.
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fTXContinueOnXoff = TRUE;
    // Drivers refuse equal XON and XOFF characters even with that flow control off.
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.XonLim = 2048;
    dcb.XoffLim = 512;
    if (!SetCommState(m_handle, &dcb))
        return fail();
    // A new line setting may end the receive wait; it is started again when that shows.
    return true;
}

void WinSerialLine::arm()
{
    // A wait that completes at once means bytes came: take them and wait again, a few times at
    // most here, then again from the event loop.
    for (int round = 0; round < 16 && isOpen() && !m_waiting; ++round) {
        ResetEvent(m_waitEvent);
        m_waitOverlapped = OVERLAPPED{};
        m_waitOverlapped.hEvent = m_waitEvent;
        m_waitMask = 0;
        if (WaitCommEvent(m_handle, &m_waitMask, &m_waitOverlapped)) {
            takeWaiting();
            continue;
        }
        if (GetLastError() != ERROR_IO_PENDING) {
            fail();
            loseDevice();
            return;
        }
        m_waiting = true;
    }
    if (!isOpen())
        return; // failed on the way, and closed by its owner
    if (!m_waiting)
        QMetaObject::invokeMethod(this, &WinSerialLine::arm, Qt::QueuedConnection);
    // Bytes that came after the last read and before the wait began raise no event.
    takeWaiting();
    announce();
}

bool WinSerialLine::takeWaiting()
{
    if (!isOpen())
        return false;
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(m_handle, &errors, &status)) {
        fail();
        loseDevice();
        return false;
    }
    if (status.cbInQue == 0)
        return false;
    const qsizetype before = m_received.size();
    m_received.resize(before + qsizetype(status.cbInQue));
    OVERLAPPED overlapped{};
    overlapped.hEvent = m_readEvent;
    DWORD got = 0;
    // With the timeouts set at open the read takes what is there and returns.
    if (!ReadFile(m_handle, m_received.data() + before, status.cbInQue, &got, &overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING ||
            !GetOverlappedResult(m_handle, &overlapped, &got, TRUE)) {
            m_received.resize(before);
            fail();
            loseDevice();
            return false;
        }
    }
    m_received.resize(before + qsizetype(got));
    return got > 0;
}

void WinSerialLine::onEvent()
{
    if (!isOpen()) {
        ResetEvent(m_waitEvent);
        return;
    }
    if (!m_waiting) {
        ResetEvent(m_waitEvent); // signalled by a wait that completed at once
        return;
    }
    DWORD unused = 0;
    if (!GetOverlappedResult(m_handle, &m_waitOverlapped, &unused, FALSE)) {
        const DWORD error = GetLastError();
        // A notification for a wait that has since been started again.
        if (error == ERROR_IO_INCOMPLETE)
            return;
        // A new line setting or a purge ends the wait (aborted): it is started again.
        if (error != ERROR_OPERATION_ABORTED) {
            m_error = error;
            m_waiting = false;
            ResetEvent(m_waitEvent);
            loseDevice();
            return;
        }
    }
    m_waiting = false;
    takeWaiting();
    arm();
}

void WinSerialLine::announce()
{
    // Through the event loop: a receiver that waits for more inside its slot would otherwise
    // wait inside this notifier's own notification, which does not come again until it returns.
    if (m_received.isEmpty() || m_announcePosted)
        return;
    m_announcePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_announcePosted = false;
            if (isOpen() && !m_received.isEmpty())
                announceReceived();
        },
        Qt::QueuedConnection);
}

QByteArray WinSerialLine::readAll()
{
    QByteArray bytes;
    bytes.swap(m_received);
    return bytes;
}

bool WinSerialLine::finishWrite(DWORD timeoutMs)
{
    if (!m_writePending)
        return true;
    if (WaitForSingleObject(m_writeEvent, timeoutMs) != WAIT_OBJECT_0) {
        m_error = WAIT_TIMEOUT;
        return false;
    }
    DWORD done = 0;
    m_writePending = false;
    if (!GetOverlappedResult(m_handle, &m_writeOverlapped, &done, FALSE))
        return fail();
    return true;
}

bool WinSerialLine::write(const QByteArray &frame)
{
    if (!isOpen())
        return false;
    // The bytes before these are normally long gone: a request waits for its reply.
    const DWORD limit = WriteTimeoutMs + WriteMsPerByte * DWORD(m_writing.size()) + 500;
    if (!finishWrite(limit)) {
        loseDevice();
        return false;
    }
    m_writing = frame;
    ResetEvent(m_writeEvent);
    m_writeOverlapped = OVERLAPPED{};
    m_writeOverlapped.hEvent = m_writeEvent;
    DWORD done = 0;
    if (WriteFile(m_handle, m_writing.constData(), DWORD(m_writing.size()), &done,
                  &m_writeOverlapped))
        return true;
    if (GetLastError() == ERROR_IO_PENDING) {
        m_writePending = true;
        return true;
    }
    fail();
    loseDevice();
    return false;
}

void WinSerialLine::discardInput()
{
    m_received.clear();
    if (isOpen())
        PurgeComm(m_handle, PURGE_RXCLEAR);
}
