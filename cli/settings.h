#pragma once

#include "commands.h"

#include <QString>
#include <QStringList>
#include <optional>

struct Reading;
struct Temperature;

// A whole decimal number as typed on a command line: a minus sign where `min` is below 0, and
// ASCII digits, nothing else; nothing when it is not one or lies outside `min` to `max`.
std::optional<qint64> readWholeNumber(const QString &text, qint64 min, qint64 max);

// What the command line reads by name: the live temperatures, or a setting of the transmitter's
// settings table, and the kind of reading that holds it.
struct Setting
{
    const char *name;
    ReplyKind kind;
    const SettingRow *row; // none for the temperatures
};

// The request that reads `setting`.
const CommandRow &readRow(const Setting &setting);

const Setting *findSetting(const QString &name);
// In the order that `read all` reads them: the temperatures, then the settings table.
QStringList settingNames();
// The settings that `set` writes, and what each takes.
QStringList writableNames();
QString whatItTakes(const QString &name);
// What `setting` is, in the locale's language, for the help's list.
QString settingHelp(const Setting &setting);

// A value as the command line shows it: the key, and the value as text and as JSON.
struct ShownValue
{
    QString key;
    QString text;
    QString json;
};

// The value of `setting` in a reading of its read.
ShownValue shownValue(const Setting &setting, const Reading &reading);
// A register value of `setting` as `read` shows it: a code outside its list under the key
// NAME-code, as the number it is.
ShownValue shownSettingValue(const SettingRow &setting, quint16 raw);

// A temperature as the command line shows it, as text and as JSON (null for the error value).
ShownValue shownTemperature(const QString &key, Temperature temperature);

// A write that `set NAME VALUE` asks for: the request that makes it, the value it carries and the
// value as shown when it is done. Without a row, `error` says what the name or the value must be.
struct WriteRequest
{
    const CommandRow *row = nullptr;
    quint16 value = 0;
    ShownValue shown;
    QString error;
};
WriteRequest writeRequest(const QString &name, const QString &value);

// Why a whole number that `setting` does not take is refused, beyond its range (a station
// address that no standard master reaches), or nothing.
QString whyRefused(const SettingRow &setting, qint64 value);

// The station addresses a request goes to: one unit's, a reserved one (to reach a unit that
// another tool set there) or 0 for every unit.
constexpr qint64 MaxStation = StationRange.max;
