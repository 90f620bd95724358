#pragma once

#include "commands.h"
#include "linetiming.h"
#include "readings.h"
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
    enum class Verdict
    {
        Answered,  // the reply that fits the read, from that station
        Exception, // the station refused, with `exceptionCode`
        BadCrc,    // bytes came, but not its reply: damaged, or several stations at once
        Echo,      // only the request itself came back (a 2-wire adapter hearing itself)
        Silent,    // nothing at all
    };
    Verdict verdict = Verdict::Silent;
    QByteArray bytes; // what came, the echo taken off
    std::optional<Reading> reading;
    int exceptionCode = 0; // also for a gateway's answer that nothing is behind it
    bool gateway = false;  // a gateway answered for the address: no station there
    bool echoed = false;   // the request came back before the reply
    qint64 elapsedMs = 0;  // from the request going out to the end of the wait
};

// The verdict's name in JSON and CSV.
QString verdictName(BusOutcome::Verdict verdict);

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

    // Sends the request of `row` to `station` and waits up to `windowMs` for what comes back.
    BusOutcome ask(const CommandRow &row, quint8 station, qint64 windowMs);

private:
    const CliOptions &m_options;
    const TerminationSignals &m_termination;
    SerialLink m_link;
};
