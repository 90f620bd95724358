/*
 * Turns names and values typed on a command line into register writes, and register values back
 * into text and JSON. Names are looked up in one list, built once, whose entries point to their
 * row of SettingTable, or to none for the live temperatures; that null row is what keeps the
 * temperatures out of writing and sends them to a display of their own. A write goes from
 * writeRequest to codeWrite or numberWrite, by whether the row has a code list, and comes back
 * with either a command row or an error text. A code that was accepted is shown through the same
 * function that shows one that was read.
 */
#include "settings.h"

#include "climessages.h"
#include "readings.h"
#include "station.h"

#include <QCoreApplication>

namespace {

// The list is built on the first call and then kept, so the pointers that findSetting gives out
// stay valid. The loop takes the rows by reference because their addresses are stored.
const QList<Setting> &allSettings()
{
    static const QList<Setting> settings = [] {
        QList<Setting> list{{LiveTemperaturesName, ReplyKind::LiveTemperatures, nullptr}};
        for (const SettingRow &row : SettingTable)
            list.append({row.name, row.kind, &row});
        return list;
    }();
    return settings;
}

// Null stands for two cases: no setting has this name, or it is the live temperatures. Callers
// treat both as nothing to write.
const SettingRow *findRow(const QString &name)
{
    const Setting *setting = findSetting(name);
    return setting ? setting->row : nullptr;
}

ShownValue number(const QString &key, const QString &digits)
{
    return {key, digits, digits};
}

ShownValue temperatures(const Reading &reading)
{
    // An error value keeps its place in the array: if the second of three temperatures is in
    // error, the JSON has null in the middle. The single keys stay empty, as the whole list goes
    // under one key.
    QStringList texts;
    QStringList json;
    for (const Temperature temperature : reading.temperatures) {
        const ShownValue shown = shownTemperature(QString(), temperature);
        texts << shown.text;
        json << shown.json;
    }
    return {QLatin1String(LiveTemperaturesName), texts.join(QLatin1Char(' ')),
            QLatin1Char('[') + json.join(QLatin1Char(',')) + QLatin1Char(']')};
}

// The request keeps its null row, which tells the caller that there is nothing to send.
WriteRequest refuse(const SettingRow &row, const QString &value, const QString &why = QString())
{
    const QString name = QLatin1String(row.name);
    WriteRequest request;
    request.error = CliMessages::takes(QStringLiteral("set ") + name, whatItTakes(name), value);
    if (!why.isEmpty())
        request.error += QCoreApplication::translate("Settings", " (%1)").arg(why);
    return request;
}

WriteRequest numberWrite(const SettingRow &row, const QString &value)
{
    const std::optional<qint64> number = readWholeNumber(value, row.range.min, row.range.max);
    if (!number) {
        // A whole number that the register could hold: the reason it is refused, if there is one.
        const std::optional<qint64> held = readWholeNumber(value, 0, 0xFFFF);
        return refuse(row, value, held ? whyRefused(row, *held) : QString());
    }
    const QString name = QLatin1String(row.name);
    // The local `number` hides the function of the same name, so the call needs the `::`.
    return {writeCommand(row), quint16(*number), ::number(name, QString::number(*number)), {}};
}

WriteRequest codeWrite(const SettingRow &row, const QString &value)
{
    // A code shown as a number is taken as a whole number ("019200" is 19200).
    const std::optional<qint64> asNumber = readWholeNumber(value, 0, 0x7FFFFFFF);
    for (const SettingCode &code : row.codes) {
        // A code that is not writable is passed over, so typing it ends in the same refusal as an
        // unknown value.
        if (!code.writable)
            continue;
        // A word must match exactly. For a code without one, an empty `asNumber` differs from
        // every number, so text that is not a number matches none.
        if (code.word ? value != QLatin1String(code.word) : asNumber != qint64(code.number))
            continue;
        // The shown value comes from the code, not from the typed text, so leading zeros do not
        // reappear.
        const ShownValue shown = shownSettingValue(row, code.code);
        // A code with a button of its own is that button's fixed write.
        return {writeCommand(row, code.code), code.button ? quint16(0) : code.code, shown, {}};
    }
    return refuse(row, value);
}

} // namespace

std::optional<qint64> readWholeNumber(const QString &text, qint64 min, qint64 max)
{
    const bool negative = text.startsWith(QLatin1Char('-'));
    // Where no number below 0 is allowed, a sign is not either: -0 is a mistake, not 0.
    if (negative && min >= 0)
        return std::nullopt;
    // A minus sign alone leaves no digits and is refused below.
    const QString digits = negative ? text.mid(1) : text;
    // 18 digits cannot overflow a 64-bit number.
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    // The comparison is with ASCII digits: digits of other scripts would pass a general digit
    // test, but subtracting '0' from them gives no digit value.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    if (negative)
        value = -value;
    // The range is tested after the sign is applied: "-12" is built up as 1, then 12, and is
    // compared as -12.
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

// The setting's kind must have a read command, as the pointer is dereferenced; a new row in
// SettingTable needs one too.
const CommandRow &readRow(const Setting &setting)
{
    const CommandRow *row = readCommand(setting.kind);
    Q_ASSERT(row);
    return *row;
}

const Setting *findSetting(const QString &name)
{
    for (const Setting &setting : allSettings())
        if (name == QLatin1String(setting.name))
            return &setting;
    return nullptr;
}

QStringList settingNames()
{
    QStringList names;
    for (const Setting &setting : allSettings())
        names << QLatin1String(setting.name);
    return names;
}

QStringList writableNames()
{
    QStringList names;
    for (const Setting &setting : allSettings())
        if (setting.row)
            names << QLatin1String(setting.name);
    // The temperatures have no row, so they are left out.
    return names;
}

QString whatItTakes(const QString &name)
{
    const SettingRow *row = findRow(name);
    if (!row)
        return {};
    if (!row->hasCodes())
        return CliMessages::wholeNumber(row->range.min, row->range.max);
    QStringList taken;
    QString unwritten;
    for (const SettingCode &code : row->codes) {
        if (code.writable)
            taken << codeText(code);
        else
            unwritten += QCoreApplication::translate("Settings", " (not %1)").arg(codeText(code));
    }
    // With two writable codes A and B and an unwritable C, the text is the choice of A and B
    // followed by " (not C)".
    return CliMessages::choices(taken) + unwritten;
}

QString settingHelp(const Setting &setting)
{
    if (setting.row)
        return QCoreApplication::translate("Settings", setting.row->description);
    return QCoreApplication::translate("Settings", "the three live temperatures");
}

// Only the station address has reasons beyond its range, and its row is recognised by its restore
// step. The tests run upwards: units leave first, then 0, then the reserved addresses, so the last
// text is for values above LastReachable.
QString whyRefused(const SettingRow &setting, qint64 value)
{
    if (setting.restore != RestoreStep::StationAddress || Station::isUnit(value))
        return {};
    if (value == Station::Broadcast)
        return QCoreApplication::translate(
            "Settings", "0 is the broadcast address, which every transmitter on the line takes");
    if (value <= Station::LastReachable)
        return QCoreApplication::translate(
                   "Settings",
                   "%1 to %2 are reserved: a standard master does not reach a unit there")
            .arg(Station::Last + 1)
            .arg(Station::LastReachable);
    return QCoreApplication::translate(
               "Settings", "a request carries a station address in one byte: no request reaches a "
                           "unit set to %1")
        .arg(value);
}

ShownValue shownTemperature(const QString &key, Temperature temperature)
{
    const QString text = temperatureText(temperature, temperatureErrorText());
    // The text of a temperature is already a JSON number.
    return {key, text, temperature.isError() ? QStringLiteral("null") : text};
}

ShownValue shownSettingValue(const SettingRow &setting, quint16 raw)
{
    const QString key = QLatin1String(setting.name);
    if (!setting.hasCodes())
        return number(key, QString::number(raw));
    if (const SettingCode *code = setting.codes.find(raw))
        return {key, codeText(*code), codeJson(*code)};
    // Any other code is shown as it came.
    return number(key + QStringLiteral("-code"), QString::number(raw));
}

ShownValue shownValue(const Setting &setting, const Reading &reading)
{
    if (!setting.row)
        return temperatures(reading);
    return shownSettingValue(*setting.row, reading.value(*setting.row));
}

// The live temperatures have no row and so end in the same error as an unknown name.
WriteRequest writeRequest(const QString &name, const QString &value)
{
    if (const SettingRow *row = findRow(name))
        return row->hasCodes() ? codeWrite(*row, value) : numberWrite(*row, value);
    WriteRequest unknown;
    unknown.error =
        CliMessages::takes(QCoreApplication::translate("Settings", "the setting name of set"),
                           CliMessages::choices(writableNames()), name);
    return unknown;
}
