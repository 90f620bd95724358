/*
 * Builds each row as one comma-separated string and hands it to the log file in a single append,
 * for readings and gaps alike. The file has to be opened first and the line's details set before
 * the first row, since each row repeats the port, its stable name and the rate from the fields. A
 * failed append does not close the log: the reason and a count of lost rows are kept, and the
 * caller gets false.
 */
#include "csvlog.h"

#include "portlisting.h"
#include "portmap.h"
#include "userfile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <time.h>

namespace {

// A field as CSV writes it: quoted when it holds a comma, a quote or a line break.
QString field(const QString &text)
{
    if (!text.contains(QRegularExpression(QStringLiteral("[\",\r\n]"))))
        return text;
    // A quote inside the field is doubled before the outer pair goes on, so a"b becomes "a""b".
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

} // namespace

bool CsvLog::open(const QString &path, QString &error)
{
    const QByteArray header = CsvLog::header().toUtf8();
    FileFailure failure;
    if (!m_file.open(path,
                     newTextFilesHaveByteOrderMark() ? Utf8ByteOrderMark.toByteArray() + header
                                                     : header,
                     failure)) {
        error = failure.reason;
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

bool CsvLog::isHeader(QByteArrayView line)
{
    QByteArrayView text = withoutByteOrderMark(line);
    // The line feed has to go before the carriage return: in a CR LF ending the CR is last only
    // once the LF is off.
    if (text.endsWith('\n'))
        text.chop(1);
    if (text.endsWith('\r'))
        text.chop(1);
    const QByteArray header = CsvLog::header().toUtf8();
    return text == QByteArrayView(header).chopped(1);
}

bool CsvLog::reading(quint8 station, const Reading &reading)
{
    QStringList temperatures;
    // A failed sensor still fills its column, with the word error, so the columns after it do not
    // shift and the row's status stays "ok".
    for (const Temperature &temperature : reading.temperatures)
        temperatures << (temperature.isError() ? QStringLiteral("error")
                                               : temperatureText(temperature, QString()));
    return row(station, temperatures.join(QLatin1Char(',')), QStringLiteral("ok"));
}

bool CsvLog::gap(quint8 station, const QString &why)
{
    // Two commas stand for three empty temperature columns, which keeps the status in the same
    // column as in a reading's row.
    return row(station, QStringLiteral(",,"), why);
}

bool CsvLog::row(quint8 station, const QString &temperatures, const QString &status)
{
    // 5007 ms is written as 5.007: the remainder is padded to three digits, or it would read 5.7.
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
    FileFailure failure;
    if (m_file.append(line.toUtf8(), failure)) {
        // A row that goes through clears the reason but not the count of lost rows.
        m_failure.clear();
        return true;
    }
    m_failure = failure.reason;
    ++m_lostRows;
    return false;
}

QString stableDeviceName(const QString &port)
{
    QString device = port;
    static const QRegularExpression com(QStringLiteral("^COM([0-9]+)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = com.match(port);
    if (match.hasMatch())
        device = devicePathForPort(match.captured(1).toInt());
    // Links are resolved on both sides, so two names of the same device compare equal.
    const QString canonical = QFileInfo(device).canonicalFilePath();
    for (const SerialDevice &serial : systemSerialDevices()) {
        if (!serial.byIdPath.isEmpty() && QFileInfo(serial.path).canonicalFilePath() == canonical)
            return serial.byIdPath;
    }
    return {};
}
