#include "commands.h"

#include "numbers.h"
#include "readings.h"
#include "seriallink.h"

namespace {

// Register `index` of a read reply: its bytes stand behind station, function and byte count.
quint8 registerByte(const QByteArray &reply, int index, int byte)
{
    return quint8(reply.at(3 + 2 * index + byte));
}

quint16 word(const QByteArray &registers, int index)
{
    return quint16(registerByte(registers, index, 0) * 256 + registerByte(registers, index, 1));
}

// A setting that fits a byte (a code, the switch, the automatic-send interval) is read from the
// register's low byte alone; the high byte is not looked at.
quint8 lowByte(const QByteArray &registers, int index)
{
    return registerByte(registers, index, 1);
}

Temperature temperature(const QByteArray &registers, int index)
{
    return Temperature{qint16(word(registers, index))};
}

void liveTemperatures(const QByteArray &registers, Reading &reading)
{
    for (int i = 0; i < 3; ++i)
        reading.temperatures[std::size_t(i)] = temperature(registers, i);
}

// Registers 0x0000 to 0x0004.
void probeRegisters(const QByteArray &registers, Reading &reading)
{
    reading.temperatures[0] = temperature(registers, 0);
    reading.stationAddress = word(registers, 1);
    reading.updateInterval = word(registers, 2);
    reading.baudRateCode = lowByte(registers, 3);
    reading.autoSendCode = lowByte(registers, 4);
}

CommandRow read(Request request, const char *button, ReplyKind kind, quint16 reg, quint16 registers,
                void (*decode)(const QByteArray &, Reading &))
{
    CommandRow row{request, button, kind, ReadHoldingRegisters, reg, ValueSource::Fixed, registers};
    row.decode = decode;
    return row;
}

CommandRow fixedWrite(Request request, const char *button, quint16 reg, quint16 value)
{
    return {request, button, ReplyKind::None, WriteSingleRegister, reg, ValueSource::Fixed, value};
}

CommandRow fromText(Request request, const char *button, quint16 reg, ValueSource source,
                    TextField text)
{
    return {request, button, ReplyKind::None, WriteSingleRegister, reg, source, 0, text};
}

CommandRow fromChoice(Request request, const char *button, quint16 reg, ChoiceField choice)
{
    return {
        request, button,          ReplyKind::None, WriteSingleRegister, reg, ValueSource::Selection,
        0,       TextField::addr, choice};
}

std::array<CommandRow, RequestCount> makeTable()
{
    using R = Request;
    using K = ReplyKind;
    std::array<CommandRow, RequestCount> rows = {
        read(R::ReadTemperatures, "Command8", K::LiveTemperatures, 0x0028, 3, liveTemperatures),
        read(R::ReadStationAddress, "Command20", K::StationAddress, 0x0001, 1,
             [](const QByteArray &r, Reading &reading) { reading.stationAddress = word(r, 0); }),
        fromText(R::WriteStationAddress, "Command21", 0x0001, ValueSource::Word,
                 TextField::fhGPRSaddr),
        read(R::ReadUpdateInterval, "Command12", K::UpdateInterval, 0x0002, 1,
             [](const QByteArray &r, Reading &reading) { reading.updateInterval = word(r, 0); }),
        fromText(R::WriteUpdateInterval, "Command16", 0x0002, ValueSource::Word, TextField::zhsj),
        read(R::ReadBaudRate, "Command7", K::BaudRateCode, 0x0003, 1,
             [](const QByteArray &r, Reading &reading) { reading.baudRateCode = lowByte(r, 0); }),
        fromChoice(R::WriteBaudRate, "Command6", 0x0003, ChoiceField::bt),
        read(R::ReadAutoSend, "Command23", K::AutoSendState, 0x0004, 1,
             [](const QByteArray &r, Reading &reading) { reading.autoSendCode = lowByte(r, 0); }),
        fixedWrite(R::AutoSendOn, "Command19", 0x0004, 1),
        fixedWrite(R::AutoSendOff, "Command22", 0x0004, 0),
        read(R::ReadSendInterval, "Command26", K::AutoSendInterval, 0x0005, 1,
             [](const QByteArray &r, Reading &reading) {
                 reading.autoSendInterval = lowByte(r, 0);
             }),
        fromText(R::WriteSendInterval, "Command27", 0x0005, ValueSource::Byte, TextField::SNEDTIME),
        read(R::ReadProtocol, "Command24", K::ProtocolCode, 0x0006, 1,
             [](const QByteArray &r, Reading &reading) { reading.protocolCode = lowByte(r, 0); }),
        fromChoice(R::WriteProtocol, "Command25", 0x0006, ChoiceField::protocol),
        read(R::Probe, "Command5", K::Probe, 0x0000, 5, probeRegisters),
    };
    rows[std::size_t(R::ReadTemperatures)].blanksTemperatures = true;
    rows[std::size_t(R::Probe)].everyStation = true;
    for (std::size_t i = 0; i < rows.size(); ++i)
        Q_ASSERT(rows[i].request == Request(i));
    return rows;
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

const std::array<CommandRow, RequestCount> &deviceCommands()
{
    static const std::array<CommandRow, RequestCount> rows = makeTable();
    return rows;
}

const CommandRow &commandRow(Request request)
{
    return deviceCommands()[std::size_t(request)];
}

const CommandRow *readCommand(ReplyKind kind)
{
    // RequestKind is a byte: one slot for each value it can take.
    static const std::array<const CommandRow *, 256> byKind = [] {
        std::array<const CommandRow *, 256> reads{};
        for (const CommandRow &row : deviceCommands())
            if (row.isRead())
                reads[quint8(row.kind)] = &row;
        return reads;
    }();
    return byKind[quint8(kind)];
}

const CommandRow *findCommand(const QString &button)
{
    for (const CommandRow &row : deviceCommands())
        if (button == QLatin1String(row.button))
            return &row;
    return nullptr;
}

int registersRead(ReplyKind kind)
{
    const CommandRow *row = readCommand(kind);
    return row ? row->value : 0;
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

QByteArray buildRequest(const CommandRow &row, quint8 station, quint16 value)
{
    switch (row.source) {
    case ValueSource::Fixed:
        value = row.value;
        break;
    case ValueSource::Word:
        break;
    case ValueSource::Byte:
    case ValueSource::Selection:
        value = quint8(value);
        break;
    }
    return requestFrame(row.everyStation ? 0 : station, row.function, row.reg, value);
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

    quint16 value = 0;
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
        value = quint16(selected);
        break;
    }

    request.frame = buildRequest(row, station, value);
    return request;
}

void sendRequest(const CommandRow &row, QByteArray frame, SerialLink &link, qint16 timeout)
{
    setRequestKind(link, row.kind);
    link.SendFrame(frame, 8, timeout);
}

void runCommand(const CommandRow &row, SerialLink &link, DeviceView &view, qint16 timeout)
{
    const PreparedRequest request = prepareRequest(row, view);
    if (!request.ok()) {
        view.showMessage(request.refusal);
        return;
    }
    if (row.blanksTemperatures)
        for (TextField box : {TextField::TC, TextField::TC2, TextField::TC3})
            view.setText(box, QStringLiteral(" "));
    sendRequest(row, request.frame, link, timeout);
}

void registerReadings(SerialLink &link, std::function<void(const Reading &reading)> show)
{
    for (const CommandRow &row : deviceCommands()) {
        if (!row.isRead() || row.kind == ReplyKind::Probe)
            continue;
        const ReplyKind kind = row.kind;
        registerDecoder(link, kind, [kind, show, &link](const QByteArray &reply) {
            if (const std::optional<Reading> reading = readReply(kind, reply, link.framing()))
                show(*reading);
        });
    }
}
