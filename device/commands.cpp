#include "commands.h"

#include "numbers.h"
#include "seriallink.h"

namespace {

constexpr quint8 Read = 3;
constexpr quint8 Write = 6;

CommandRow fixed(const char *button, quint8 kind, quint8 function, quint16 reg, quint16 value)
{
    return {button, kind, function, reg, ValueSource::Fixed, value};
}

CommandRow fromText(const char *button, quint16 reg, ValueSource source, TextField text)
{
    return {button, 0, Write, reg, source, 0, text};
}

CommandRow fromChoice(const char *button, quint16 reg, ChoiceField choice)
{
    return {button, 0, Write, reg, ValueSource::Selection, 0, TextField::addr, choice};
}

CommandRow liveTemperatures()
{
    CommandRow row = fixed("Command8", 2, Read, 0x0028, 3);
    row.blanksTemperatures = true;
    return row;
}

struct Range
{
    qint64 min;
    qint64 max;
};

Range rangeOf(TextField field)
{
    switch (field) {
    case TextField::fhGPRSaddr:
    case TextField::zhsj:
        return {0, 65535};
    default:
        return {0, 255};
    }
}

// The number in `field`, or the message that names the field and what it takes.
NumberReading readField(const DeviceView &view, TextField field, QString &refusal)
{
    const QString text = view.text(field);
    const Range range = rangeOf(field);
    const NumberReading number = readRoundedNumber(text, range.min, range.max);
    if (!number.ok())
        refusal =
            invalidNumberMessage(fieldCaption(field), text, number.error, range.min, range.max);
    return number;
}

} // namespace

const std::array<CommandRow, 14> &deviceCommands()
{
    static const std::array<CommandRow, 14> rows = {
        liveTemperatures(),
        fixed("Command20", 9, Read, 0x0001, 1),
        fromText("Command21", 0x0001, ValueSource::Word, TextField::fhGPRSaddr),
        fixed("Command12", 3, Read, 0x0002, 1),
        fromText("Command16", 0x0002, ValueSource::Word, TextField::zhsj),
        fixed("Command7", 10, Read, 0x0003, 1),
        fromChoice("Command6", 0x0003, ChoiceField::bt),
        fixed("Command23", 11, Read, 0x0004, 1),
        fixed("Command19", 0, Write, 0x0004, 1),
        fixed("Command22", 0, Write, 0x0004, 0),
        fixed("Command26", 13, Read, 0x0005, 1),
        fromText("Command27", 0x0005, ValueSource::Byte, TextField::SNEDTIME),
        fixed("Command24", 12, Read, 0x0006, 1),
        fromChoice("Command25", 0x0006, ChoiceField::protocol),
    };
    return rows;
}

const CommandRow *findCommand(const QString &button)
{
    for (const CommandRow &row : deviceCommands())
        if (button == QLatin1String(row.button))
            return &row;
    return nullptr;
}

int registersRead(quint8 kind)
{
    for (const CommandRow &row : deviceCommands())
        if (row.kind == kind && kind != 0 && row.function == Read)
            return row.value;
    return 0;
}

QString fieldCaption(TextField field)
{
    switch (field) {
    case TextField::addr:
        return QStringLiteral("站地址");
    case TextField::fhGPRSaddr:
        return QStringLiteral("站地址设置");
    case TextField::zhsj:
        return QStringLiteral("温度更新时间(秒）");
    case TextField::SNEDTIME:
        return QStringLiteral("自动发送时间间隔（S）");
    case TextField::TC:
    case TextField::TC2:
    case TextField::TC3:
        break;
    }
    return QStringLiteral("实时温度");
}

PreparedRequest prepareRequest(const CommandRow &row, const DeviceView &view)
{
    PreparedRequest request;
    int selected = 0;
    if (row.source == ValueSource::Selection) {
        selected = view.selectedIndex(row.choice);
        if (selected < 0) {
            request.refusal = DeviceMessages::chooseFirst();
            return request;
        }
    }

    const NumberReading address = readField(view, TextField::addr, request.refusal);
    if (!address.ok())
        return request;

    quint16 value = row.value;
    switch (row.source) {
    case ValueSource::Fixed:
        break;
    case ValueSource::Word:
    case ValueSource::Byte: {
        const NumberReading number = readField(view, row.text, request.refusal);
        if (!number.ok())
            return request;
        value = quint16(number.value);
        break;
    }
    case ValueSource::Selection:
        // A list never holds more than 256 entries, so the index fits the low byte.
        value = quint16(quint8(selected));
        break;
    }

    request.frame = QByteArray(8, '\0');
    request.frame[0] = char(quint8(address.value));
    request.frame[1] = char(row.function);
    request.frame[2] = char(row.reg >> 8);
    request.frame[3] = char(row.reg & 0xFF);
    request.frame[4] = char(value >> 8);
    request.frame[5] = char(value & 0xFF);
    return request;
}

void runCommand(const CommandRow &row, SerialLink &link, DeviceView &view)
{
    PreparedRequest request = prepareRequest(row, view);
    if (!request.ok()) {
        view.showMessage(request.refusal);
        return;
    }
    if (row.blanksTemperatures)
        for (TextField box : {TextField::TC, TextField::TC2, TextField::TC3})
            view.setText(box, QStringLiteral(" "));
    link.setRequestKind(row.kind);
    link.SendFrame(request.frame, 8, 100);
}
