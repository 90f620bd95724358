#include "settings.h"

#include "baudtable.h"
#include "climessages.h"
#include "readings.h"

#include <QCoreApplication>
#include <array>

namespace {

const Setting Settings[] = {
    {"temps", ReplyKind::LiveTemperatures,
     QT_TRANSLATE_NOOP("Settings", "the three live temperatures")},
    {"address", ReplyKind::StationAddress, QT_TRANSLATE_NOOP("Settings", "station address")},
    {"interval", ReplyKind::UpdateInterval,
     QT_TRANSLATE_NOOP("Settings", "temperature update interval (seconds)")},
    {"baud", ReplyKind::BaudRateCode, QT_TRANSLATE_NOOP("Settings", "the transmitter's baud rate")},
    {"autosend", ReplyKind::AutoSendState,
     QT_TRANSLATE_NOOP("Settings", "automatic send (on or off)")},
    {"protocol", ReplyKind::ProtocolCode,
     QT_TRANSLATE_NOOP("Settings", "automatic send protocol (1 or 2)")},
    {"send-interval", ReplyKind::AutoSendInterval,
     QT_TRANSLATE_NOOP("Settings", "automatic send interval (seconds)")},
};

// The settings written as a number: the request that writes one takes its register value.
struct TypedSetting
{
    const char *name;
    Request write;

    FieldRange range() const { return valueRange(commandRow(write)); }
};

const TypedSetting TypedSettings[] = {
    {"address", Request::WriteStationAddress},
    {"interval", Request::WriteUpdateInterval},
    {"send-interval", Request::WriteSendInterval},
};

const TypedSetting *findTyped(const QString &name)
{
    for (const TypedSetting &typed : TypedSettings)
        if (name == QLatin1String(typed.name))
            return &typed;
    return nullptr;
}

// The rates `set baud` takes: the transmitter's list without 43000.
QStringList writableRates()
{
    QStringList rates;
    for (std::size_t code = 0; code < TransmitterRates.size(); ++code)
        if (int(code) != UnsupportedRateCode)
            rates << QString::number(TransmitterRates[code]);
    return rates;
}

ShownValue number(const QString &key, const QString &digits)
{
    return {key, digits, digits};
}

ShownValue number(const QString &key, int value)
{
    return number(key, QString::number(value));
}

ShownValue code(const QString &key, int value)
{
    return number(key + QStringLiteral("-code"), value);
}

ShownValue autoSend(bool on)
{
    return {QStringLiteral("autosend"), on ? QStringLiteral("on") : QStringLiteral("off"),
            on ? QStringLiteral("true") : QStringLiteral("false")};
}

ShownValue temperatures(const Reading &reading)
{
    QStringList texts;
    QStringList json;
    for (const Temperature temperature : reading.temperatures) {
        const ShownValue shown = shownTemperature(QString(), temperature);
        texts << shown.text;
        json << shown.json;
    }
    return {QStringLiteral("temps"), texts.join(QLatin1Char(' ')),
            QLatin1Char('[') + json.join(QLatin1Char(',')) + QLatin1Char(']')};
}

WriteRequest refuse(const QString &name, const QString &value)
{
    WriteRequest request;
    request.error = CliMessages::takes(QStringLiteral("set ") + name, whatItTakes(name), value);
    return request;
}

WriteRequest typedNumber(const TypedSetting &typed, const QString &value)
{
    const QString name = QLatin1String(typed.name);
    const FieldRange range = typed.range();
    const std::optional<qint64> number = readWholeNumber(value, range.min, range.max);
    if (!number)
        return refuse(name, value);
    return {
        &commandRow(typed.write), quint16(*number), ::number(name, QString::number(*number)), {}};
}

} // namespace

std::optional<qint64> readWholeNumber(const QString &text, qint64 min, qint64 max)
{
    const bool negative = text.startsWith(QLatin1Char('-'));
    // Where no number below 0 is allowed, a sign is not either: -0 is a mistake, not 0.
    if (negative && min >= 0)
        return std::nullopt;
    const QString digits = negative ? text.mid(1) : text;
    // 18 digits cannot overflow a 64-bit number.
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    if (negative)
        value = -value;
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

const CommandRow &readRow(const Setting &setting)
{
    const CommandRow *row = readCommand(setting.kind);
    Q_ASSERT(row);
    return *row;
}

const Setting *findSetting(const QString &name)
{
    for (const Setting &setting : Settings)
        if (name == QLatin1String(setting.name))
            return &setting;
    return nullptr;
}

QString settingHelp(const Setting &setting)
{
    return QCoreApplication::translate("Settings", setting.help);
}

QStringList settingNames()
{
    QStringList names;
    for (const Setting &setting : Settings)
        names << QLatin1String(setting.name);
    return names;
}

QStringList writableNames()
{
    return settingNames().mid(1); // the temperatures are only read
}

QString whatItTakes(const QString &name)
{
    if (const TypedSetting *typed = findTyped(name)) {
        const FieldRange range = typed->range();
        return CliMessages::wholeNumber(range.min, range.max);
    }
    if (name == QLatin1String("baud"))
        return CliMessages::choices(writableRates()) +
               QCoreApplication::translate("Settings", " (not 43000)");
    if (name == QLatin1String("autosend"))
        return QCoreApplication::translate("Settings", "on or off");
    if (name == QLatin1String("protocol"))
        return QCoreApplication::translate("Settings", "1 or 2");
    return {};
}

ShownValue shownTemperature(const QString &key, Temperature temperature)
{
    const QString text = temperatureText(temperature, temperatureErrorText());
    // The text of a temperature is already a JSON number.
    return {key, text, temperature.isError() ? QStringLiteral("null") : text};
}

ShownValue shownValue(const Setting &setting, const Reading &reading)
{
    const QString key = QLatin1String(setting.name);
    switch (setting.kind) {
    case ReplyKind::LiveTemperatures:
        return temperatures(reading);
    case ReplyKind::StationAddress:
        return number(key, reading.stationAddress);
    case ReplyKind::UpdateInterval:
        return number(key, reading.updateInterval);
    case ReplyKind::AutoSendInterval:
        return number(key, reading.autoSendInterval);
    case ReplyKind::BaudRateCode: {
        const std::size_t index = reading.baudRateCode;
        if (index < TransmitterRates.size())
            return number(key, TransmitterRates[index]);
        return code(key, reading.baudRateCode);
    }
    case ReplyKind::AutoSendState: {
        // 0 is off, 1 on; any other code is shown as it came.
        const int state = reading.autoSendCode;
        if (state == 0 || state == 1)
            return autoSend(state == 1);
        return code(key, state);
    }
    case ReplyKind::ProtocolCode: {
        // Codes 0 and 1 are protocols 1 and 2.
        const int index = reading.protocolCode;
        if (index == 0 || index == 1)
            return number(key, index + 1);
        return code(key, index);
    }
    case ReplyKind::None:
    case ReplyKind::Probe:
        break;
    }
    Q_UNREACHABLE();
}

WriteRequest writeRequest(const QString &name, const QString &value)
{
    if (const TypedSetting *typed = findTyped(name))
        return typedNumber(*typed, value);
    if (name == QLatin1String("baud")) {
        const std::optional<qint64> rate = readWholeNumber(value, 1, 1000000);
        int code = -1;
        for (std::size_t i = 0; rate && i < TransmitterRates.size(); ++i)
            if (TransmitterRates[i] == *rate && int(i) != UnsupportedRateCode)
                code = int(i);
        if (code < 0)
            return refuse(name, value);
        return {&commandRow(Request::WriteBaudRate),
                quint16(code),
                number(name, QString::number(*rate)),
                {}};
    }
    if (name == QLatin1String("autosend")) {
        if (value != QLatin1String("on") && value != QLatin1String("off"))
            return refuse(name, value);
        const bool on = value == QLatin1String("on");
        return {&commandRow(on ? Request::AutoSendOn : Request::AutoSendOff), 0, autoSend(on), {}};
    }
    if (name == QLatin1String("protocol")) {
        if (value != QLatin1String("1") && value != QLatin1String("2"))
            return refuse(name, value);
        const int index = value == QLatin1String("1") ? 0 : 1;
        return {&commandRow(Request::WriteProtocol), quint16(index), number(name, value), {}};
    }
    WriteRequest unknown;
    unknown.error =
        CliMessages::takes(QCoreApplication::translate("Settings", "the setting name of set"),
                           CliMessages::choices(writableNames()), name);
    return unknown;
}
