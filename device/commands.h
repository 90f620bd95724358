#pragma once

#include "deviceview.h"
#include "framecodec.h"
#include "replykind.h"
#include "settingtable.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>
#include <vector>

class SerialLink;
struct Reading;

// The requests the program names: the window's fourteen buttons and the baud-rate search's
// probe. A setting's requests are also reached through its row of the settings table
// (readCommand, writeCommand), which is all a setting needs.
enum class Request : quint8
{
    ReadTemperatures,
    ReadStationAddress,
    WriteStationAddress,
    ReadUpdateInterval,
    WriteUpdateInterval,
    ReadBaudRate,
    WriteBaudRate,
    ReadAutoSend,
    AutoSendOn,
    AutoSendOff,
    ReadSendInterval,
    WriteSendInterval,
    ReadProtocol,
    WriteProtocol,
    Probe,
};
inline constexpr std::size_t RequestCount = std::size_t(Request::Probe) + 1;

// Where bytes 4 and 5 of a request come from.
enum class ValueSource
{
    Fixed,     // `value` itself: a register count or a fixed setting
    Word,      // a register value, 0 to 65535, high byte first (the window reads it from `text`)
    Byte,      // a register value, 0 to 255, high byte 0 (from `text`)
    Selection, // a code, high byte 0 (the selected entry of `choice`; no selection refuses)
};

// One request: what it asks the transmitter, the window's button that sends it and, for a read,
// which reply it then expects. Made from the settings table, beside the two reads of the
// measurements.
struct CommandRow
{
    const char *button; // the designer name of the button
    ReplyKind kind;     // RequestKind while the reply is awaited; None for a write
    quint8 function;    // ReadHoldingRegisters or WriteSingleRegister
    quint16 reg;
    ValueSource source;
    quint16 value = 0;                    // Fixed; for a read, the number of registers read
    TextField text = TextField::addr;     // Word, Byte
    ChoiceField choice = ChoiceField::bt; // Selection
    bool blanksTemperatures = false;      // the live temperatures are cleared before asking
    bool everyStation = false;            // sent to station 0, whatever the station asked for
    const SettingRow *setting = nullptr;  // the setting read or written; none for a measurement

    bool isRead() const { return function == ReadHoldingRegisters; }
};

// The live temperatures' read, then each setting's read and writes in the order of the settings
// table, then the baud-rate search's probe (the hidden button Command5): a read of registers
// 0x0000 to 0x0004 from station 0, which every transmitter answers.
const std::vector<CommandRow> &deviceCommands();
const CommandRow &commandRow(Request request);
// The read that sets `kind`, or nullptr when none does.
const CommandRow *readCommand(ReplyKind kind);
// The write of `setting`; for a setting whose codes each have a button, the one that writes
// `code` (nullptr for a code without one).
const CommandRow *writeCommand(const SettingRow &setting, quint16 code = 0);
// The row of the button with designer name `button`, or nullptr.
const CommandRow *findCommand(const QString &button);

// How many registers the read that sets `kind` asks for (bytes 4 and 5 of its request); 0 for a
// kind that no read sets.
int registersRead(ReplyKind kind);

// The caption the operator knows a number field by.
QString fieldCaption(TextField field);

// The whole numbers a text field of the window takes: what its setting's register holds (0 to
// 65535 for a word, 0 to 255 for a byte), and for the station address addr the byte a request
// carries.
constexpr FieldRange fieldRange(TextField field)
{
    for (const SettingRow &row : SettingTable)
        if (row.field.kind == WindowField::Text && row.field.text == field)
            return {0, row.width == Width::Word ? 0xFFFF : 0xFF};
    return {0, 0xFF};
}
inline constexpr FieldRange StationRange = fieldRange(TextField::addr);

// The request of `row` to `station`, with `value` in bytes 4 and 5 where the row takes one (a
// register value, or a code in the low byte), and bytes 6 and 7 left 0 for the CRC. A row that
// goes to every station ignores `station`; a fixed row ignores `value`.
QByteArray buildRequest(const CommandRow &row, quint8 station, quint16 value = 0);

// The request a button makes of the window as it stands: the frame with bytes 6 and 7 left 0
// for the CRC, or the message that stops it. Reads the view and changes nothing.
struct PreparedRequest
{
    QByteArray frame;
    QString refusal;

    bool ok() const { return refusal.isEmpty(); }
};
PreparedRequest prepareRequest(const CommandRow &row, const DeviceView &view);

// How long the window waits for each reply, in milliseconds.
constexpr qint16 WindowReplyTimeout = 100;

// Sets RequestKind to the row's kind, sends `frame` and waits up to `timeout` ms for its reply.
void sendRequest(const CommandRow &row, QByteArray frame, SerialLink &link, qint16 timeout);

// The press of a request button. Bad input is reported and changes nothing; otherwise the
// temperatures are blanked if the row says so and the request goes out (sendRequest).
void runCommand(const CommandRow &row, SerialLink &link, DeviceView &view,
                qint16 timeout = WindowReplyTimeout);

// Puts a decoder for every read but the probe (the search's own) into the link's dispatch: a
// reply that fits the read in force goes to `show` as its reading, any other changes nothing.
// `show` must outlive the link's use of it.
void registerReadings(SerialLink &link, std::function<void(const Reading &reading)> show);

namespace DeviceMessages {
inline QString chooseFirst()
{
    return QStringLiteral("请先选择\r\n");
}
} // namespace DeviceMessages
