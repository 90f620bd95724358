#include "portlock.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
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
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (const QString &directory : directories) {
        const QString path = directory + QStringLiteral("/LCK..") + name;
        const QFileInfo info(directory);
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
