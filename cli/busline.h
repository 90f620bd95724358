#pragma once

#include "commands.h"
#include "linetiming.h"
#include "readings.h"
#include "replyview.h"
#include "seriallink.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

class Console;
class TerminationSignals;
struct CliOptions;

// The line's own timing is LineTiming's; these are what a bus adds to it.
namespace BusTiming {

using LineTiming::bytesMs;
using LineTiming::frameGapMs;

// A request frame, and the reply to a read of `registers` registers.
inline constexpr qint64 RequestBytes = 8;
constexpr qint64 readReplyBytes(int registers)
{
    return 5 + 2 * registers;
}

// What a reply may take beyond its bytes until a station has answered: the transmitter's
// turn-around and a USB adapter's latency timer (16 ms on common adapters), with room to spare.
inline constexpr qint64 DefaultMarginMs = 50;
// Never less than this once answers have been timed: one latency timer and a little.
inline constexpr qint64 MinimumMarginMs = 20;
// Behind a Modbus TCP gateway the line is the gateway's: it answers every request itself, with
// exception 0B when no station answered it, after a wait of its own (commonly 1 to 2 s). A
// request waits that long, so that no answer comes into the next one's wait.
inline constexpr qint64 GatewayWindowMs = 5000;

} // namespace BusTiming

// What came back from one station to one request.
struct BusOutcome
{
    ReplyVerdict verdict = ReplyVerdict::Silent;
    QByteArray bytes; // what came, the echo taken off (a frame that came too early, if only that)
    QByteArray shown; // the same as it crossed the line (through a gateway, its Modbus TCP frame)
    std::optional<Reading> reading;
    int exceptionCode = 0; // of an exception, also of a gateway's answer that nothing is there
    int station = 0;       // who answered, for a frame from another station
    bool echoed = false;   // the request came back before the reply
    bool timed = true;     // elapsedMs is the line's time to the reply
    qint64 elapsedMs = 0;  // from the request going out to the end of the wait
};

// The verdict's name in JSON and CSV: a gateway's answer that no station is there counts as
// silence.
QString verdictName(ReplyVerdict verdict);

// The line to several stations: one port, opened once, and one request at a time, each waited
// for no longer than its window and never repeated. Scans and watches over many stations use it.
class BusLine : public QObject
{
    Q_OBJECT

public:
    BusLine(const CliOptions &options, Console &console, const TerminationSignals &termination);

    // Opens the port of the options at `rate` (closing it first if it is open); the console has
    // been told why when it fails.
    bool open(qint32 rate);
    bool isOpen() const { return m_link.PortOpen(); }
    // The port names a Modbus TCP gateway, directly or through its comN entry.
    bool behindGateway() const;
    SerialLink &link() { return m_link; }
    // After the port went away: its device is there again (a line over the network is tried at
    // once). A COM port that an entry mapped waits for that entry, never the default device.
    bool deviceBack() const;

    // Sends the request of `row` to `station` and waits up to `windowMs` for what comes back.
    BusOutcome ask(const CommandRow &row, quint8 station, qint64 windowMs);

private:
    const CliOptions &m_options;
    const TerminationSignals &m_termination;
    SerialLink m_link;
};
