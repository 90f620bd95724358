#pragma once

#include "commands.h"
#include "linetiming.h"
#include "portkind.h"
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
// Never less than this on a line whose adapter is not known: one latency timer and a little.
inline constexpr qint64 MinimumMarginMs = 20;
// What a line that passes bytes on at once needs beyond them: the far end's and this program's
// turn to run, the transmitter's turn-around.
inline constexpr qint64 QuickMarginMs = 2;
// A built-in UART passes the last bytes of a reply on once the line has been quiet for 4
// characters (its receive FIFO's time-out).
inline constexpr qint64 UartFifoCharacters = 4;
// How long after its window a reply is still taken for the station that was asked: a station
// that answers later than the margin is asked again with a wider one.
inline constexpr qint64 LateReplyMs = 50;
// Behind a Modbus TCP gateway the line is the gateway's: it answers every request itself, with
// exception 0B when no station answered it, after a wait of its own (commonly 1 to 2 s). A
// request waits that long, so that no answer comes into the next one's wait.
inline constexpr qint64 GatewayWindowMs = 5000;

} // namespace BusTiming

// The least time a reply may take beyond its bytes on the wire, from what carries the line.
struct ReplyMargin
{
    enum class Source
    {
        PseudoTerminal, // a program at the far end
        BuiltInUart,
        FtdiAdapter,    // its latency timer read
        FtdiUnreadable, // an FTDI adapter whose latency timer cannot be read
        UsbAdapter,     // another USB adapter
        Unknown,        // nothing known of the port's adapter
        NetworkLine,    // a line over the network
        Given,          // --window
    };
    Source source = Source::Unknown;
    qint64 leastMs = BusTiming::MinimumMarginMs;
    // Until a station's delay has been timed (a line over the network leaves room for it).
    qint64 untilTimedMs = BusTiming::MinimumMarginMs;
    QString driver;                    // the port's driver, where the system names one
    int latencyMs = 0;                 // an FTDI adapter's latency timer
    std::optional<double> roundTripMs; // a line over the network's, where it was measured
    qint64 quickMs = 0;                // what the margin adds to the adapter's own time
};

// The margin of a port whose driver is `port`, at `rate`: a few ms where bytes pass at once (a
// pseudo-terminal) or within a few characters (a built-in UART), an FTDI adapter's latency timer
// and a few ms, the margin for an adapter of unknown timing otherwise.
ReplyMargin portMargin(const PortDriver &port, qint32 rate);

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
    // Bytes that came for earlier requests: after the window before, or too early for this one.
    QByteArray earlier;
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

    // The margin of the open line at `rate`: the one --window gives, else the port's own.
    ReplyMargin replyMargin(qint32 rate) const;

    // Sends the request of `row` to `station` and waits up to `windowMs` for what comes back.
    // With `pastOtherStations`, another station's frame does not end the wait: the asked
    // station's reply may still follow it within the window.
    BusOutcome ask(const CommandRow &row, quint8 station, qint64 windowMs,
                   bool pastOtherStations = false);
    // After a window: waits up to `ms` for what a late reply to an earlier request brings,
    // until the bytes that came since the last call make a whole frame. Returns those bytes.
    QByteArray listen(qint64 ms);

private:
    // Waits up to `ms` for a frame that passes its check in what the link has received from
    // `from` on; a signal or a line that went away ends the wait.
    void awaitFrame(qsizetype from, qint64 ms);
    const CliOptions &m_options;
    const TerminationSignals &m_termination;
    SerialLink m_link;
    qsizetype m_taken = 0; // what the link had collected when the last window ended
    qsizetype m_heard = 0; // of that and what came later, what listen() has returned
};
