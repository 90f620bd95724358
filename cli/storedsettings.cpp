#include "storedsettings.h"

#include "readings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace {

// What a register of `stored` can hold: a byte-wide setting never reads back above 255.
bool fitsRegister(const StoredSetting &stored, quint16 raw)
{
    return stored.row->width == Width::Word || raw <= 0xFF;
}

} // namespace

const QList<StoredSetting> &storedSettings()
{
    static const QList<StoredSetting> stored = [] {
        QList<StoredSetting> list;
        for (const SettingRow &row : SettingTable)
            if (row.kept)
                list.append({row.name, row.reg, row.unit, &row});
        std::sort(list.begin(), list.end(),
                  [](const StoredSetting &a, const StoredSetting &b) { return a.reg < b.reg; });
        return list;
    }();
    return stored;
}

const StoredSetting *findStored(const QString &name)
{
    for (const StoredSetting &stored : storedSettings())
        if (name == QLatin1String(stored.name))
            return &stored;
    return nullptr;
}

std::size_t storedIndex(const StoredSetting &stored)
{
    return std::size_t(&stored - storedSettings().data());
}

quint16 rawValue(const StoredSetting &stored, const Reading &reading)
{
    return reading.value(*stored.row);
}

WriteRequest writeOfRaw(const StoredSetting &stored, quint16 raw)
{
    const QString name = QLatin1String(stored.name);
    // The text `set` takes for the value: what `read` shows, which `set` reads back. A code
    // outside its list has no such text, and an empty one is refused.
    QString text;
    if (fitsRegister(stored, raw)) {
        const ShownValue shown = shownSettingValue(*stored.row, raw);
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
    if (!fitsRegister(stored, raw))
        return std::nullopt;
    const ShownValue shown = shownSettingValue(*stored.row, raw);
    if (shown.key != QLatin1String(stored.name))
        return std::nullopt;
    // The JSON text of one value, as `read --json` writes it.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArrayLiteral("[") + shown.json.toUtf8() + ']');
    return document.array().at(0);
}

QString shownText(const StoredSetting &stored, quint16 raw)
{
    if (!fitsRegister(stored, raw))
        return QString::number(raw);
    const ShownValue shown = shownSettingValue(*stored.row, raw);
    return shown.key == QLatin1String(stored.name) ? shown.text : QString::number(raw);
}
