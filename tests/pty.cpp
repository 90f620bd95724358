#include "pty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <asm/termbits.h>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

// <asm/termbits.h> clashes with <termios.h>, so only the kernel's termios2 is used here.
extern "C" int posix_openpt(int flags);
extern "C" int grantpt(int fd);
extern "C" int unlockpt(int fd);
extern "C" int ptsname_r(int fd, char *buf, size_t buflen);

PtyPeer::PtyPeer()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0)
        return;
    char name[128] = {};
    if (grantpt(m_master) != 0 || unlockpt(m_master) != 0 ||
        ptsname_r(m_master, name, sizeof name) != 0) {
        ::close(m_master);
        m_master = -1;
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);
}

PtyPeer::~PtyPeer()
{
    hangUp();
}

void PtyPeer::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (m_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            // The terminal's buffer is full: let the reader on the other side drain it.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            pollfd pfd{m_master, POLLOUT, 0};
            ::poll(&pfd, 1, 5);
        }
    }
}

QByteArray PtyPeer::readAvailable()
{
    QByteArray all;
    char buffer[4096];
    for (;;) {
        const ssize_t n = m_master >= 0 ? ::read(m_master, buffer, sizeof buffer) : -1;
        if (n <= 0)
            break;
        all.append(buffer, n);
    }
    return all;
}

QByteArray PtyPeer::readBytes(qsizetype count, int timeoutMs)
{
    QByteArray all;
    QDeadlineTimer deadline(timeoutMs);
    while (all.size() < count && !deadline.hasExpired()) {
        all += readAvailable();
        if (all.size() >= count)
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd pfd{m_master, POLLIN, 0};
        ::poll(&pfd, 1, 5);
    }
    return all;
}

quint32 PtyPeer::baudRate() const
{
    termios2 tio{};
    if (m_master < 0 || ioctl(m_master, TCGETS2, &tio) != 0)
        return 0;
    return tio.c_ospeed;
}

bool PtyPeer::is8N1() const
{
    termios2 tio{};
    if (m_master < 0 || ioctl(m_master, TCGETS2, &tio) != 0)
        return false;
    return (tio.c_cflag & CSIZE) == CS8 && !(tio.c_cflag & PARENB) && !(tio.c_cflag & CSTOPB);
}

void PtyPeer::hangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

PortsDirectory::PortsDirectory()
{
    qputenv("TAVEN9_PORTS_DIR", m_dir.path().toLocal8Bit());
}

void PortsDirectory::map(int number, const QString &device)
{
    const QString entry = m_dir.path() + QStringLiteral("/com%1").arg(number);
    QFile::remove(entry);
    QFile::link(device, entry);
}
