/*
 * Finds the lock file that goes with a serial device, tells who holds it, and tests whether one
 * could be written. serialLockHolder() and lockFolderError() both start from serialLockFilePath(),
 * so they follow the same choice of directory; an empty path from it means there is none to use.
 * The device's own lock is neither taken nor removed here.
 */
#include "portlock.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#endif

QString serialLockFilePath(const QString &device)
{
#ifdef Q_OS_UNIX
    // The directories QSerialPort tries, in its order.
    static const QStringList directories = {
        QStringLiteral("/var/lock"),
        QStringLiteral("/etc/locks"),
        QStringLiteral("/var/spool/locks"),
        QStringLiteral("/var/spool/uucp"),
        QStringLiteral("/tmp"),
        QStringLiteral("/var/tmp"),
        QStringLiteral("/var/lock/lockdev"),
        QStringLiteral("/run/lock"),
    };
    // /dev/pts/3 becomes pts_3, and in /var/lock its file is /var/lock/LCK..pts_3.
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const QString &directory : directories) {
        const QString path = directory + QStringLiteral("/LCK..") + name;
        const QFileInfo info(directory);
        // An existing lock counts even in a directory this user cannot write to, so another user's
        // lock is still found.
        if (info.isReadable() && (QFile::exists(path) || info.isWritable()))
            return path;
    }
#else
    Q_UNUSED(device);
#endif
    return {};
}

LockHolder serialLockHolder(const QString &device)
{
    LockHolder holder;
    const QString path = serialLockFilePath(device);
    QFile file(path);
    if (path.isEmpty() || !file.exists())
        return holder;
    holder.lockFile = path;
    if (!file.open(QIODevice::ReadOnly))
        return holder;
    // "1234\n<program>\n<host>\n" from QLockFile, "      1234\n" from the older programs.
    const QList<QByteArray> lines = file.read(4096).split('\n');
    bool ok = false;
    const qint64 pid = lines.first().trimmed().toLongLong(&ok);
    if (!ok || pid <= 0)
        return holder;
    holder.pid = pid;
    holder.program = QString::fromUtf8(lines.value(1).trimmed());
#ifdef Q_OS_UNIX
    // Signal 0 sends nothing and only checks the process. EPERM means it exists but belongs to
    // another user, so it counts as running.
    holder.running = ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
#ifdef Q_OS_LINUX
    // What runs under that number is what the user can look for, whatever the file says.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (holder.running && comm.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(comm.readAll().trimmed());
        if (!name.isEmpty())
            holder.program = name;
    }
#endif
    return holder;
}

int lockFolderError(const QString &device)
{
#ifdef Q_OS_UNIX
    const QString path = serialLockFilePath(device);
    if (path.isEmpty())
        return 0;
    QByteArray probe = QFile::encodeName(QFileInfo(path).path()) + "/.LCK-probe.XXXXXX";
    // mkostemp() writes the chosen name over the X's in probe, which unlink() needs below.
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    // What QLockFile writes: the process id, the program's name, the host's.
    static const char bytes[] = "4194304\ntaven9-cli\nlocalhost\n";
    const ssize_t written = ::write(fd, bytes, sizeof bytes - 1);
    // errno is read before close() and unlink() can change it. A short write sets none, so it is
    // taken for a full disk: ENOSPC.
    const int error = written == ssize_t(sizeof bytes - 1) ? 0 : written < 0 ? errno : ENOSPC;
    ::close(fd);
    ::unlink(probe.constData());
    return error;
#else
    Q_UNUSED(device);
    return 0;
#endif
}
