#pragma once

#include "clioptions.h"

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

class TrendData;

// A time given to --from or --to: a moment, or a time of day on the day of the first reading.
struct TimeArgument
{
    std::optional<qint64> ms; // a date and a time: milliseconds since the epoch
    QTime timeOfDay;          // a time alone

    // The moment it names, a time of day taken on the local day of `referenceMs`.
    qint64 resolve(qint64 referenceMs) const;
};

struct TrendOptions
{
    QStringList logs;
    QString output;         // a picture to draw, without a window
    QList<quint8> stations; // only these; all when empty
    std::optional<TimeArgument> from;
    std::optional<TimeArgument> to;
    QSize size{1200, 600};
    // --port: the window reads the stations itself, as taven9-cli watch does with these options
    // (the port, the stations, the rate, the period and the log).
    std::optional<CliOptions> live;
};

// Reads the command line into `options`. Returns the exit status when the program ends here
// (--help, --version, a mistake: status 2 with the reason on standard error), nothing when it
// goes on. Qt's own options (-platform NAME, ...) pass to the application.
std::optional<int> parseTrendOptions(int argc, char *argv[], TrendOptions &options);

// The range that --from and --to give over the rows of `data` (none: the present moment): the
// whole where neither is given; a time of day on the first reading's day, and --to on the next
// day when it would come before --from (22:00 to 02:00). May be empty (to <= from).
void timeRange(const TrendOptions &options, const TrendData &data, qint64 &from, qint64 &to);

// A time as --from and --to take it; nothing when it is none.
std::optional<TimeArgument> parseTimeArgument(const QString &text);
