#pragma once

#include "storedsettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// A backup: every setting that a backup keeps with its register, unit, register value and value
// as `read --json` shows it, the station and rate it was read at, the program and the UTC time.
QByteArray backupDocument(const StoredValues &values, quint8 station, qint32 rate,
                          const QDateTime &time);

// What a settings file must hold: a backup holds every setting and says it is one; a profile
// may hold only some, each by register value ("raw") or by value.
enum class SettingsFileKind
{
    Backup,
    Profile,
};

// The values of a settings file whose bytes are `bytes`, every one checked: nothing when it is
// not what `kind` asks for, gives a key twice, or holds a field that does not match its setting
// or a value that cannot be written; `error` then names the file (`path`), the field and what
// it takes.
std::optional<StoredValues> parseSettingsFile(const QByteArray &bytes, const QString &path,
                                              SettingsFileKind kind, QString &error);

// The first key that an object of the JSON text `json` gives twice, as its path
// ("settings.baud.raw"), or nothing. QJsonDocument keeps the last of them without a word.
std::optional<QString> repeatedKey(const QByteArray &json);
