#include "chartview.h"
#include "climessages.h"
#include "language.h"
#include "livesource.h"
#include "logpicture.h"
#include "output.h"
#include "terminationsignals.h"
#include "trendmessages.h"
#include "trendoptions.h"
#include "trendwindow.h"
#include "windowprogram.h"

#include <QApplication>
#include <QMessageBox>
#include <optional>

int main(int argc, char *argv[])
{
    useStartingConsole(argc);
    // A standard stream that came closed is held, so that no port or log takes its number.
    holdStandardStreams();
    // The watch of a live window speaks as this program.
    CliMessages::programName() = TrendMessages::program();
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
    // SIGINT, SIGTERM and SIGHUP end the event loop, and the window closes its logs. A live
    // window's watch takes them itself, as taven9-cli's does, and the window ends with it.
    std::optional<TerminationSignals> termination;
    if (!options.live)
        termination.emplace();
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
        qint64 from = 0;
        qint64 to = 0;
        timeRange(options, window.data(), from, to);
        if (to <= from) {
            TrendMessages::printError(QCoreApplication::translate(
                "TrendMessages", "the range is empty: --to must come after "
                                 "--from"));
            return 2;
        }
        window.chartView()->setRange(from, to);
    }
    // Nothing is sent before the command line has been read whole.
    LiveSource *live = nullptr;
    if (options.live) {
        auto source = std::make_unique<LiveSource>(*options.live, window.data());
        live = source.get();
        QString error;
        if (!window.addSource(std::move(source), error)) {
            TrendMessages::printError(error);
            return 2;
        }
        QObject::connect(
            live, &LiveSource::watchEnded, &window, [&window](int status, const QString &why) {
                // A signal ends the window with the watch.
                if (status > 128) {
                    QCoreApplication::exit(status);
                    return;
                }
                // The port could not be opened: said where the user looks.
                if (!why.isEmpty()) {
                    auto *box = new QMessageBox(QMessageBox::Warning, window.windowTitle(), why,
                                                QMessageBox::Ok, &window);
                    box->setAttribute(Qt::WA_DeleteOnClose);
                    box->open();
                }
            });
    }
    window.show();
    const int exited = application.exec();
    // The watch ends with the window: its status is the program's (the port that could not be
    // opened, rows the log did not take).
    const int watched = live ? live->stop() : 0;
    return exited != 0 ? exited : watched;
}
