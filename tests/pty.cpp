/*
 * Plays both ends of a serial line over a pseudo-terminal, so that tests need no hardware. PtyPeer
 * holds the master and SlaveLine opens the slave by its path, while PortsDirectory makes the comN
 * links by which a program finds that slave. PtyPeer's waits run the Qt event loop in slices of
 * about 5 ms, so code under test in the same thread can answer; SlaveLine's block.
 */
#include "pty.h"

#include "framecodec.h"
#include "pseudoterminal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTest>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

PtyPeer::PtyPeer()
{
    std::string slave;
    m_master = openPtyMaster(slave);
    if (m_master >= 0)
        m_slavePath = QString::fromStdString(slave);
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
            // Any other error gives up silently, leaving the rest unsent.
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

// May return more than `count`, since readAvailable takes everything waiting: asked for 8 with 10
// there, it gives 10. On timeout it returns what came.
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
    LineSettings line;
    return readLineSettings(m_master, line) ? line.rate : 0;
}

bool PtyPeer::is8N1() const
{
    LineSettings line;
    return readLineSettings(m_master, line) && line.eightBits && !line.parity && !line.twoStopBits;
}

void PtyPeer::hangUp()
{
    if (m_master >= 0)
        ::close(m_master);
    // Forgetting the descriptor lets the destructor call this again without closing a number since
    // reused.
    m_master = -1;
}

PortsDirectory::PortsDirectory()
{
    qputenv("TAVEN9_PORTS_DIR", m_dir.path().toLocal8Bit());
}

void PortsDirectory::map(int number, const QString &device)
{
    const QString entry = m_dir.path() + QStringLiteral("/com%1").arg(number);
    // A link cannot replace an existing name, so the old entry goes first.
    QFile::remove(entry);
    QFile::link(device, entry);
}

bool SlaveLine::open(const QString &path, quint32 rate)
{
    close();
    m_fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    return m_fd >= 0 && setRate(rate);
}

bool SlaveLine::setRate(quint32 rate)
{
    return setRawLine(m_fd, rate);
}

void SlaveLine::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void SlaveLine::send(const QByteArray &bytes)
{
    // A short write fails the test too, but the macro returns only from here: the caller runs on.
    QCOMPARE_EQ(::write(m_fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
}

QByteArray SlaveLine::read(qsizetype count, int timeoutMs)
{
    QByteArray all;
    QDeadlineTimer deadline(timeoutMs);
    while (all.size() < count) {
        pollfd pfd{m_fd, POLLIN, 0};
        // A negative timeout would make poll wait forever, hence the floor of 0, which still picks
        // up bytes already waiting.
        if (::poll(&pfd, 1, int(qMax<qint64>(deadline.remainingTime(), 0))) <= 0)
            break;
        char buffer[256];
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0)
            all.append(buffer, n);
    }
    return all;
}

bool crcGood(const QByteArray &frame)
{
    return frame.size() >= 3 && CheckFrame(frame, qint16(frame.size()));
}
