#include "localserialline.h"

#include "deviceaccess.h"
#include "linkmessages.h"
#include "portlock.h"
#include "ttykind.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#endif

LocalSerialLine::LocalSerialLine(const QString &device, QObject *parent)
    : Line(parent), m_device(device)
{
    connect(&m_serial, &QSerialPort::readyRead, this, [this] { announceReceived(); });
    connect(&m_serial, &QSerialPort::errorOccurred, this, &LocalSerialLine::handleError);
}

LocalSerialLine::~LocalSerialLine()
{
    m_serial.close();
}

bool LocalSerialLine::open(qint32 rate, LinkFailure &failure)
{
    m_lockLeftBehind = false;
    if (m_serial.isOpen()) {
        failure = {LinkFailure::Kind::Busy, LinkMessages::portAlreadyOpen()};
        return false;
    }
    // The serial library takes a lock older than 30 s, or one that names another program, for
    // one left behind and removes it; a lock whose process runs is another program's line.
    const LockHolder holder = serialLockHolder(m_device);
    if (holder.running) {
        failure = {LinkFailure::Kind::InUse,
                   LinkMessages::portInUse() +
                       LinkMessages::heldByProcess(holder.pid, holder.program)};
        return false;
    }
    m_lockLeftBehind = holder.pid > 0;
    m_serial.setPortName(m_device);
    if (!m_serial.open(QIODevice::ReadWrite)) {
        failure = openRefusal(m_device, m_serial.error() == QSerialPort::PermissionError,
                              m_serial.errorString());
        m_serial.clearError();
        return false;
    }
    if (!apply(rate, failure)) {
        if (!::isatty(int(m_serial.handle())))
            failure = {LinkFailure::Kind::NotATerminal, LinkMessages::notATerminal()};
        m_serial.close();
        return false;
    }
    requestLowLatency();
    m_timing = ttyKind(m_device) == TtyKind::SerialPort ? Timing::Wire : Timing::Virtual;
    return true;
}

void LocalSerialLine::close()
{
    m_serial.close();
}

bool LocalSerialLine::setRate(qint32 rate, LinkFailure &failure)
{
    return !m_serial.isOpen() || apply(rate, failure);
}

bool LocalSerialLine::apply(qint32 rate, LinkFailure &failure)
{
    // Rates outside the standard list (43000, 56000) go to the driver as they are.
    const bool ok = m_serial.setBaudRate(rate) && m_serial.setDataBits(QSerialPort::Data8) &&
                    m_serial.setParity(QSerialPort::NoParity) &&
                    m_serial.setStopBits(QSerialPort::OneStop) &&
                    m_serial.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok)
        failure = {LinkFailure::Kind::SettingsRefused, m_serial.errorString()};
    return ok;
}

void LocalSerialLine::requestLowLatency()
{
#ifdef Q_OS_LINUX
    // USB adapters otherwise hold received bytes for up to 16 ms; a pty has no such mode.
    serial_struct serial{};
    const int fd = int(m_serial.handle());
    if (ioctl(fd, TIOCGSERIAL, &serial) == 0) {
        serial.flags |= ASYNC_LOW_LATENCY;
        ioctl(fd, TIOCSSERIAL, &serial);
    }
#endif
}

bool LocalSerialLine::write(const QByteArray &frame)
{
    if (!m_serial.isOpen())
        return false;
    qsizetype done = 0;
    // With nothing queued in QSerialPort, the bytes go straight to the driver: no copy into its
    // buffer and no write notifier to arm and disarm for an 8-byte request.
    if (m_serial.bytesToWrite() == 0) {
        const ssize_t n = ::write(int(m_serial.handle()), frame.constData(), size_t(frame.size()));
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            loseDevice();
            return false;
        }
        done = qMax<qsizetype>(n, 0);
    }
    if (done == frame.size())
        return true;
    // The rest waits in QSerialPort's queue until the driver takes it: a far end that does not
    // read fills the driver's queue, which is not a lost device.
    if (m_serial.write(frame.constData() + done, frame.size() - done) != frame.size() - done) {
        loseDevice();
        return false;
    }
    return m_serial.isOpen();
}

QByteArray LocalSerialLine::readAll()
{
    if (!m_serial.isOpen())
        return {};
    // Copied out into a buffer of its size. readAll() and read(n) hand over the port's own 32 KiB
    // read buffer instead, and the port takes a new one at the next arrival: 32 KiB and more
    // from the heap and back at every reply, however few bytes came.
    QByteArray bytes(m_serial.bytesAvailable(), Qt::Uninitialized);
    bytes.resize(qMax<qint64>(m_serial.read(bytes.data(), bytes.size()), 0));
    return bytes;
}

void LocalSerialLine::discardInput()
{
    // Bytes the terminal has taken in but not yet passed on do not show in FIONREAD, so the
    // queue is flushed every time rather than when it looks non-empty.
    if (m_serial.isOpen())
        m_serial.clear(QSerialPort::Input);
}

void LocalSerialLine::handleError(QSerialPort::SerialPortError error)
{
    if (!m_serial.isOpen())
        return;
    switch (error) {
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
    case QSerialPort::ResourceError:
        loseDevice();
        break;
    default:
        break;
    }
}

void LocalSerialLine::loseDevice()
{
    // A device that went away keeps reporting errors many thousand times a second: close now.
    // The system's text at this point is often a stale errno ("Resource temporarily
    // unavailable"), so the reason says what happened.
    m_serial.close();
    m_serial.clearError();
    emit lost({LinkFailure::Kind::Lost, LinkMessages::deviceGone()});
}
