#include "settings.h"

#include "baudtable.h"
#include "climessages.h"
#include "consoleview.h"
#include "decoders.h"

#include <array>

namespace {

const CommandRow &button(const char *name)
{
    return *findCommand(QLatin1String(name));
}

const std::array<Setting, 7> Settings = {{
    {"temps", "Command8"},
    {"address", "Command20"},
    {"interval", "Command12"},
    {"baud", "Command7"},
    {"autosend", "Command23"},
    {"protocol", "Command24"},
    {"send-interval", "Command26"},
}};

// The settings written from a number typed into a field, as the window's operator types it:
// the field that the write button's request reads.
struct TypedSetting
{
    const char *name;
    const char *writeButton;

    TextField field() const { return button(writeButton).text; }
};

const TypedSetting TypedSettings[] = {
    {"address", "Command21"},
    {"interval", "Command16"},
    {"send-interval", "Command27"},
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

ShownValue code(const QString &key, int value)
{
    return number(key + QStringLiteral("-code"), QString::number(value));
}

ShownValue autoSend(bool on)
{
    return {QStringLiteral("autosend"), on ? QStringLiteral("on") : QStringLiteral("off"),
            on ? QStringLiteral("true") : QStringLiteral("false")};
}

ShownValue temperatures(const ConsoleView &view)
{
    QStringList texts;
    QStringList json;
    for (TextField box : {TextField::TC, TextField::TC2, TextField::TC3}) {
        const QString text = view.text(box);
        texts << text;
        // The window's text of a temperature is already a JSON number.
        json << (text == temperatureErrorText() ? QStringLiteral("null") : text);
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

// A number typed into the field that the setting's button reads.
WriteRequest typedNumber(const TypedSetting &typed, const QString &value)
{
    const QString name = QLatin1String(typed.name);
    const TextField field = typed.field();
    const FieldRange range = fieldRange(field);
    const std::optional<qint64> number = readWholeNumber(value, range.min, range.max);
    if (!number)
        return refuse(name, value);
    const QString digits = QString::number(*number);
    return {&button(typed.writeButton),
            [field, digits](DeviceView &view) { view.setText(field, digits); },
            ::number(name, digits),
            {}};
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
    return button(setting.readButton);
}

const Setting *findSetting(const QString &name)
{
    for (const Setting &setting : Settings)
        if (name == QLatin1String(setting.name))
            return &setting;
    return nullptr;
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
        const FieldRange range = fieldRange(typed->field());
        return CliMessages::wholeNumber(range.min, range.max);
    }
    if (name == QLatin1String("baud"))
        return CliMessages::choices(writableRates()) + QStringLiteral("（不支持 43000）");
    if (name == QLatin1String("autosend"))
        return QStringLiteral("on 或 off");
    if (name == QLatin1String("protocol"))
        return QStringLiteral("1 或 2");
    return {};
}

ShownValue shownValue(const Setting &setting, const ConsoleView &view)
{
    const QString key = QLatin1String(setting.name);
    switch (readRow(setting).kind) {
    case ReplyKind::LiveTemperatures:
        return temperatures(view);
    case ReplyKind::StationAddress:
        return number(key, view.text(TextField::fhGPRSaddr));
    case ReplyKind::UpdateInterval:
        return number(key, view.text(TextField::zhsj));
    case ReplyKind::AutoSendInterval:
        return number(key, view.text(TextField::SNEDTIME));
    case ReplyKind::BaudRateCode: {
        const int index = view.selectedIndex(ChoiceField::bt);
        if (index >= 0 && index < int(TransmitterRates.size()))
            return number(key, QString::number(TransmitterRates[std::size_t(index)]));
        return code(key, index);
    }
    case ReplyKind::AutoSendState: {
        // The lamp shows the state's byte times 255: black for 0 (off), red for 1 (on).
        const int state = int(view.lampColor().value_or(0) / 255);
        if (state == 0 || state == 1)
            return autoSend(state == 1);
        return code(key, state);
    }
    case ReplyKind::ProtocolCode: {
        // The protocol list holds 协议1 and 协议2 at codes 0 and 1.
        const int index = view.selectedIndex(ChoiceField::protocol);
        if (index == 0 || index == 1)
            return number(key, QString::number(index + 1));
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
        return {&button("Command6"),
                [code](DeviceView &view) { view.select(ChoiceField::bt, code); },
                number(name, QString::number(*rate)),
                {}};
    }
    if (name == QLatin1String("autosend")) {
        if (value != QLatin1String("on") && value != QLatin1String("off"))
            return refuse(name, value);
        const bool on = value == QLatin1String("on");
        return {&button(on ? "Command19" : "Command22"), [](DeviceView &) {}, autoSend(on), {}};
    }
    if (name == QLatin1String("protocol")) {
        if (value != QLatin1String("1") && value != QLatin1String("2"))
            return refuse(name, value);
        const int index = value == QLatin1String("1") ? 0 : 1;
        return {&button("Command25"),
                [index](DeviceView &view) { view.select(ChoiceField::protocol, index); },
                number(name, value),
                {}};
    }
    WriteRequest unknown;
    unknown.error = CliMessages::takes(QStringLiteral("set 的参数名"),
                                       CliMessages::choices(writableNames()), name);
    return unknown;
}
