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
    return QString::number(double(ms) / 1000.0, 'f', 1);
}

inline QString rateList(const QList<qint32> &rates)
{
    QStringList words;
    for (qint32 rate : rates)
        words << QString::number(rate);
    return words.join(QLatin1Char(' '));
}

inline QString scanPlan(int from, int to, const QList<qint32> &rates, qint64 estimateMs,
                        qint64 floorMs, bool windowGiven, bool gateway)
{
    if (gateway && !windowGiven)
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
            .arg(seconds(BusTiming::GatewayWindowMs), seconds(estimateMs));
    return QCoreApplication::translate(
               "BusMessages",
               "scanning station addresses %1–%2 at %3 baud: about %4 s expected (%5), %6 s at "
               "least "
               "on the line (10 bits a byte for requests and replies, one after the other)")
        .arg(from)
        .arg(to)
        .arg(rateList(rates), seconds(estimateMs),
             windowGiven ? QCoreApplication::translate("BusMessages",
                                                       "each address waits the time --window gives")
                         : QCoreApplication::translate(
                               "BusMessages",
                               "until the first reply, each address waits the line time plus %1 ms")
                               .arg(BusTiming::DefaultMarginMs),
             seconds(floorMs));
}

inline QString windowBelowWire(qint64 windowMs, qint32 rate, qint64 wireMs)
{
    return QCoreApplication::translate("BusMessages",
                                       "note: --window %1 ms is shorter than the %3 ms that a "
                                       "request and its reply take on the "
                                       "line at %2 baud: no reply can arrive in time")
        .arg(windowMs)
        .arg(rate)
        .arg(wireMs);
}

inline QString scanProgress(qint32 rate, int address, int from, int to, int found, qint64 leftMs)
{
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
    return QCoreApplication::translate(
               "BusMessages",
               "scan interrupted: stopped at %1 baud, address %2, with %3 found before (see above)")
        .arg(rate)
        .arg(address)
        .arg(found);
}

inline QString scanDone(int found, qint64 ms)
{
    return QCoreApplication::translate("BusMessages", "scan done: stations answering: %1, in %2 s")
        .arg(found)
        .arg(seconds(ms));
}

inline QString noTemperatures(int address, const QByteArray &bytes)
{
    return QCoreApplication::translate(
               "BusMessages", "station %1 answered the probe but gave no temperatures (%2)")
        .arg(address)
        .arg(bytes.isEmpty() ? QCoreApplication::translate("BusMessages", "no reply")
                             : CliMessages::hexBytes(bytes));
}

inline QString periodTooShort(qint64 everyMs, int stations, qint32 rate, qint64 floorMs)
{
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
    return QCoreApplication::translate("BusMessages",
                                       "--csv %1: cannot be written (%2); no request was sent")
        .arg(quotedText(path), why);
}

inline QString portLostRetrying()
{
    return QCoreApplication::translate(
        "BusMessages",
        "the port went away: a gap is recorded, and it is opened again every second");
}

} // namespace BusMessages
