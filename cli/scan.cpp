#include "scan.h"

#include "busline.h"
#include "busmessages.h"
#include "climessages.h"
#include "clioptions.h"
#include "console.h"
#include "output.h"
#include "portnote.h"
#include "readings.h"
#include "settings.h"
#include "terminationsignals.h"

#include <QElapsedTimer>
#include <QTimer>
#include <utility>

namespace {

using Verdict = ReplyVerdict;

// Bytes shown in a verdict line are cut as the command line cuts them in its messages.
constexpr int ShownBytes = 32;

// Bytes as hexadecimal pairs, the first ShownBytes of them.
QString hexPairs(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.left(ShownBytes).toHex(' ').toUpper());
}

// The probe of each address: one register, the station address, which every transmitter has.
const CommandRow &probeRow()
{
    return commandRow(Request::ReadStationAddress);
}

qint64 probeWireMs(qint32 rate)
{
    return BusTiming::bytesMs(BusTiming::RequestBytes + BusTiming::readReplyBytes(1), rate);
}

// One address's verdict in the form asked for.
class ScanOutput
{
public:
    explicit ScanOutput(const CliOptions &o) : m_o(o)
    {
        if (m_o.csv)
            writeOut(QStringLiteral("address,baud,verdict,exception_code,temp1_°C,temp2_°C,"
                                    "temp3_°C,bytes\n"));
    }

    void add(quint8 address, qint32 rate, const BusOutcome &outcome,
             const std::optional<Reading> &temps)
    {
        const QString verdict = verdictName(outcome.verdict);
        const bool gateway = outcome.verdict == Verdict::Gateway;
        const bool refused = outcome.verdict == Verdict::Exception || gateway;
        const bool other = outcome.verdict == Verdict::OtherStation;
        // Bytes that came and are no answer: damaged, another station's, not this read's.
        const bool shownBytes =
            outcome.verdict == Verdict::BadCrc || other || outcome.verdict == Verdict::NotThisRead;
        const QByteArray &bytes = outcome.shown;
        const bool cut = bytes.size() > ShownBytes;
        // The temperatures as `read temps` prints them.
        const ShownValue shown =
            temps ? shownValue(*findSetting(QStringLiteral("temps")), *temps) : ShownValue{};
        if (m_o.json) {
            QString line = QStringLiteral("{\"address\":%1,\"baud\":%2,\"verdict\":\"%3\"")
                               .arg(address)
                               .arg(rate)
                               .arg(verdict);
            if (other)
                line += QStringLiteral(",\"station\":%1").arg(outcome.station);
            if (refused)
                line += QStringLiteral(",\"exception\":%1").arg(outcome.exceptionCode);
            if (gateway)
                line += QStringLiteral(",\"gateway\":true");
            if (shownBytes)
                line += QStringLiteral(",\"bytes\":\"%1\"").arg(hexPairs(bytes));
            if (shownBytes && cut)
                line += QStringLiteral(",\"bytesInAll\":%1").arg(bytes.size());
            if (outcome.echoed)
                line += QStringLiteral(",\"echo\":true");
            if (temps)
                line += QStringLiteral(",\"temps\":%1").arg(shown.json);
            writeOut(line + QStringLiteral("}\n"));
        } else if (m_o.csv) {
            // The JSON array's members as fields, the error value spelled out.
            const QString csvTemps =
                temps ? shown.json.mid(1, shown.json.size() - 2)
                            .replace(QStringLiteral("null"), QStringLiteral("error"))
                      : QStringLiteral(",,");
            QString csvBytes = shownBytes ? hexPairs(bytes) : QString();
            if (shownBytes && cut)
                csvBytes += QStringLiteral(" … (%1 bytes in all)").arg(bytes.size());
            writeOut(QStringLiteral("%1,%2,%3,%4,%5,%6\n")
                         .arg(address)
                         .arg(rate)
                         .arg(verdict, refused ? QString::number(outcome.exceptionCode) : QString(),
                              csvTemps, csvBytes));
        } else {
            QString line =
                QStringLiteral("address %1 baud %2 %3").arg(address).arg(rate).arg(verdict);
            if (other)
                line += QStringLiteral(" %1").arg(outcome.station);
            if (refused)
                line += QStringLiteral(" %1 %2")
                            .arg(outcome.exceptionCode, 2, 10, QLatin1Char('0'))
                            .arg(CliMessages::exceptionName(outcome.exceptionCode));
            if (shownBytes)
                line += QLatin1Char(' ') + CliMessages::hexBytes(bytes, ShownBytes);
            if (temps)
                line += QStringLiteral(" temps ") + shown.text;
            writeOut(line + QLatin1Char('\n'));
        }
    }

private:
    const CliOptions &m_o;
};

} // namespace

QList<qint32> scanRates()
{
    return {9600, 19200, 115200, 38400, 57600, 4800, 2400, 1200, 56000, 43000, 600, 300};
}

qint64 scanFloorMs(int addresses, qint32 rate)
{
    return addresses * probeWireMs(rate);
}

ExitStatus runScan(const CliOptions &o, Console &console, const TerminationSignals &termination)
{
    using namespace BusMessages;
    const QList<qint32> rates = o.allRates                  ? scanRates()
                                : !o.scanRateList.isEmpty() ? o.scanRateList
                                                            : QList<qint32>{o.rate};
    const int count = o.scanTo - o.scanFrom + 1;
    BusLine bus(o, console, termination);
    const bool gateway = bus.behindGateway();
    const auto windowAt = [&o, gateway](qint32 rate, qint64 margin) {
        if (o.windowMs)
            return *o.windowMs;
        return gateway ? BusTiming::GatewayWindowMs : probeWireMs(rate) + margin;
    };
    qint64 floor = 0;
    qint64 estimate = 0;
    for (qint32 rate : rates) {
        floor += scanFloorMs(count, rate);
        estimate += count * windowAt(rate, BusTiming::DefaultMarginMs);
    }
    writeErr(CliMessages::line(
        scanPlan(o.scanFrom, o.scanTo, rates, estimate, floor, o.windowMs.has_value(), gateway)));

    for (qint32 rate : rates)
        if (o.windowMs && *o.windowMs < probeWireMs(rate))
            writeErr(CliMessages::line(windowBelowWire(*o.windowMs, rate, probeWireMs(rate))));

    ScanOutput output(o);
    int found = 0;
    bool heard = false; // any byte at all came back
    // The longest a station has taken beyond the wire time of its request and reply.
    std::optional<qint64> slowest;
    QElapsedTimer clock;
    clock.start();
    int rateIndex = 0;
    quint8 reached = quint8(o.scanFrom);
    qint32 rate = rates.front();
    qint64 askedAt = 0; // when the address being asked was asked, on `clock`
    const auto timeLeft = [&] {
        qint64 left = 0;
        for (int r = rateIndex; r < rates.size(); ++r) {
            const qint64 margin = slowest ? qMax(BusTiming::MinimumMarginMs, 2 * *slowest)
                                          : BusTiming::DefaultMarginMs;
            const int addresses = r == rateIndex ? o.scanTo - reached + 1 : count;
            left += addresses * windowAt(rates[r], margin);
        }
        // Less what the address being asked has waited already.
        return qMax<qint64>(left - (clock.elapsed() - askedAt), 0);
    };
    // Progress once a second, also while one long window runs: one timer says it, and a line
    // that says nothing new (the same address, the same time left) is not said again.
    QTimer progressTimer;
    QString lastProgress;
    const auto progress = [&] {
        const QString text =
            CliMessages::line(scanProgress(rate, reached, o.scanFrom, o.scanTo, found, timeLeft()));
        if (text != std::exchange(lastProgress, text))
            writeErr(text);
    };
    QObject::connect(&progressTimer, &QTimer::timeout, &progressTimer, progress);
    progressTimer.start(1000);

    for (; rateIndex < rates.size(); ++rateIndex) {
        rate = rates[rateIndex];
        if (termination.received())
            break;
        if (!bus.open(rate))
            return ExitStatus::PortFailed;
        for (int address = o.scanFrom; address <= o.scanTo; ++address) {
            reached = quint8(address);
            // A reader that went away, or output that cannot be written, ends the scan.
            if (termination.received() || outputError() != 0)
                break;
            const qint64 margin = slowest ? qMax(BusTiming::MinimumMarginMs, 2 * *slowest)
                                          : BusTiming::DefaultMarginMs;
            askedAt = clock.elapsed();
            const BusOutcome outcome = bus.ask(probeRow(), quint8(address), windowAt(rate, margin));
            if (!bus.isOpen())
                return ExitStatus::PortFailed;
            heard = heard || outcome.verdict != Verdict::Silent;
            std::optional<Reading> temps;
            if (outcome.verdict == Verdict::Answered) {
                ++found;
                if (!outcome.echoed && outcome.timed)
                    slowest = qMax(slowest.value_or(0),
                                   qMax<qint64>(outcome.elapsedMs - probeWireMs(rate), 0));
                if (o.readTemps) {
                    const CommandRow &row = commandRow(Request::ReadTemperatures);
                    const BusOutcome t =
                        bus.ask(row, quint8(address),
                                BusTiming::bytesMs(
                                    BusTiming::RequestBytes + BusTiming::readReplyBytes(3), rate) +
                                    qMax(BusTiming::MinimumMarginMs, 2 * slowest.value_or(25)));
                    temps = t.reading;
                    if (!temps)
                        writeErr(CliMessages::line(noTemperatures(quint8(address), t.shown)));
                }
            }
            output.add(quint8(address), rate, outcome, temps);
        }
        if (termination.received() || outputError() != 0)
            break;
    }
    progressTimer.stop();
    if (termination.received()) {
        writeErr(CliMessages::line(scanStopped(rate, reached, found)));
        return endedBySignal(termination.received());
    }
    writeErr(CliMessages::line(scanDone(found, clock.elapsed())));
    // Nothing answered on a COM port without an entry: the system's own device was scanned.
    if (found == 0 && !heard)
        if (const QString note = defaultPortNote(o.port); !note.isEmpty())
            writeErr(CliMessages::line(note));
    return found > 0 ? ExitStatus::Done : ExitStatus::NoValidReply;
}
