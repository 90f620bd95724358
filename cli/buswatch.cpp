#include "buswatch.h"

#include "busline.h"
#include "busmessages.h"
#include "climessages.h"
#include "clioptions.h"
#include "console.h"
#include "csvlog.h"
#include "eventwait.h"
#include "failurenotice.h"
#include "filemessages.h"
#include "output.h"
#include "plantmessages.h"
#include "portnote.h"
#include "readings.h"
#include "settings.h"
#include "terminationsignals.h"
#include "watchoutputs.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <climits>

namespace {

using Verdict = ReplyVerdict;

// The longest a silent station waits to be asked again.
constexpr qint64 LongestBackOffMs = 30000;

qint64 temperaturesWireMs(qint32 rate)
{
    return BusTiming::bytesMs(BusTiming::RequestBytes + BusTiming::readReplyBytes(3), rate);
}

struct Station
{
    quint8 address = 0;
    int failures = 0;   // silent in a row
    qint64 nextTry = 0; // while missing: not asked before this, on the watch's clock
};

// The temperatures as `read temps` prints them.
ShownValue shownTemperatures(const Reading &reading)
{
    return shownValue(*findSetting(QStringLiteral("temps")), reading);
}

} // namespace

qint64 busPeriodFloorMs(int stations, qint32 rate, qint64 windowMs)
{
    const qint64 wire = temperaturesWireMs(rate);
    const qint64 exchange = windowMs > 0 ? qMax(windowMs, wire) : wire + BusTiming::MinimumMarginMs;
    return stations * (exchange + BusTiming::frameGapMs(rate));
}

QString prepareBusWatch(CliOptions &o, CsvLog &log, WatchOutputs &outputs)
{
    const int stations = int(qMax<qsizetype>(o.addresses.size(), 1));
    const qint64 floor = busPeriodFloorMs(stations, o.rate, o.windowMs.value_or(0));
    if (stations > 1 && o.everyMs < floor)
        return BusMessages::periodTooShort(o.everyMs, stations, o.rate, floor);
    if (o.addresses.isEmpty())
        o.addresses << o.address;
    // The broker's and the metrics' files first: a log that this run would make stays unmade
    // when they are refused.
    QString why;
    if (!outputs.prepare(o, o.addresses, why))
        return why;
    if (!o.csvPath.isEmpty() && !log.open(o.csvPath, why))
        return BusMessages::logRefused(o.csvPath, why);
    return {};
}

namespace {

ExitStatus watchStations(const CliOptions &o, Console &console,
                         const TerminationSignals &termination, CsvLog *log, WatchOutputs *outputs)
{
    using namespace BusMessages;
    const CommandRow &row = commandRow(Request::ReadTemperatures);
    BusLine bus(o, console, termination);
    const qint64 window = o.windowMs.value_or(bus.behindGateway() ? BusTiming::GatewayWindowMs
                                                                  : temperaturesWireMs(o.rate) +
                                                                        BusTiming::DefaultMarginMs);
    QList<Station> stations;
    for (quint8 address : o.addresses)
        stations << Station{address, 0, 0};

    if (!bus.open(o.rate))
        return ExitStatus::PortFailed;
    const QString portId = log ? stableDeviceName(o.port) : QString();
    // A row that could not be written is said at once, then at most once a minute while rows
    // keep failing, and when writing works again; the readings go on on standard output.
    FailureNotice logNotice;
    const auto checkLog = [&](bool written) {
        if (written) {
            if (logNotice.worked())
                writeErr(CliMessages::line(FileMessages::logWritingAgain(o.csvPath)));
        } else if (const qint64 unsaid = logNotice.failed()) {
            writeErr(CliMessages::line(FileMessages::logFailing(
                o.csvPath, log->failure(), int(qMin<qint64>(unsaid, INT_MAX)))));
        }
    };
    if (log)
        log->setLine(o.port, portId, o.rate);
    // Each reading and gap as the log has it, to the broker and the metrics.
    const auto handOn = [outputs](quint8 address, const QString &status,
                                  const std::optional<Reading> &reading = std::nullopt) {
        if (outputs)
            outputs->record(
                StationRecord{address, status, reading, QDateTime::currentMSecsSinceEpoch()});
    };
    const auto roundEnded = [outputs] {
        if (outputs)
            outputs->roundEnded();
    };
    // A follower shows the readings itself, and may end the watch.
    WatchFollower *const follower = outputs ? outputs->follower() : nullptr;
    const auto interrupted = [&termination, follower] {
        return termination.received() != 0 || (follower && !follower->goOn());
    };
    const auto ended = [&termination] {
        return termination.received() != 0 ? endedBySignal(termination.received())
                                           : ExitStatus::Done;
    };
    const auto pause = [&](qint64 ms) {
        if (ms > 0)
            processEventsUntil(TickDeadline(ms), interrupted);
        return !interrupted();
    };

    // One line a reading or a gap, where no follower shows them; the station is named when there
    // are several.
    const bool several = stations.size() > 1;
    const auto say = [&o, several, follower](quint8 address, const QString &text,
                                             const QString &members) {
        if (follower)
            return;
        if (o.json)
            writeOut(QLatin1Char('{') +
                     (several ? QStringLiteral("\"address\":%1,").arg(address) : QString()) +
                     members + QStringLiteral("}\n"));
        else
            writeOut((several ? QStringLiteral("address %1 ").arg(address) : QString()) + text +
                     QLatin1Char('\n'));
    };

    QElapsedTimer clock;
    clock.start();
    qint64 cycleStart = 0;
    qint64 lastRequestEnd = -BusTiming::frameGapMs(o.rate);
    bool anyAnswer = false;
    bool notedDefault = false;
    for (qint64 cycle = 0; !o.count || cycle < *o.count; ++cycle) {
        if (cycle > 0) {
            cycleStart = qMax(cycleStart + o.everyMs, clock.elapsed());
            if (!pause(cycleStart - clock.elapsed()))
                return ended();
        }
        for (Station &station : stations) {
            if (interrupted())
                return ended();
            // A reader that went away, or output that cannot be written, ends the watch.
            if (!follower && outputError() != 0)
                return ExitStatus::Done;
            if (station.failures > 0 && clock.elapsed() < station.nextTry) {
                say(station.address, QStringLiteral("missing"), QStringLiteral("\"missing\":true"));
                if (log)
                    checkLog(log->gap(station.address, QStringLiteral("missing")));
                handOn(station.address, QStringLiteral("missing"));
                continue;
            }
            // One request on the line at a time, and a silence between them that ends each frame.
            if (!pause(lastRequestEnd + BusTiming::frameGapMs(o.rate) - clock.elapsed()))
                return ended();
            const BusOutcome outcome = bus.ask(row, station.address, window, true);
            lastRequestEnd = clock.elapsed();
            if (!bus.isOpen()) {
                // The watch goes on through a replug: a gap for every station, then the port
                // again.
                for (const Station &s : stations) {
                    say(s.address, QStringLiteral("port-lost"),
                        QStringLiteral("\"port-lost\":true"));
                    if (log)
                        checkLog(log->gap(s.address, QStringLiteral("port-lost")));
                    handOn(s.address, QStringLiteral("port-lost"));
                }
                roundEnded();
                writeErr(CliMessages::line(portLostRetrying()));
                // A device is tried once it is there again: where it came through an entry of
                // the port map, only there.
                while (!bus.deviceBack() || !bus.open(o.rate)) {
                    if (!pause(1000))
                        return ended();
                }
                break;
            }
            if (outcome.verdict == Verdict::Answered) {
                anyAnswer = true;
                if (station.failures > 0)
                    writeErr(CliMessages::line(stationBack(station.address)));
                station.failures = 0;
                const ShownValue shown = shownTemperatures(*outcome.reading);
                say(station.address, QStringLiteral("temps ") + shown.text,
                    QStringLiteral("\"temps\":") + shown.json);
                if (log)
                    checkLog(log->reading(station.address, *outcome.reading));
                handOn(station.address, QStringLiteral("ok"), outcome.reading);
                continue;
            }
            // Asked again after one period, then two, four... so that it costs the others little.
            const qint64 backOff = qMin(qMax<qint64>(o.everyMs, 1) << qMin(station.failures, 10),
                                        qMax<qint64>(LongestBackOffMs, o.everyMs));
            ++station.failures;
            station.nextTry = clock.elapsed() + backOff;
            say(station.address, QStringLiteral("missing ") + verdictName(outcome.verdict),
                QStringLiteral("\"missing\":true,\"verdict\":\"%1\"")
                    .arg(verdictName(outcome.verdict)));
            const QString gap = outcome.verdict == Verdict::Silent ? QStringLiteral("timeout")
                                                                   : verdictName(outcome.verdict);
            if (log)
                checkLog(log->gap(station.address, gap));
            handOn(station.address, gap);
            writeErr(CliMessages::line(stationMissing(station.address, backOff)));
            // Nothing at all on a COM port without an entry: said once, as read says it.
            if (outcome.verdict == Verdict::Silent && !anyAnswer && !notedDefault) {
                notedDefault = true;
                if (const QString note = defaultPortNote(o.port); !note.isEmpty())
                    writeErr(CliMessages::line(note));
            }
        }
        roundEnded();
    }
    return anyAnswer ? ExitStatus::Done : ExitStatus::NoValidReply;
}

} // namespace

ExitStatus runBusWatch(const CliOptions &o, Console &console, const TerminationSignals &termination,
                       CsvLog *log, WatchOutputs *outputs)
{
    // The broker is reached while the port opens and the first readings are made.
    if (outputs)
        outputs->start();
    const ExitStatus status = watchStations(o, console, termination, log, outputs);
    if (outputs) {
        outputs->finish();
        if (outputs->metricsFailures() > 0) {
            writeErr(CliMessages::line(
                PlantMessages::metricsLost(o.metricsPath, outputs->metricsFailures())));
            fileOutputLost();
        }
    }
    if (log && log->lostRows() > 0) {
        writeErr(CliMessages::line(
            FileMessages::logRowsLost(o.csvPath, int(qMin<qint64>(log->lostRows(), INT_MAX)))));
        fileOutputLost();
    }
    return status;
}
