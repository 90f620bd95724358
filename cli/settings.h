#pragma once

#include "commands.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ConsoleView;

// A whole decimal number as typed on a command line: a minus sign where `min` is below 0, and
// ASCII digits, nothing else; nothing when it is not one or lies outside `min` to `max`.
std::optional<qint64> readWholeNumber(const QString &text, qint64 min, qint64 max);

// A setting of the transmitter by the name the command line gives it, and the button whose
// request reads it.
struct Setting
{
    const char *name;
    const char *readButton;
};

// The window's button row that reads `setting`.
const CommandRow &readRow(const Setting &setting);

const Setting *findSetting(const QString &name);
// In the order that `read all` reads them.
QStringList settingNames();
// The settings that `set` writes, and what each takes.
QStringList writableNames();
QString whatItTakes(const QString &name);

// A value as the command line shows it: the key, and the value as text and as JSON.
struct ShownValue
{
    QString key;
    QString text;
    QString json;
};

// The value of `setting` as the reply decoders left it in the view.
ShownValue shownValue(const Setting &setting, const ConsoleView &view);

// A write that `set NAME VALUE` asks for: the button whose request makes it, once `fill` has put
// the value where that button reads it, and the value as shown when it is done. Without a row,
// `error` says what the name or the value must be.
struct WriteRequest
{
    const CommandRow *row = nullptr;
    std::function<void(DeviceView &view)> fill;
    ShownValue shown;
    QString error;
};
WriteRequest writeRequest(const QString &name, const QString &value);

// The station address the window's address field takes.
constexpr qint64 MaxStation = fieldRange(TextField::addr).max;
