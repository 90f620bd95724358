/*
 * Draws one picture from one or more logs. Every log is read into the same TrendData, which is
 * settled before the chart, the station check and the time range look at it. The stations asked
 * for and the range then set what the chart shows, and the drawn bytes go last to the saver that
 * was prepared first. Each failed step prints its message and returns at once.
 */
#include "logpicture.h"

#include "chart.h"
#include "filesaver.h"
#include "logfollower.h"
#include "picture.h"
#include "trenddata.h"
#include "trendmessages.h"
#include "trendoptions.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// Local time in whole seconds: the milliseconds are dropped, so two times less than a second apart
// can read the same.
QString localTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

int drawLogsToPicture(const TrendOptions &o)
{
    // A name that cannot take the picture is refused before anything is read.
    FileSaver picture;
    FileFailure failure;
    if (!picture.prepare(o.output, failure)) {
        TrendMessages::printError(TrendMessages::pictureRefused(o.output, failure));
        return 2;
    }
    TrendData data;
    QStringList names;
    for (const QString &path : o.logs) {
        LogFollower log(path, data);
        QString error;
        if (!log.readAll(error)) {
            TrendMessages::printError(error);
            return 2;
        }
        names << QFileInfo(path).fileName();
    }
    data.settle();

    Chart chart(data);
    // Each station asked for must be in at least one of the logs; a single missing one refuses the
    // whole picture.
    for (const quint8 station : o.stations) {
        bool found = false;
        for (const std::unique_ptr<StationSeries> &series : data.stations())
            found = found || series->station() == station;
        if (!found) {
            TrendMessages::printError(
                QCoreApplication::translate("TrendMessages",
                                            "--station %1: no such station in the logs")
                    .arg(station));
            return 2;
        }
    }
    if (!o.stations.isEmpty()) {
        for (const std::unique_ptr<StationSeries> &series : data.stations()) {
            // Hiding works on one channel of a station at a time, so a station disappears only
            // when all its channels are hidden.
            for (int c = 0; c < ChannelCount; ++c)
                chart.setHidden(SeriesKey{series.get(), c},
                                !o.stations.contains(series->station()));
        }
    }

    // The whole of the logs unless a range is given.
    qint64 from = 0;
    qint64 to = 0;
    timeRange(o, data, from, to);
    if (to <= from) {
        TrendMessages::printError(
            QCoreApplication::translate("TrendMessages",
                                        "the range from %1 to %2 is empty: --to must come "
                                        "after --from")
                .arg(localTime(from), localTime(to)));
        return 2;
    }
    // A span of 400 ms, for example, becomes a view of 60400 ms.
    if (to - from < 1000) {
        // A single reading: a minute around it.
        chart.setView(from - 30000, to + 30000);
    } else {
        chart.setView(from, to);
    }
    // Not a failure: the message is printed, and the picture is still drawn and saved.
    if (data.empty())
        TrendMessages::printError(
            QCoreApplication::translate("TrendMessages", "the logs hold no readings"));

    const std::optional<PictureFormat> format = pictureFormatFor(o.output);
    // The times come from the chart's view, so a title over a widened range names the widened one.
    const QString title = QCoreApplication::translate("TrendMessages", "%1: %2 to %3")
                              .arg(names.join(QStringLiteral(", ")), localTime(chart.viewFrom()),
                                   localTime(chart.viewTo()));
    if (!picture.save(
            drawPicture(chart, o.size, format.value_or(PictureFormat::Png), pictureFont(), title),
            failure)) {
        TrendMessages::printError(TrendMessages::pictureRefused(o.output, failure));
        return 6;
    }
    return 0;
}
