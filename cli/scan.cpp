#include "scan.h"

#include "busline.h"
#include "busmessages.h"
#include "climessages.h"
#include "clioptions.h"
#include "console.h"
#include "framecodec.h"
#include "output.h"
#include "portkind.h"
#include "portnote.h"
#include "readings.h"
#include "settings.h"
#include "terminationsignals.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <deque>
#include <limits>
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

// An address asked, its verdict held while a late reply may still change it.
struct Held
{
    quint8 address = 0;
    qint64 finalAt = 0; // on the scan's clock: no reply is taken for it after this
    qint64 sentAt = 0;  // when its request went
    BusOutcome outcome;
    std::optional<Reading> temps;
};

// A verdict that a late reply of the station asked can overturn: nothing of its own came in its
// window, only another station's reply, damaged bytes or the echo.
bool stillOpen(ReplyVerdict verdict)
{
    return verdict != Verdict::Answered && verdict != Verdict::Exception &&
           verdict != Verdict::Gateway;
}

// The whole frames in `bytes` that can answer a probe, wherever they start: a reply of one
// register or a refusal, each with a good CRC.
QList<QByteArray> probeFrames(const QByteArray &bytes)
{
    constexpr qsizetype Sizes[] = {BusTiming::readReplyBytes(1), 5};
    QList<QByteArray> frames;
    qsizetype at = 0;
    while (at + Sizes[1] <= bytes.size()) {
        qsizetype taken = 0;
        for (const qsizetype size : Sizes)
            if (!taken && at + size <= bytes.size() && ReplyView(bytes.mid(at, size)).passesCheck())
                taken = size;
        if (taken)
            frames << bytes.mid(at, taken);
        at += taken ? taken : 1;
    }
    return frames;
}

// A station that answered after its window: the lowest of them, and the longest delay shown.
struct LateReply
{
    quint8 address = 0;
    qint64 delayMs = 0;
};

// The address among `held` that a late reply can still be taken for: its verdict held open, and
// not asked again for a late reply already (a station that answers for another address is
// asked again once).
bool awaitsLateReply(const Held &held, const QSet<int> &askedAgain)
{
    return stillOpen(held.outcome.verdict) && !askedAgain.contains(held.address);
}

// The late replies among `bytes`, which had come by `arrivedBy`: a whole answer or refusal to
// the probe of an address that awaits one, other than `asking` (whose own reply could not have
// come before its request).
std::optional<LateReply> lateReply(const QByteArray &bytes, const std::deque<Held> &held,
                                   const QSet<int> &askedAgain, qint64 arrivedBy, qint32 rate,
                                   int asking = -1)
{
    std::optional<LateReply> late;
    for (const QByteArray &frame : probeFrames(bytes)) {
        const ReplyView reply(frame);
        const auto asked = std::find_if(held.begin(), held.end(), [&](const Held &h) {
            return h.address == reply.station() && h.address != asking &&
                   awaitsLateReply(h, askedAgain);
        });
        if (asked == held.end())
            continue;
        QByteArray request = buildRequest(probeRow(), asked->address);
        writeCrc(request);
        const ReplyVerdict verdict = classifyReply(RequestView(request), reply, ReplyPeer::Line);
        if (verdict != Verdict::Answered && verdict != Verdict::Exception)
            continue;
        const qint64 delay = qMax<qint64>(arrivedBy - asked->sentAt - probeWireMs(rate), 0);
        if (!late)
            late = LateReply{asked->address, delay};
        late->address = qMin(late->address, asked->address);
        late->delayMs = qMax(late->delayMs, delay);
    }
    return late;
}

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
    // Behind a gateway each address waits for the gateway's own answer; elsewhere for the line
    // time of its request and reply, and the margin.
    const auto windowAt = [&o, gateway](qint32 rate, qint64 margin) {
        if (gateway)
            return o.windowMs.value_or(BusTiming::GatewayWindowMs);
        return probeWireMs(rate) + margin;
    };
    // The longest a station has taken beyond the wire time of its request and reply.
    std::optional<qint64> slowest;
    const auto marginOf = [&slowest](const ReplyMargin &margin) {
        return slowest ? qMax(margin.leastMs, 2 * *slowest) : margin.untilTimedMs;
    };

    qint32 rate = rates.front();
    if (!bus.open(rate))
        return ExitStatus::PortFailed;
    // What carries the line, known once it is open: the margin at each rate.
    QList<ReplyMargin> margins;
    qint64 floor = 0;
    qint64 estimate = 0;
    for (qint32 r : rates) {
        margins << bus.replyMargin(r);
        floor += scanFloorMs(count, r);
        estimate += count * windowAt(r, margins.back().untilTimedMs);
    }
    writeErr(CliMessages::line(
        gateway ? gatewayScanPlan(o.scanFrom, o.scanTo, windowAt(rate, 0), estimate)
                : scanPlan(o.scanFrom, o.scanTo, rates, estimate, floor, margins.front())));
    const ReplyMargin &line = margins.front();
    if (!gateway && line.source == ReplyMargin::Source::Given)
        if (const ReplyMargin own = portMargin(portDriver(bus.link().port().devicePath()), rate);
            own.source == ReplyMargin::Source::FtdiAdapter && line.leastMs < own.latencyMs)
            writeErr(CliMessages::line(marginBelowLatency(line.leastMs, own.latencyMs)));

    ScanOutput output(o);
    int found = 0;      // said
    int foundHeld = 0;  // among the verdicts held
    bool heard = false; // any byte at all came back
    QElapsedTimer clock;
    clock.start();
    int rateIndex = 0;
    quint8 reached = quint8(o.scanFrom);
    qint64 askedAt = 0; // when the address being asked was asked, on `clock`
    const auto timeLeft = [&] {
        qint64 left = 0;
        for (int r = rateIndex; r < rates.size(); ++r) {
            const int addresses = r == rateIndex ? o.scanTo - reached + 1 : count;
            left += addresses * windowAt(rates[r], marginOf(margins[r]));
        }
        // Less what the address being asked has waited already.
        return qMax<qint64>(left - (clock.elapsed() - askedAt), 0);
    };
    // Progress once a second, also while one long window runs: one timer says it, and a line
    // that says nothing new (the same address, the same time left) is not said again.
    QTimer progressTimer;
    QString lastProgress;
    const auto progress = [&] {
        const QString text = CliMessages::line(
            scanProgress(rate, reached, o.scanFrom, o.scanTo, found + foundHeld, timeLeft()));
        if (text != std::exchange(lastProgress, text))
            writeErr(text);
    };
    QObject::connect(&progressTimer, &QTimer::timeout, &progressTimer, progress);
    progressTimer.start(1000);

    // The verdicts held, in the order of their addresses; said once no late reply can change
    // them (all of them when the scan ends early).
    std::deque<Held> held;
    const auto say = [&](qint64 upTo) {
        while (!held.empty() && held.front().finalAt <= upTo) {
            const Held &h = held.front();
            if (h.outcome.verdict == Verdict::Answered) {
                ++found;
                --foundHeld;
            }
            output.add(h.address, rate, h.outcome, h.temps);
            held.pop_front();
        }
    };
    const auto sayAll = [&] { say(std::numeric_limits<qint64>::max()); };
    const auto stopping = [&] { return termination.received() != 0 || outputError() != 0; };

    for (; rateIndex < rates.size() && !stopping(); ++rateIndex) {
        rate = rates[rateIndex];
        if (rateIndex > 0 && !bus.open(rate))
            return ExitStatus::PortFailed;
        const ReplyMargin &margin = margins[rateIndex];
        QSet<int> askedAgain;
        // A station that answered after its window: the margin grows to twice its delay, the
        // line is let go quiet, and the addresses from it on are asked again.
        const auto askAgain = [&](LateReply late, int lastAsked) {
            slowest = qMax(slowest.value_or(0), late.delayMs);
            // Until nothing came for a window's time: the replies to the other requests that
            // went out since, each taken as it comes.
            const qint64 quiet = windowAt(rate, marginOf(margin));
            const qint64 settleEnd = clock.elapsed() + 10 * quiet;
            while (bus.isOpen() && !stopping() && clock.elapsed() < settleEnd) {
                const QByteArray more = bus.listen(quiet);
                if (more.isEmpty())
                    break;
                if (const std::optional<LateReply> also =
                        lateReply(more, held, askedAgain, clock.elapsed(), rate)) {
                    late.address = qMin(late.address, also->address);
                    late.delayMs = qMax(late.delayMs, also->delayMs);
                    slowest = qMax(*slowest, also->delayMs);
                }
            }
            askedAgain.insert(late.address);
            writeErr(CliMessages::line(
                askedAgainLate(late.address, lastAsked, late.delayMs, marginOf(margin))));
            while (!held.empty() && held.back().address >= late.address) {
                if (held.back().outcome.verdict == Verdict::Answered)
                    --foundHeld;
                held.pop_back();
            }
            return int(late.address);
        };
        int address = o.scanFrom;
        while (!stopping()) {
            while (address <= o.scanTo && !stopping()) {
                reached = quint8(address);
                const qint64 window = windowAt(rate, marginOf(margin));
                askedAt = clock.elapsed();
                const BusOutcome outcome = bus.ask(probeRow(), quint8(address), window);
                if (!bus.isOpen()) {
                    sayAll();
                    return ExitStatus::PortFailed;
                }
                heard = heard || outcome.verdict != Verdict::Silent;
                // What came for earlier addresses, in this window or before it.
                QByteArray earlier = outcome.earlier;
                if (outcome.verdict == Verdict::OtherStation)
                    earlier += outcome.bytes;
                std::optional<Reading> temps;
                if (outcome.verdict == Verdict::Answered) {
                    ++foundHeld;
                    if (!outcome.echoed && outcome.timed)
                        slowest = qMax(slowest.value_or(0),
                                       qMax<qint64>(outcome.elapsedMs - probeWireMs(rate), 0));
                    if (o.readTemps) {
                        const CommandRow &row = commandRow(Request::ReadTemperatures);
                        const BusOutcome t = bus.ask(
                            row, quint8(address),
                            BusTiming::bytesMs(
                                BusTiming::RequestBytes + BusTiming::readReplyBytes(3), rate) +
                                marginOf(margin));
                        temps = t.reading;
                        if (!temps)
                            writeErr(CliMessages::line(noTemperatures(quint8(address), t.shown)));
                        earlier += t.earlier;
                        if (t.verdict == Verdict::OtherStation)
                            earlier += t.bytes;
                    }
                }
                // Behind a gateway, whose answers are matched to their requests, at once.
                const qint64 finalAt = gateway ? 0 : askedAt + window + BusTiming::LateReplyMs;
                held.push_back(Held{quint8(address), finalAt, askedAt, outcome, temps});
                if (!gateway)
                    if (const std::optional<LateReply> late =
                            lateReply(earlier, held, askedAgain, clock.elapsed(), rate, address)) {
                        address = askAgain(*late, address);
                        continue;
                    }
                say(clock.elapsed());
                ++address;
            }
            // The last addresses' replies may still come.
            std::optional<LateReply> late;
            while (!gateway && !late && !stopping() && bus.isOpen()) {
                qint64 until = 0;
                for (const Held &h : held)
                    if (awaitsLateReply(h, askedAgain))
                        until = qMax(until, h.finalAt);
                const qint64 left = until - clock.elapsed();
                if (left <= 0)
                    break;
                const QByteArray came = bus.listen(left);
                late = lateReply(came, held, askedAgain, clock.elapsed(), rate);
            }
            if (!bus.isOpen()) {
                sayAll();
                return ExitStatus::PortFailed;
            }
            if (!late)
                break;
            address = askAgain(*late, o.scanTo);
        }
        sayAll();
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
