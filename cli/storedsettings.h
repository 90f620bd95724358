#pragma once

#include "settings.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <array>
#include <optional>

struct Reading;

// The settings a transmitter keeps that a backup holds, in register order, with what a backup
// records of each: the rows of the settings table that say they are kept.
struct StoredSetting
{
    const char *name;
    quint16 reg;
    const char *unit; // of the value as shown; nullptr for none
    const SettingRow *row;

    const Setting &setting() const { return *findSetting(QLatin1String(name)); }
};
const QList<StoredSetting> &storedSettings();
const StoredSetting *findStored(const QString &name);

// One value for each setting a transmitter keeps, in the order of storedSettings().
using StoredValues = std::array<std::optional<quint16>, KeptCount>;
// The place of `stored` in StoredValues.
std::size_t storedIndex(const StoredSetting &stored);

// The register value of `stored` in a reading of its read: for a code, the low byte as it came.
quint16 rawValue(const StoredSetting &stored, const Reading &reading);

// The write that puts `raw` into `stored`, as `set` would make it; when `raw` lies outside what
// `set` takes (the rate code of 43000 included), its error says what that is.
WriteRequest writeOfRaw(const StoredSetting &stored, quint16 raw);

// The value as `read --json` shows it (a rate in baud, on/off as true/false, protocol 1 or 2),
// or nothing for a code outside its list or a value that the register cannot hold.
std::optional<QJsonValue> shownJson(const StoredSetting &stored, quint16 raw);
// As text, as `read` shows it; a code outside its list as the number it is.
QString shownText(const StoredSetting &stored, quint16 raw);
