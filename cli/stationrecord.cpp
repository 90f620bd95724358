/*
 * Builds a station's record as compact JSON text by hand, putting in temperatures as ready decimal
 * text and leaving the escaping of strings to Qt.
 */
#include "stationrecord.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

QString jsonString(const QString &text)
{
    // QJsonDocument takes an array or object, not a bare string, so the text is wrapped in an
    // array and the brackets cut off: ["COM1"] becomes "COM1", quotes kept.
    const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QByteArray recordJson(const StationRecord &record, const WatchedLine &line)
{
    QString json = QStringLiteral("{\"address\":%1").arg(record.station);
    if (record.reading) {
        QStringList temperatures;
        // An error value still takes its place as null, so later temperatures keep their
        // positions.
        for (const Temperature &temperature : record.reading->temperatures)
            temperatures << (temperature.isError() ? QStringLiteral("null")
                                                   : temperatureText(temperature, QString()));
        json +=
            QStringLiteral(",\"temps\":[") + temperatures.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    // One pass: a port's text is never read as a placeholder.
    json +=
        QStringLiteral(",\"utc\":\"%1\",\"port\":%2,\"baud\":%3,\"status\":%4}")
            .arg(QDateTime::fromMSecsSinceEpoch(record.utcMs, Qt::UTC).toString(Qt::ISODateWithMs),
                 jsonString(line.port), QString::number(line.baud), jsonString(record.status));
    return json.toUtf8();
}
