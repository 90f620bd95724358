#include "storedsettings.h"

#include "readings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

const QList<StoredSetting> &storedSettings()
{
    static const QList<StoredSetting> stored = {
        {"address", 0x0001, nullptr},   {"interval", 0x0002, "s"},
        {"baud", 0x0003, "Bd"},         {"autosend", 0x0004, nullptr},
        {"send-interval", 0x0005, "s"}, {"protocol", 0x0006, nullptr},
    };
    return stored;
}

const StoredSetting *findStored(const QString &name)
{
    for (const StoredSetting &stored : storedSettings())
        if (name == QLatin1String(stored.name))
            return &stored;
    return nullptr;
}

quint16 rawValue(const StoredSetting &stored, const Reading &reading)
{
    switch (stored.setting().kind) {
    case ReplyKind::StationAddress:
        return reading.stationAddress;
    case ReplyKind::UpdateInterval:
        return reading.updateInterval;
    case ReplyKind::BaudRateCode:
        return reading.baudRateCode;
    case ReplyKind::AutoSendState:
        return reading.autoSendCode;
    case ReplyKind::AutoSendInterval:
        return reading.autoSendInterval;
    case ReplyKind::ProtocolCode:
        return reading.protocolCode;
    default:
        break;
    }
    Q_UNREACHABLE();
}

namespace {

// A reading that holds `raw` as the value of `stored`.
Reading readingOf(const StoredSetting &stored, quint16 raw)
{
    Reading reading;
    reading.kind = stored.setting().kind;
    reading.stationAddress = raw;
    reading.updateInterval = raw;
    reading.baudRateCode = quint8(raw);
    reading.autoSendCode = quint8(raw);
    reading.autoSendInterval = quint8(raw);
    reading.protocolCode = quint8(raw);
    return reading;
}

// Codes and the automatic-send interval fill the low byte alone.
bool fitsReading(const StoredSetting &stored, quint16 raw)
{
    const ReplyKind kind = stored.setting().kind;
    return raw <= 0xFF || kind == ReplyKind::StationAddress || kind == ReplyKind::UpdateInterval;
}

} // namespace

WriteRequest writeOfRaw(const StoredSetting &stored, quint16 raw)
{
    const QString name = QLatin1String(stored.name);
    // The text `set` takes for the value: what `read` shows, which `set` reads back.
    // A code outside its list has no such text, and an empty one is refused.
    QString text;
    if (fitsReading(stored, raw)) {
        const ShownValue shown = shownValue(stored.setting(), readingOf(stored, raw));
        if (shown.key == name)
            text = shown.text;
    }
    WriteRequest write = writeRequest(name, text);
    if (!write.error.isEmpty())
        write.error = whatItTakes(name);
    return write;
}

std::optional<QJsonValue> shownJson(const StoredSetting &stored, quint16 raw)
{
    if (!fitsReading(stored, raw))
        return std::nullopt;
    const ShownValue shown = shownValue(stored.setting(), readingOf(stored, raw));
    if (shown.key != QLatin1String(stored.name))
        return std::nullopt;
    // The JSON text of one value, as `read --json` writes it.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArrayLiteral("[") + shown.json.toUtf8() + ']');
    return document.array().at(0);
}

QString shownText(const StoredSetting &stored, quint16 raw)
{
    if (!fitsReading(stored, raw))
        return QString::number(raw);
    const ShownValue shown = shownValue(stored.setting(), readingOf(stored, raw));
    return shown.key == QLatin1String(stored.name) ? shown.text : QString::number(raw);
}
