/*
 * Builds the sentences that scans and watches show their user, as translated strings; nothing is
 * printed and no state is kept here, so the caller decides when a sentence is due. The scan's plan
 * is nested: scanPlan puts in the text of scanWait, which in turn may put in that of marginReason,
 * all from one ReplyMargin. Times come in as milliseconds and mostly leave through seconds(). The
 * literal context and English text of each translate call are the key to its translation, so a
 * reworded sentence shows in English until the catalogue follows.
 */
#pragma once

#include "busline.h"
#include "climessages.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// What the scan and the watch over several stations say on standard error.
namespace BusMessages {

// Seconds with one decimal.
inline QString seconds(qint64 ms)
{
    // One decimal is for reading only: 1500 gives "1.5", and 40 gives "0.0".
    return QString::number(double(ms) / 1000.0, 'f', 1);
}

// Rates stay in the order given, parted by spaces, so scanPlan reads "at 9600 19200 baud"; an
// empty list gives an empty string.
inline QString rateList(const QList<qint32> &rates)
{
    QStringList words;
    for (qint32 rate : rates)
        words << QString::number(rate);
    return words.join(QLatin1Char(' '));
}

// What the margin of each address's wait is made for.
inline QString marginReason(const ReplyMargin &margin)
{
    using Source = ReplyMargin::Source;
    // There is no default label, so a compiler can warn when a new Source has no case. A case that
    // breaks out falls to the general network wording at the end.
    switch (margin.source) {
    case Source::PseudoTerminal:
        return QCoreApplication::translate("BusMessages", "a pseudo-terminal, whose bytes pass "
                                                          "at once");
    case Source::BuiltInUart:
        return QCoreApplication::translate("BusMessages",
                                           "a built-in UART (driver %1), which passes received "
                                           "bytes on within %2 characters")
            .arg(margin.driver)
            .arg(BusTiming::UartFifoCharacters);
    // latencyMs is meaningful for this source alone: portMargin fills it in only when the timer
    // was read, and it stays 0 otherwise.
    case Source::FtdiAdapter:
        return QCoreApplication::translate("BusMessages",
                                           "an FTDI adapter, whose latency_timer is %1 ms")
            .arg(margin.latencyMs);
    case Source::FtdiUnreadable:
        return QCoreApplication::translate("BusMessages",
                                           "an FTDI adapter whose latency_timer cannot be read, "
                                           "which may hold received bytes for up to 16 ms");
    case Source::UsbAdapter:
        return QCoreApplication::translate("BusMessages",
                                           "a USB adapter (driver %1), which may hold received "
                                           "bytes for up to 16 ms")
            .arg(margin.driver);
    case Source::Unknown:
        return QCoreApplication::translate("BusMessages",
                                           "a port of unknown kind, which may hold received bytes "
                                           "for up to 16 ms");
    case Source::NetworkLine:
        // The round trip is optional and may be read only after this test; a network line where
        // nothing was measured gets the wording without a figure.
        if (margin.roundTripMs)
            return QCoreApplication::translate("BusMessages",
                                               "a line over the network, whose round trip is %1 "
                                               "ms")
                .arg(*margin.roundTripMs, 0, 'f', 1);
        break;
    case Source::Given:
        break;
    }
    return QCoreApplication::translate("BusMessages", "a line over the network");
}

// How long each address waits, and why.
inline QString scanWait(const ReplyMargin &margin)
{
    // This must come first: replyMargin overwrites the source and both margins for --window but
    // leaves driver, latency and round trip from the port, and marginReason has no wording of its
    // own for Given.
    if (margin.source == ReplyMargin::Source::Given)
        return QCoreApplication::translate("BusMessages",
                                           "each address waits the line time plus the margin "
                                           "that --window gives, %1 ms; twice the longest delay "
                                           "a station shows, if that is more")
            .arg(margin.leastMs);
    // The two margins differ only on a network line with a short round trip. Measured at 12.3 ms,
    // it gets 13 + 2 = 15 ms as the least and 50 ms until a station is timed; at 60 ms both are
    // 62, and the single-margin sentence below serves.
    if (margin.untilTimedMs != margin.leastMs)
        return QCoreApplication::translate("BusMessages",
                                           "each address waits the line time plus %1 ms until a "
                                           "station has answered, then a margin of %2 ms for %3; "
                                           "twice the longest delay a station shows, if that is "
                                           "more")
            .arg(margin.untilTimedMs)
            .arg(margin.leastMs)
            .arg(marginReason(margin));
    // An FTDI adapter with a latency timer of 16 ms is told here as a margin of 18 ms. The reason
    // goes in last, so a percent sign in a driver's name is not taken for a place marker.
    return QCoreApplication::translate("BusMessages",
                                       "each address waits the line time plus a margin of %1 ms "
                                       "for %2; twice the longest delay a station shows, if that "
                                       "is more")
        .arg(margin.leastMs)
        .arg(marginReason(margin));
}

// The scan's plan behind a Modbus TCP gateway: the gateway's wait decides.
inline QString gatewayScanPlan(int from, int to, qint64 waitMs, qint64 estimateMs)
{
    // Both times are upper bounds, since a gateway may answer sooner; a wait of GatewayWindowMs
    // reads "5.0 s".
    return QCoreApplication::translate("BusMessages",
                                       "scanning station addresses %1–%2 (through a Modbus TCP "
                                       "gateway): each address waits "
                                       "for the gateway's reply, %3 s at most; the gateway "
                                       "answers an address without a "
                                       "station with exception 0B, so the time taken depends "
                                       "on the gateway's own wait, "
                                       "about %4 s at most")
        .arg(from)
        .arg(to)
        .arg(seconds(waitMs), seconds(estimateMs));
}

// The scan's plan on a line: the margin of each address's wait.
inline QString scanPlan(int from, int to, const QList<qint32> &rates, qint64 estimateMs,
                        qint64 floorMs, const ReplyMargin &margin)
{
    // The last four texts go in with one arg call, which fills %3 to %6 in a single pass, so
    // nothing inside the text of scanWait is replaced again. Their order follows the marker
    // numbers: rates, estimate, wait, floor.
    return QCoreApplication::translate(
               "BusMessages",
               "scanning station addresses %1–%2 at %3 baud: about %4 s expected (%5), %6 s at "
               "least "
               "on the line (10 bits a byte for requests and replies, one after the other)")
        .arg(from)
        .arg(to)
        .arg(rateList(rates), seconds(estimateMs), scanWait(margin), seconds(floorMs));
}

// A margin that --window gives, shorter than the time the port's adapter holds received bytes.
inline QString marginBelowLatency(qint64 marginMs, int latencyMs)
{
    // Nothing is compared here: the caller must have found the margin to be below the latency.
    return QCoreApplication::translate("BusMessages",
                                       "note: --window %1 ms is shorter than the %2 ms that the "
                                       "port's FTDI adapter holds received bytes (its "
                                       "latency_timer): each station's first reply comes late, "
                                       "and the margin grows then")
        .arg(marginMs)
        .arg(latencyMs);
}

// A station answered after its wait; the scan goes back to it.
inline QString askedAgainLate(int station, int lastAsked, qint64 delayMs, qint64 marginMs)
{
    // With no address asked beyond this station, only it is repeated. Otherwise the range is
    // named: station 7 with lastAsked 9 gives "addresses 7–9".
    if (lastAsked <= station)
        return QCoreApplication::translate("BusMessages",
                                           "station %1 answered after its wait, %2 ms beyond the "
                                           "line time: the margin is now %3 ms, and it is asked "
                                           "again")
            .arg(station)
            .arg(delayMs)
            .arg(marginMs);
    // %1 stands twice in the text, and one arg call fills both places.
    return QCoreApplication::translate("BusMessages",
                                       "station %1 answered after its wait, %2 ms beyond the line "
                                       "time: the margin is now %3 ms, and addresses %1–%4 are "
                                       "asked again")
        .arg(station)
        .arg(delayMs)
        .arg(marginMs)
        .arg(lastAsked);
}

inline QString scanProgress(qint32 rate, int address, int from, int to, int found, qint64 leftMs)
{
    // The time left is an estimate, hence "about".
    return QCoreApplication::translate(
               "BusMessages", "scanning: %1 baud, address %2 (%3–%4), %5 found, about %6 s left")
        .arg(rate)
        .arg(address)
        .arg(from)
        .arg(to)
        .arg(found)
        .arg(seconds(leftMs));
}

inline QString scanStopped(qint32 rate, int address, int found)
{
    // "See above" relies on the stations found having been reported before this line.
    return QCoreApplication::translate(
               "BusMessages",
               "scan interrupted: stopped at %1 baud, address %2, with %3 found before (see above)")
        .arg(rate)
        .arg(address)
        .arg(found);
}

inline QString scanDone(int found, qint64 ms)
{
    // The count follows a colon so that the sentence reads right for 0, 1 or more stations.
    return QCoreApplication::translate("BusMessages", "scan done: stations answering: %1, in %2 s")
        .arg(found)
        .arg(seconds(ms));
}

inline QString noTemperatures(int address, const QByteArray &bytes)
{
    // Empty bytes mean that nothing came, and are told in words; whatever did come is shown as
    // hex.
    return QCoreApplication::translate(
               "BusMessages", "station %1 answered the probe but gave no temperatures (%2)")
        .arg(address)
        .arg(bytes.isEmpty() ? QCoreApplication::translate("BusMessages", "no reply")
                             : CliMessages::hexBytes(bytes));
}

inline QString periodTooShort(qint64 everyMs, int stations, qint32 rate, qint64 floorMs)
{
    // The period is not passed through seconds(), whose single decimal would misstate what the
    // user typed: 250 ms must read "0.25". %4 is both the minimum and the value to give, filled by
    // one arg call.
    return QCoreApplication::translate(
               "BusMessages",
               "--every %1 s is too short: %2 stations at %3 baud need at least %4 ms a round (one "
               "request and reply a station, plus the wait margin); give %4 ms or more")
        .arg(double(everyMs) / 1000.0)
        .arg(stations)
        .arg(rate)
        .arg(floorMs);
}

inline QString stationMissing(int address, qint64 retryMs)
{
    // Goes with stationBack, which tells of the end of the same silence.
    return QCoreApplication::translate(
               "BusMessages", "station %1 does not answer, logged as missing; trying again in %2 s")
        .arg(address)
        .arg(seconds(retryMs));
}

inline QString stationBack(int address)
{
    return QCoreApplication::translate("BusMessages", "station %1 answers again").arg(address);
}

inline QString logRefused(const QString &path, const QString &why)
{
    // Path and reason go in together: with chained calls, a path holding "%2" would have the
    // reason put into it. The text says that no request was sent, so it holds only before the
    // first one.
    return QCoreApplication::translate("BusMessages",
                                       "--csv %1: cannot be written (%2); no request was sent")
        .arg(quotedText(path), why);
}

inline QString portLostRetrying()
{
    // The retry interval is written into the text, not passed in, so it must be changed together
    // with the caller's timing.
    return QCoreApplication::translate(
        "BusMessages",
        "the port went away: a gap is recorded, and it is opened again every second");
}

} // namespace BusMessages
