/*
 * Builds the program's messages and chart labels as strings, looked up under one translation
 * context at each call, so a translator installed by then takes effect and the English text serves
 * otherwise. Most functions return bare text; line() adds the program's name and the line end, and
 * printError() sends the result out. Refusals of a file start from about(), to which logRefused()
 * and pictureRefused() add a hint for one kind of failure.
 */
#pragma once

#include "filefailure.h"
#include "quotedtext.h"

#include <QCoreApplication>
#include <QString>

// What the trend program says, in the locale's language; the words of the log (gap reasons,
// options) stay as they are written.
namespace TrendMessages {

inline QString program()
{
    // Not passed through translate(), so the name is the same in every language.
    return QStringLiteral("taven9-trend");
}

// One message on standard error: the program's name first, one line end behind.
inline QString line(const QString &text)
{
    return program() + QStringLiteral(": ") + text + QLatin1Char('\n');
}

// Says `text` on standard error as one message.
void printError(const QString &text);

// "PATH: why", the name escaped as every name from outside is.
inline QString about(const QString &path, const FileFailure &failure)
{
    // Both values go into one arg() call, so a "%2" within the file name stays plain text instead
    // of being replaced by the reason.
    return QCoreApplication::translate("TrendMessages", "%1: %2")
        .arg(quotedText(path), failure.reason);
}

inline QString logRefused(const QString &path, const FileFailure &failure)
{
    // Only this kind gets the added explanation; for others the failure's own reason stands alone.
    if (failure.kind == FileFailure::Kind::NotRegular)
        return QCoreApplication::translate("TrendMessages", "%1; a log is a regular file")
            .arg(about(path, failure));
    return about(path, failure);
}

inline QString pictureRefused(const QString &path, const FileFailure &failure)
{
    if (failure.kind == FileFailure::Kind::NotRegular)
        return QCoreApplication::translate("TrendMessages",
                                           "%1; a picture is written to a regular file")
            .arg(about(path, failure));
    return about(path, failure);
}

inline QString cannotRead(const QString &path, const QString &reason)
{
    // One arg() call for both values, for the same reason as in about().
    return QCoreApplication::translate("TrendMessages", "cannot read %1: %2")
        .arg(quotedText(path), reason);
}

inline QString notALog(const QString &path)
{
    return QCoreApplication::translate(
               "TrendMessages",
               "%1 is not a log written by taven9-cli watch --csv (its first line is not the "
               "log's header)")
        .arg(quotedText(path));
}

inline QString damagedRow(const QString &path, qint64 line)
{
    return QCoreApplication::translate("TrendMessages", "%1, line %2: damaged row skipped")
        .arg(path)
        .arg(line);
}

inline QString moreDamagedRows(const QString &path, qint64 more, qint64 all)
{
    return QCoreApplication::translate("TrendMessages",
                                       "%1: %2 more damaged rows skipped (%3 in all)")
        .arg(path)
        .arg(more)
        .arg(all);
}

inline QString gone(const QString &path)
{
    return QCoreApplication::translate("TrendMessages", "%1 is gone; waiting for it to come back")
        .arg(path);
}

// The words of a gap's reason, as the chart and the list show them.
inline QString gapReason(const QString &word)
{
    // Each known word has its own literal, since Qt's translation tools collect texts from
    // literals in the source and not from variables.
    if (word == QLatin1String("timeout"))
        return QCoreApplication::translate("TrendMessages", "timeout");
    if (word == QLatin1String("missing"))
        return QCoreApplication::translate("TrendMessages", "missing");
    if (word == QLatin1String("bad-crc"))
        return QCoreApplication::translate("TrendMessages", "bad CRC");
    if (word == QLatin1String("port-lost"))
        return QCoreApplication::translate("TrendMessages", "port lost");
    // Any other word is shown as it came, so a new verdict in a log still appears on the chart.
    return word;
}

inline QString stationName(quint8 station)
{
    // The address is formatted as a number, not a character: 17 gives "station 17".
    return QCoreApplication::translate("TrendMessages", "station %1").arg(station);
}

inline QString stationOnPort(const QString &port, quint8 station)
{
    return QCoreApplication::translate("TrendMessages", "%1 station %2").arg(port).arg(station);
}

inline QString channelName(int channel)
{
    // Channels count from 0 in the code and from 1 on screen, so index 0 reads "channel 1".
    return QCoreApplication::translate("TrendMessages", "channel %1").arg(channel + 1);
}

inline QString gapLegend()
{
    return QCoreApplication::translate("TrendMessages", "gap");
}

inline QString errorValue()
{
    return QCoreApplication::translate("TrendMessages", "error");
}

inline QString degrees(const QString &number)
{
    // Takes text already formatted, which leaves the number of decimals to the caller: "21.5"
    // becomes "21.5 °C".
    return QCoreApplication::translate("TrendMessages", "%1 °C").arg(number);
}

} // namespace TrendMessages
