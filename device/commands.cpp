#include "commands.h"

#include "framecodec.h"
#include "numbers.h"
#include "seriallink.h"

namespace {

constexpr quint8 Read = 3;
constexpr quint8 Write = 6;

CommandRow fixed(const char *button, ReplyKind kind, quint8 function, quint16 reg, quint16 value)
{
    return {button, kind, function, reg, ValueSource::Fixed, value};
}

CommandRow fromText(const char *button, quint16 reg, ValueSource source, TextField text)
{
    return {button, ReplyKind::None, Write, reg, source, 0, text};
}

CommandRow fromChoice(const char *button, quint16 reg, ChoiceField choice)
{
    return {button, ReplyKind::None, Write, reg, ValueSource::Selection,
            0,      TextField::addr, choice};
}

CommandRow liveTemperatures()
{
    CommandRow row = fixed("Command8", ReplyKind::LiveTemperatures, Read, 0x0028, 3);
    row.blanksTemperatures = true;
    return row;
}

// The number in `field`, or the message that names the field and what it takes.
NumberReading readField(const DeviceView &view, TextField field, QString &refusal)
{
    const QString text = view.text(field);
    const FieldRange range = fieldRange(field);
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
        fixed("Command20", ReplyKind::StationAddress, Read, 0x0001, 1),
        fromText("Command21", 0x0001, ValueSource::Word, TextField::fhGPRSaddr),
        fixed("Command12", ReplyKind::UpdateInterval, Read, 0x0002, 1),
        fromText("Command16", 0x0002, ValueSource::Word, TextField::zhsj),
        fixed("Command7", ReplyKind::BaudRateCode, Read, 0x0003, 1),
        fromChoice("Command6", 0x0003, ChoiceField::bt),
        fixed("Command23", ReplyKind::AutoSendState, Read, 0x0004, 1),
        fixed("Command19", ReplyKind::None, Write, 0x0004, 1),
        fixed("Command22", ReplyKind::None, Write, 0x0004, 0),
        fixed("Command26", ReplyKind::AutoSendInterval, Read, 0x0005, 1),
        fromText("Command27", 0x0005, ValueSource::Byte, TextField::SNEDTIME),
        fixed("Command24", ReplyKind::ProtocolCode, Read, 0x0006, 1),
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

const CommandRow &probeCommand()
{
    static const CommandRow row = [] {
        CommandRow probe = fixed("Command5", ReplyKind::Probe, Read, 0x0000, 5);
        probe.everyStation = true;
        return probe;
    }();
    return row;
}

int registersRead(ReplyKind kind)
{
    if (kind == probeCommand().kind)
        return probeCommand().value;
    for (const CommandRow &row : deviceCommands())
        if (row.kind == kind && row.function == Read)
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

    quint8 station = 0;
    if (!row.everyStation) {
        const NumberReading address = readField(view, TextField::addr, request.refusal);
        if (!address.ok())
            return request;
        station = quint8(address.value);
    }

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

    request.frame = requestFrame(station, row.function, row.reg, value);
    return request;
}

void runCommand(const CommandRow &row, SerialLink &link, DeviceView &view, qint16 timeout)
{
    PreparedRequest request = prepareRequest(row, view);
    if (!request.ok()) {
        view.showMessage(request.refusal);
        return;
    }
    if (row.blanksTemperatures)
        for (TextField box : {TextField::TC, TextField::TC2, TextField::TC3})
            view.setText(box, QStringLiteral(" "));
    setRequestKind(link, row.kind);
    link.SendFrame(request.frame, 8, timeout);
}
