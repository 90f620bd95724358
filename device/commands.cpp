/*
 * Turns the settings table into one flat list of read and write requests, finds rows in it, and
 * sends them over the link. The list is built once, and the lookups hand out pointers or
 * references into it. A button press passes its row through prepareRequest, which takes the input
 * from the view, then buildRequest, which makes the frame, and then sendRequest. A reply comes
 * back through the decoder registered for the row's kind, so registerReadings has to run before a
 * reading can be shown.
 */
#include "commands.h"

#include "numbers.h"
#include "readings.h"
#include "seriallink.h"

namespace {

CommandRow read(const char *button, ReplyKind kind, quint16 reg, quint16 registers,
                const SettingRow *setting = nullptr)
{
    // The register count travels where a write carries its value, so a read is a Fixed row and
    // buildRequest needs no case of its own for it.
    CommandRow row{button, kind, ReadHoldingRegisters, reg, ValueSource::Fixed, registers};
    row.setting = setting;
    return row;
}

CommandRow write(const SettingRow &setting, const char *button, ValueSource source,
                 quint16 value = 0)
{
    // Kind None keeps writes out of readCommand's table. Both field names are copied below
    // whatever the source is, but prepareRequest looks only at the one that the source calls for.
    CommandRow row{button, ReplyKind::None, WriteSingleRegister, setting.reg, source, value};
    row.text = setting.field.text;
    row.choice = setting.field.choice;
    row.setting = &setting;
    return row;
}

std::vector<CommandRow> makeTable()
{
    std::vector<CommandRow> rows;
    CommandRow temperatures = read("Command8", ReplyKind::LiveTemperatures,
                                   LiveTemperaturesRegister, LiveTemperatureCount);
    temperatures.blanksTemperatures = true;
    rows.push_back(temperatures);
    // By reference, because each row keeps the address of its setting: a copy would leave dangling
    // pointers, and writeCommand, which compares addresses, would find nothing.
    for (const SettingRow &setting : SettingTable) {
        rows.push_back(read(setting.readButton, setting.kind, setting.reg, 1, &setting));
        switch (setting.field.kind) {
        case WindowField::Text:
            rows.push_back(
                write(setting, setting.writeButton,
                      setting.width == Width::Word ? ValueSource::Word : ValueSource::Byte));
            break;
        case WindowField::Choice:
            rows.push_back(write(setting, setting.writeButton, ValueSource::Selection));
            break;
        case WindowField::Lamp:
        case WindowField::None:
            // Each state is written by its own button (the table's check makes sure of it).
            for (const SettingCode &code : setting.codes)
                rows.push_back(write(setting, code.button, ValueSource::Fixed, code.code));
            break;
        }
    }
    // Registers 0x0000 to 0x0004: the first temperature, then the four settings behind it.
    CommandRow probe = read("Command5", ReplyKind::Probe, TemperatureRegister, 5);
    // Besides putting 0 in the frame, this makes prepareRequest skip the address box, so a bad
    // address there cannot stop the probe.
    probe.everyStation = true;
    rows.push_back(probe);
    return rows;
}

// The number in `field`, or the message that names the field and what it takes.
NumberReading readField(const DeviceView &view, TextField field, QString &refusal)
{
    // `refusal` is written only on failure. A byte field takes 0 to 255, so 300 is refused here,
    // before any narrowing cast could cut it to 44.
    const QString text = view.text(field);
    const FieldRange range = fieldRange(field);
    const NumberReading number = readRoundedNumber(text, range.min, range.max);
    if (!number.ok())
        refusal =
            invalidNumberMessage(fieldCaption(field), text, number.error, range.min, range.max);
    return number;
}

} // namespace

const std::vector<CommandRow> &deviceCommands()
{
    // Built at the first call and never changed afterwards, so pointers to its rows stay valid.
    static const std::vector<CommandRow> rows = makeTable();
    return rows;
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
    // The cast keeps the index within 0 to 255, and a kind that no read sets finds a null slot.
    return byKind[quint8(kind)];
}

const CommandRow *writeCommand(const SettingRow &setting, quint16 code)
{
    // `setting` must be the table's own element, since addresses are compared. The code matters
    // only for Fixed rows: for the auto-send state, 1 and 0 find different buttons, while a text
    // or list setting matches whatever the code.
    for (const CommandRow &row : deviceCommands())
        if (row.setting == &setting && !row.isRead() &&
            (row.source != ValueSource::Fixed || row.value == code))
            return &row;
    return nullptr;
}

const CommandRow &commandRow(Request request)
{
    // Both helpers dereference without a check, so a kind named in the switch below must have its
    // row in the settings table.
    const auto read = [](ReplyKind kind) -> const CommandRow & { return *readCommand(kind); };
    const auto write = [](ReplyKind kind, quint16 code = 0) -> const CommandRow & {
        return *writeCommand(*findSettingRow(kind), code);
    };
    switch (request) {
    case Request::ReadTemperatures:
        return read(ReplyKind::LiveTemperatures);
    case Request::ReadStationAddress:
        return read(ReplyKind::StationAddress);
    case Request::WriteStationAddress:
        return write(ReplyKind::StationAddress);
    case Request::ReadUpdateInterval:
        return read(ReplyKind::UpdateInterval);
    case Request::WriteUpdateInterval:
        return write(ReplyKind::UpdateInterval);
    case Request::ReadBaudRate:
        return read(ReplyKind::BaudRateCode);
    case Request::WriteBaudRate:
        return write(ReplyKind::BaudRateCode);
    case Request::ReadAutoSend:
        return read(ReplyKind::AutoSendState);
    case Request::AutoSendOn:
        return write(ReplyKind::AutoSendState, 1);
    case Request::AutoSendOff:
        return write(ReplyKind::AutoSendState, 0);
    case Request::ReadSendInterval:
        return read(ReplyKind::AutoSendInterval);
    case Request::WriteSendInterval:
        return write(ReplyKind::AutoSendInterval);
    case Request::ReadProtocol:
        return read(ReplyKind::ProtocolCode);
    case Request::WriteProtocol:
        return write(ReplyKind::ProtocolCode);
    case Request::Probe:
        break;
    }
    return read(ReplyKind::Probe);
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
    return QString::fromUtf8(fieldNames(field).caption);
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
        // Keeps the high byte 0: 0x0102 would go out as 0x0002.
        value = quint8(value);
        break;
    }
    return requestFrame(row.everyStation ? 0 : station, row.function, row.reg, value);
}

PreparedRequest prepareRequest(const CommandRow &row, const DeviceView &view)
{
    // The first problem found ends the preparation with the frame still empty, so the operator
    // gets one message at a time: a missing selection first, then a bad address, then a bad value.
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

    // Stays 0 for a Fixed row, where buildRequest puts in the row's own value.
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
    // Set before sending, because the reply is awaited inside SendFrame and is decoded by this
    // kind. The length 8 includes the two CRC bytes.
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
    // Blanked only once the request is known to be good, and before it is sent: a reply decoded
    // during sendRequest's wait would otherwise have its values wiped.
    if (row.blanksTemperatures)
        for (TextField box : {TextField::TC, TextField::TC2, TextField::TC3})
            view.setText(box, QStringLiteral(" "));
    sendRequest(row, request.frame, link, timeout);
}

void registerReadings(SerialLink &link, std::function<void(const Reading &reading)> show)
{
    for (const CommandRow &row : deviceCommands()) {
        // Writes have no kind to decode by, and AutoSearch registers its own decoder for the
        // probe.
        if (!row.isRead() || row.kind == ReplyKind::Probe)
            continue;
        const ReplyKind kind = row.kind;
        // Each decoder holds its own copies of `kind` and `show`, but refers to `link`. The
        // framing is asked for when a reply arrives, so a change made after registration is
        // followed.
        registerDecoder(link, kind, [kind, show, &link](const QByteArray &reply) {
            if (const std::optional<Reading> reading = readReply(kind, reply, link.framing()))
                show(*reading);
        });
    }
}
