#include "simprocess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>

SimProcess::~SimProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
    m_process.waitForFinished(10000);
}

bool SimProcess::start(const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(
        qEnvironmentVariable("TAVEN9_SIM"),
        QStringList{QStringLiteral("--stats"), m_dir.filePath(QStringLiteral("stats"))} +
            arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    QDeadlineTimer deadline(10000);
    while (!m_process.canReadLine() && !deadline.hasExpired()) {
        // A simulator that refused its options has exited: waiting would return at once, spinning.
        if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning)
            break;
    }
    m_slavePath = QString::fromLocal8Bit(m_process.readLine()).trimmed();
    return m_slavePath.startsWith(QLatin1String("/dev/"));
}

QString SimProcess::nextLine()
{
    QDeadlineTimer deadline(10000);
    while (!m_process.canReadLine() && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(100) && m_process.state() == QProcess::NotRunning)
            break;
    }
    return QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

qint64 SimProcess::stat(const char *key)
{
    // Every report is a new file, written aside and renamed into place, so taking the last one
    // away first makes the file's return the sign that the report is in. Its modification time
    // would not do: two reports within one tick of the kernel's clock carry the same time.
    const QString path = m_dir.filePath(QStringLiteral("stats"));
    if (m_process.state() == QProcess::Running) {
        QFile::remove(path);
        ::kill(pid_t(m_process.processId()), SIGUSR1);
        QDeadlineTimer deadline(5000);
        while (!QFileInfo::exists(path) && !deadline.hasExpired())
            QThread::msleep(2);
    }
    return writtenStat(key);
}

qint64 SimProcess::writtenStat(const char *key) const
{
    QFile file(m_dir.filePath(QStringLiteral("stats")));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + '=';
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).toLongLong();
    return -1;
}
