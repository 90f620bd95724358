#include "serialadapter.h"

#include "linkmessages.h"
#include "networkline.h"
#include "networkmessages.h"
#include "portlock.h"
#include "portmap.h"
#include "ttykind.h"

#include <QFile>
#include <QStringList>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#endif
#ifdef Q_OS_UNIX
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#endif

#ifdef Q_OS_UNIX
namespace {

bool inGroup(gid_t group)
{
    if (::getegid() == group)
        return true;
    const int count = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(std::size_t(qMax(count, 0)));
    const int got = ::getgroups(count, groups.data());
    return std::find(groups.begin(), groups.begin() + qMax(got, 0), group) !=
           groups.begin() + qMax(got, 0);
}

// Why this user may not open a device node, and what would let it: joining the group that may
// use it, or else its owner or a new rule.
QString permissionReason(const struct stat &info)
{
    const group *g = ::getgrgid(info.st_gid);
    const QString groupName = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(info.st_gid);
    const bool groupMayUse = (info.st_mode & S_IRGRP) && (info.st_mode & S_IWGRP);
    if (groupMayUse && !inGroup(info.st_gid))
        return LinkMessages::notInGroup(groupName);
    const passwd *owner = ::getpwuid(info.st_uid);
    const QString ownerName =
        owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(info.st_uid);
    return LinkMessages::ownedByAnother(ownerName, groupName, uint(info.st_mode & 07777));
}

// Opened on its own, without becoming the controlling terminal or waiting for a carrier.
bool isTerminal(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true; // not known: the system's own text stands
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal;
}

} // namespace
#endif

SerialAdapter::SerialAdapter(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_WIN
    connect(&m_serial, &WinSerialPort::readyRead, this, [this] {
        m_event = EventReceive;
        emit OnComm();
    });
    connect(&m_serial, &WinSerialPort::failed, this, [this] {
        if (m_serial.isOpen())
            loseDevice();
    });
#else
    connect(&m_serial, &QSerialPort::readyRead, this, [this] {
        m_event = EventReceive;
        emit OnComm();
    });
    connect(&m_serial, &QSerialPort::errorOccurred, this, &SerialAdapter::handleError);
#endif
}

SerialAdapter::~SerialAdapter()
{
    m_serial.close();
}

QString SerialAdapter::describe(const QString &reason) const
{
    return LinkMessages::onDevice(m_path.isEmpty() ? QStringLiteral("COM%1").arg(m_number) : m_path,
                                  reason);
}

bool SerialAdapter::setCommPort(int number, QString &failure)
{
    if (busy()) {
        failure =
            describe(m_network && m_network->isOpening() ? NetworkMessages::stillConnecting()
                                                         : LinkMessages::portNumberWhileOpen());
        return false;
    }
    const PortResolution port = resolvePort(number);
    if (port.device.isEmpty()) {
        m_number = number;
        m_path.clear();
        m_network.reset();
        failure = describe(LinkMessages::noSuchPortNumber());
        return false;
    }
    m_number = number;
    m_throughEntry = port.throughEntry;
    if (number == m_keptEntry && !port.throughEntry) {
        // The entry it was opened through is away, as its adapter is.
        m_path = portEntryPath(number);
        m_network.reset();
        failure = describe(LinkMessages::entryAway());
        return false;
    }
    m_path = port.device;
    return chooseLine(failure);
}

bool SerialAdapter::setDevicePath(const QString &path, QString &failure)
{
    if (busy()) {
        failure =
            describe(m_network && m_network->isOpening() ? NetworkMessages::stillConnecting()
                                                         : LinkMessages::portNumberWhileOpen());
        return false;
    }
    m_number = 0;
    m_throughEntry = false;
    m_givenPath = path;
    m_path = looksLikeNetworkAddress(path) ? path : resolvedDevicePath(path);
    return chooseLine(failure);
}

QString SerialAdapter::mappedDevice() const
{
    if (m_network)
        return m_path;
    // A by-id name finds the adapter under its new node.
    if (m_number == 0)
        return looksLikeNetworkAddress(m_givenPath) ? m_givenPath : resolvedDevicePath(m_givenPath);
    const PortResolution port = resolvePort(m_number);
    return m_number == m_keptEntry && !port.throughEntry ? QString() : port.device;
}

SerialAdapter::Timing SerialAdapter::timing() const
{
    if (m_network)
        return m_network->address().kind == NetworkAddress::Kind::Rfc2217 ? Timing::Virtual
                                                                          : Timing::Unknown;
    return m_serialTiming;
}

bool SerialAdapter::busy() const
{
    return m_serial.isOpen() || (m_network && (m_network->isOpen() || m_network->isOpening()));
}

bool SerialAdapter::chooseLine(QString &failure)
{
    m_network.reset();
    const NetworkAddress address = parseNetworkAddress(m_path);
    if (!address.isNetwork())
        return true;
    if (!address.ok()) {
        failure = describe(address.error);
        return false;
    }
    m_network = std::make_unique<NetworkLine>(address);
    connect(m_network.get(), &NetworkLine::readyRead, this, [this] {
        m_event = EventReceive;
        emit OnComm();
    });
    connect(m_network.get(), &NetworkLine::lost, this, [this](const QString &reason) {
        const QString description = describe(reason);
        QMetaObject::invokeMethod(
            this, [this, description] { emit deviceLost(description); }, Qt::QueuedConnection);
    });
    return true;
}

bool SerialAdapter::setSettings(const QString &settings, QString &failure)
{
    const QStringList parts = settings.split(QLatin1Char(','));
    bool rateOk = false;
    const qint32 rate = parts.value(0).toInt(&rateOk);
    if (parts.size() != 4 || !rateOk || rate <= 0 ||
        parts[1].compare(QLatin1String("n"), Qt::CaseInsensitive) != 0 ||
        parts[2] != QLatin1String("8") || parts[3] != QLatin1String("1")) {
        failure = describe(LinkMessages::unsupportedSettings(settings));
        return false;
    }
    if (m_network && m_network->isOpen() && rate != m_rate) {
        QString reason;
        if (!m_network->setRate(rate, reason)) {
            failure = describe(reason);
            return false;
        }
    }
    m_settings = settings;
    m_rate = rate;
    return m_network || !m_serial.isOpen() || applySettings(failure);
}

bool SerialAdapter::applySettings(QString &failure)
{
#ifdef Q_OS_WIN
    if (m_serial.setRate(m_rate))
        return true;
    // The driver's answer to a rate or setting it cannot make.
    failure = describe(m_serial.systemError() == ERROR_INVALID_PARAMETER
                           ? LinkMessages::unsupportedSettings(m_settings)
                           : m_serial.errorString());
    return false;
#else
    // Rates outside the standard list (43000, 56000) go to the driver as they are.
    const bool ok = m_serial.setBaudRate(m_rate) && m_serial.setDataBits(QSerialPort::Data8) &&
                    m_serial.setParity(QSerialPort::NoParity) &&
                    m_serial.setStopBits(QSerialPort::OneStop) &&
                    m_serial.setFlowControl(QSerialPort::NoFlowControl);
    if (!ok)
        failure = describe(m_serial.errorString());
    return ok;
#endif
}

bool SerialAdapter::setPortOpen(bool open, QString &failure)
{
    if (open)
        m_lockLeftBehind = false;
    if (m_network) {
        if (!open) {
            m_network->close();
            return true;
        }
        if (busy()) {
            failure = describe(m_network->isOpen() ? LinkMessages::portAlreadyOpen()
                                                   : NetworkMessages::stillConnecting());
            return false;
        }
        QString reason;
        m_event = 0;
        if (!m_network->open(m_rate, reason)) {
            failure = describe(reason);
            return false;
        }
        return true;
    }
    if (!open) {
        m_serial.close();
        return true;
    }
    if (m_serial.isOpen()) {
        failure = describe(LinkMessages::portAlreadyOpen());
        return false;
    }
    if (m_path.isEmpty()) {
        failure = describe(LinkMessages::noSuchPortNumber());
        return false;
    }
    // The serial library takes a lock older than 30 s, or one that names another program, for
    // one left behind and removes it; a lock whose process runs is another program's line.
    const LockHolder holder = serialLockHolder(m_path);
    if (holder.running) {
        failure = describe(LinkMessages::portInUse() +
                           LinkMessages::heldByProcess(holder.pid, holder.program));
        return false;
    }
    m_lockLeftBehind = holder.pid > 0;
    m_serial.setPortName(m_path);
#ifdef Q_OS_WIN
    if (!m_serial.open()) {
#else
    if (!m_serial.open(QIODevice::ReadWrite)) {
#endif
        failure = describe(openFailureReason());
        m_serial.clearError();
        return false;
    }
    if (!applySettings(failure)) {
#ifdef Q_OS_UNIX
        if (!::isatty(int(m_serial.handle())))
            failure = describe(LinkMessages::notATerminal());
#endif
        m_serial.close();
        return false;
    }
    requestLowLatency();
#ifndef Q_OS_WIN
    m_serialTiming = ttyKind(m_path) == TtyKind::SerialPort ? Timing::Wire : Timing::Virtual;
#endif
    m_event = 0;
    return true;
}

QString SerialAdapter::openFailureReason() const
{
    const QString system = m_serial.errorString();
#ifdef Q_OS_WIN
    switch (m_serial.systemError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return LinkMessages::noSuchDevice();
    // A port that another program holds is refused as access denied.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return LinkMessages::portInUse();
    case ERROR_INVALID_PARAMETER:
        return LinkMessages::unsupportedSettings(m_settings);
    default:
        return system;
    }
#endif
#ifdef Q_OS_UNIX
    using namespace LinkMessages;
    // QSerialPort calls a device that another program holds a permission error, as it does one
    // this user may not use; the lock file and what the system shows of the device tell which.
    const LockHolder holder = serialLockHolder(m_path);
    if (!holder.lockFile.isEmpty() ||
        system == QSerialPort::tr("Permission error while locking the device") ||
        system == qt_error_string(EBUSY)) {
        if (holder.running)
            return portInUse() + heldByProcess(holder.pid, holder.program);
        if (holder.pid > 0)
            return portInUse() + leftByEndedProcess(holder.lockFile, holder.pid);
        return portInUse();
    }
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(m_path).constData(), &info) != 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR:
            return noSuchDevice();
        case EACCES:
            return noPermissionOnPath();
        case ELOOP:
            return linkLoop();
        default:
            return system;
        }
    }
    if (!S_ISCHR(info.st_mode)) // a regular file, a directory, a pipe
        return withSystemText(notASerialDevice(), system);
    // The system's text is all QSerialPort keeps of the error number.
    const auto is = [&system](int error) { return system == qt_error_string(error); };
    if (is(EACCES) || is(EPERM))
        return permissionReason(info);
    if (is(ENOTTY)) // /dev/null and other devices that are no terminal
        return withSystemText(notASerialDevice(), system);
    if (is(ENOENT))
        return noSuchDevice();
    if (is(ENODEV) || is(ENXIO) || is(EIO)) // a port whose hardware is not there
        return withSystemText(noSuchDevice(), system);
    if (!isTerminal(m_path)) // /dev/urandom: refused with a bare "Invalid argument"
        return notATerminal();
#endif
    return system;
}

void SerialAdapter::requestLowLatency()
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

bool SerialAdapter::PortOpen() const
{
    if (m_network)
        return m_network->isOpen();
    return m_serial.isOpen();
}

bool SerialAdapter::Output(const QByteArray &bytes)
{
    if (m_network)
        return m_network->write(bytes);
    if (!m_serial.isOpen())
        return false;
#ifdef Q_OS_WIN
    if (!m_serial.write(bytes.constData(), bytes.size())) {
        loseDevice();
        return false;
    }
    return true;
#else
    qsizetype done = 0;
#ifdef Q_OS_UNIX
    // With nothing queued in QSerialPort, the bytes go straight to the driver: no copy into its
    // buffer and no write notifier to arm and disarm for an 8-byte request.
    if (m_serial.bytesToWrite() == 0) {
        const ssize_t n = ::write(int(m_serial.handle()), bytes.constData(), size_t(bytes.size()));
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            loseDevice();
            return false;
        }
        done = qMax<qsizetype>(n, 0);
    }
#endif
    if (done == bytes.size())
        return true;
    // The rest waits in QSerialPort's queue until the driver takes it: a far end that does not
    // read fills the driver's queue, which is not a lost device.
    if (m_serial.write(bytes.constData() + done, bytes.size() - done) != bytes.size() - done) {
        loseDevice();
        return false;
    }
#ifndef Q_OS_UNIX
    m_serial.flush(); // start now rather than at the next pass of the event loop
#endif
    return m_serial.isOpen();
#endif
}

QByteArray SerialAdapter::sentOnWire(const QByteArray &frame) const
{
    return m_network ? m_network->sentOnWire(frame) : frame;
}

QByteArray SerialAdapter::receivedOnWire(const QByteArray &reply) const
{
    return m_network ? m_network->receivedOnWire(reply) : reply;
}

QByteArray SerialAdapter::Input()
{
    if (m_network)
        return m_network->readAll();
    if (!m_serial.isOpen())
        return {};
    // Copied out into a buffer of its size. readAll() and read(n) hand over the port's own 32 KiB
    // read buffer instead, and the port takes a new one at the next arrival: 32 KiB and more
    // from the heap and back at every reply, however few bytes came.
    QByteArray bytes(m_serial.bytesAvailable(), Qt::Uninitialized);
    bytes.resize(qMax<qint64>(m_serial.read(bytes.data(), bytes.size()), 0));
    return bytes;
}

void SerialAdapter::discardInput()
{
    // Bytes the terminal has taken in but not yet passed on do not show in FIONREAD, so the
    // queue is flushed every time rather than when it looks non-empty.
    if (m_network) {
        m_network->discardInput();
        return;
    }
#ifdef Q_OS_WIN
    m_serial.discardInput();
#else
    if (m_serial.isOpen())
        m_serial.clear(QSerialPort::Input);
#endif
}

#ifndef Q_OS_WIN
void SerialAdapter::handleError(QSerialPort::SerialPortError error)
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
#endif

void SerialAdapter::loseDevice()
{
    // A device that went away keeps reporting errors many thousand times a second: close now.
    // The system's text at this point is often a stale errno ("Resource temporarily
    // unavailable"), so the description says what happened.
    const QString description = describe(LinkMessages::deviceGone());
    m_serial.close();
    m_serial.clearError();
    // Tell the operator once control is back in the event loop, not from inside QSerialPort's
    // own notification.
    QMetaObject::invokeMethod(
        this, [this, description] { emit deviceLost(description); }, Qt::QueuedConnection);
}
