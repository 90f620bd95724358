#pragma once

#include "deviceview.h"
#include "replykind.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>

class SerialLink;

// Where bytes 4 and 5 of a request come from.
enum class ValueSource
{
    Fixed,     // `value` itself: a register count or a fixed setting
    Word,      // a text box read as 0 to 65535, high byte first
    Byte,      // a text box read as 0 to 255, high byte 0
    Selection, // the selected entry of a combo box, high byte 0; no selection refuses
};

// One request: the button that sends it, what it asks the transmitter and which reply it then
// expects.
struct CommandRow
{
    const char *button; // the designer name of the button
    ReplyKind kind;     // RequestKind while the reply is awaited; None for a write
    quint8 function;    // 3 reads holding registers, 6 writes one
    quint16 reg;
    ValueSource source;
    quint16 value = 0;                    // Fixed
    TextField text = TextField::addr;     // Word, Byte
    ChoiceField choice = ChoiceField::bt; // Selection
    bool blanksTemperatures = false;      // the live temperatures are cleared before asking
    bool everyStation = false;            // sent to station 0, whatever addr holds
};

// The fourteen buttons the operator presses.
const std::array<CommandRow, 14> &deviceCommands();
// The row of the button with designer name `button`, or nullptr.
const CommandRow *findCommand(const QString &button);

// The baud-rate search's probe, the hidden button Command5: a read of registers 0x0000 to 0x0004
// (temperature, station address, update interval, baud-rate code, automatic send) from station
// 0, which every transmitter answers.
const CommandRow &probeCommand();

// How many registers the read that sets `kind` asks for (bytes 4 and 5 of its request); 0 for a
// kind that no read sets.
int registersRead(ReplyKind kind);

// The caption the operator knows a number field by.
QString fieldCaption(TextField field);

// The whole numbers a field that a request reads takes, both ends included: the two 16-bit
// settings 0 to 65535, the station address and the automatic-send interval 0 to 255.
struct FieldRange
{
    qint64 min;
    qint64 max;
};
constexpr FieldRange fieldRange(TextField field)
{
    return field == TextField::fhGPRSaddr || field == TextField::zhsj ? FieldRange{0, 65535}
                                                                      : FieldRange{0, 255};
}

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

// The press of a request button, or the search's probe. Bad input is reported and changes
// nothing; otherwise the temperatures are blanked if the row says so, RequestKind is set and the
// frame goes out, and its reply is waited for up to `timeout` ms.
void runCommand(const CommandRow &row, SerialLink &link, DeviceView &view,
                qint16 timeout = WindowReplyTimeout);

namespace DeviceMessages {
inline QString chooseFirst()
{
    return QStringLiteral("请先选择\r\n");
}
} // namespace DeviceMessages
