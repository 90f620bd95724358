#include "csvlog.h"

#include "portlisting.h"
#include "portmap.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// A field as CSV writes it: quoted when it holds a comma, a quote or a line break.
QString field(const QString &text)
{
    if (!text.contains(QRegularExpression(QStringLiteral("[\",\r\n]"))))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

qint64 monotonicMs()
{
    // The monotonic clock counts from boot: the column keeps its meaning across runs, and
    // setting the wall clock does not move it.
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

#ifdef Q_OS_WIN
// Not inherited by programs started later, and no line-end translation.
constexpr int AppendFlags = O_WRONLY | O_APPEND | O_CREAT | O_NOINHERIT | O_BINARY;
#else
constexpr int AppendFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
#endif

} // namespace

CsvLog::~CsvLog()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CsvLog::open(const QString &path, QString &error)
{
    const QByteArray name = QFile::encodeName(path);
    m_fd = ::open(name.constData(), AppendFlags, 0644);
    if (m_fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

void CsvLog::setLine(const QString &port, const QString &portId, qint32 rate)
{
    m_port = port;
    m_portId = portId;
    m_rate = rate;
}

QString CsvLog::header()
{
    return QStringLiteral("utc,monotonic_s,station,port,port_id,baud,temp1_°C,temp2_°C,temp3_°C,"
                          "status\n");
}

bool CsvLog::start()
{
    struct stat info
    {
    };
    if (::fstat(m_fd, &info) != 0)
        return false;
    if (info.st_size > 0)
        return true;
    return write(header().toUtf8());
}

bool CsvLog::write(const QByteArray &bytes)
{
    // One write a row: with O_APPEND it lands whole at the end, and the kernel has it at once.
    const ssize_t n = ::write(m_fd, bytes.constData(), size_t(bytes.size()));
    if (n == bytes.size()) {
        m_failure.clear();
        return true;
    }
    m_failure = n < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                      : QString::fromLocal8Bit(std::strerror(ENOSPC));
    return false;
}

bool CsvLog::reading(quint8 station, const Reading &reading)
{
    QStringList temperatures;
    for (const Temperature &temperature : reading.temperatures)
        temperatures << (temperature.isError() ? QStringLiteral("error")
                                               : temperatureText(temperature, QString()));
    return row(station, temperatures.join(QLatin1Char(',')), QStringLiteral("ok"));
}

bool CsvLog::gap(quint8 station, const QString &why)
{
    return row(station, QStringLiteral(",,"), why);
}

bool CsvLog::row(quint8 station, const QString &temperatures, const QString &status)
{
    const qint64 ms = monotonicMs();
    const QString line =
        QStringList{QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                    QStringLiteral("%1.%2").arg(ms / 1000).arg(ms % 1000, 3, 10, QLatin1Char('0')),
                    QString::number(station),
                    field(m_port),
                    field(m_portId),
                    QString::number(m_rate),
                    temperatures,
                    status}
            .join(QLatin1Char(',')) +
        QLatin1Char('\n');
    return write(line.toUtf8());
}

QString stableDeviceName(const QString &port)
{
    QString device = port;
    static const QRegularExpression com(QStringLiteral("^COM([0-9]+)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(port);
    if (match.hasMatch())
        device = devicePathForPort(match.captured(1).toInt());
    const QString canonical = QFileInfo(device).canonicalFilePath();
    for (const SerialDevice &serial : systemSerialDevices()) {
        if (!serial.byIdPath.isEmpty() && QFileInfo(serial.path).canonicalFilePath() == canonical)
            return serial.byIdPath;
    }
    return {};
}
