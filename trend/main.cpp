#include "chartview.h"
#include "language.h"
#include "logpicture.h"
#include "terminationsignals.h"
#include "trendmessages.h"
#include "trendoptions.h"
#include "trendwindow.h"
#include "windowprogram.h"

#include <QApplication>
#include <QDateTime>

int main(int argc, char *argv[])
{
    useStartingConsole(argc);
    TrendOptions options;
    if (const std::optional<int> status = parseTrendOptions(argc, argv, options))
        return *status;

    if (!options.output.isEmpty()) {
#ifndef Q_OS_WIN
        // A picture needs no display: a script or a service draws it on a machine without one.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
        QGuiApplication application(argc, argv);
        Language::useLocale();
        return drawLogsToPicture(options);
    }

    QApplication application(argc, argv);
    Language::useLocale();
    QGuiApplication::setDesktopFileName(QStringLiteral(TAVEN9_TREND_APP_ID));
    // SIGINT, SIGTERM and SIGHUP end the event loop, and the window closes its logs.
    const TerminationSignals termination;
    TrendWindow window;
    for (const QString &log : options.logs) {
        QString error;
        if (!window.openLog(log, error)) {
            TrendMessages::printError(error);
            return 2;
        }
    }
    if (!options.stations.isEmpty())
        window.showOnlyStations(options.stations);
    if (options.from || options.to) {
        const TrendData &data = window.data();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        qint64 from = 0;
        qint64 to = 0;
        timeRange(options, data.empty() ? now : data.firstMs(), data.empty() ? now : data.lastMs(),
                  from, to);
        if (to <= from) {
            TrendMessages::printError(QCoreApplication::translate(
                "TrendMessages", "the range is empty: --to must come after "
                                 "--from"));
            return 2;
        }
        window.chartView()->setRange(from, to);
    }
    window.show();
    return application.exec();
}
