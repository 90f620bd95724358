// The trend window on a big log: how long it takes to open and show it, the time per repaint
// while the view pans and zooms (per pixel column, next to drawing every point), and the memory
// it holds.
//   bench_trend LOG.csv

#include "benchsupport.h"
#include "chartview.h"
#include "logfollower.h"
#include "trendsource.h"
#include "trendwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTreeWidget>

namespace {

// Counts the chart's paints.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(object, event);
    }
    int paints = 0;
};

// The time of one frame: the view moved, the chart drawn again and the list brought up to date.
double frameMs(TrendWindow &window, const std::function<void()> &move)
{
    const double start = wallMs();
    move();
    window.chartView()->repaint();
    window.refreshNow();
    return wallMs() - start;
}

struct FrameFigures
{
    double median = 0;
    double p95 = 0;
};

FrameFigures frames(TrendWindow &window, int count, const std::function<void(int)> &move)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(frameMs(window, [&] { move(i); }));
    return {median(times), percentile(times, 95)};
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        fail(QStringLiteral("usage: bench_trend LOG.csv"));
    const QString path = QString::fromLocal8Bit(argv[1]);

    const qint64 rssBefore = currentRssKiB();
    resetPeakRss();
    const double start = wallMs();
    TrendWindow window;
    PaintCounter counter;
    window.chartView()->installEventFilter(&counter);
    QString error;
    auto log = std::make_unique<LogFollower>(path, window.data());
    log->setReportDamaged(false);
    const LogFollower *follower = log.get();
    if (!window.addSource(std::move(log), error))
        fail(error);
    window.show();
    // Shown: every row read, and the chart drawn with them.
    int paintsWhenRead = -1;
    while (true) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (paintsWhenRead < 0 && follower->caughtUp()) {
            paintsWhenRead = counter.paints;
            window.refreshNow();
            // A paint is asked for even where the window's own refresh drew the last rows
            // already and this one finds nothing new: the wait below would never end.
            window.chartView()->update();
        }
        if (paintsWhenRead >= 0 && counter.paints > paintsWhenRead)
            break;
    }
    const double openMs = wallMs() - start;
    const qint64 rows = follower->parser().rows();

    ChartView *view = window.chartView();
    view->showAll();
    const FrameFigures all = frames(window, 60, [&](int i) { view->pan(i % 2 ? 0.01 : -0.01); });
    const FrameFigures zoomAll =
        frames(window, 60, [&](int i) { view->zoomAroundCentre(i % 2 ? 1 / 0.95 : 0.95); });
    view->showAll();
    view->zoomAroundCentre(1.0 / 24);
    const FrameFigures hour = frames(window, 60, [&](int i) { view->pan(i % 2 ? 0.02 : -0.02); });
    view->showAll();
    view->zoomAroundCentre(1.0 / (24 * 60));
    const FrameFigures minute = frames(window, 60, [&](int i) { view->pan(i % 2 ? 0.05 : -0.05); });
    // The reference: every point drawn.
    view->showAll();
    view->chart().setDrawing(Drawing::EveryPoint);
    const FrameFigures everyPoint =
        frames(window, 10, [&](int i) { view->pan(i % 2 ? 0.01 : -0.01); });
    view->chart().setDrawing(Drawing::PerColumn);
    const qint64 peak = peakRssKiB();

    report(QStringLiteral("### The window"));
    report();
    report(
        QStringLiteral("`bench_trend` on a log of %1 rows (8 stations, a reading a second for 24 "
                       "hours, made by `bench/trendlog.py`), the window %2×%3 on Qt's offscreen "
                       "screen. A frame: the view moved, the chart drawn again, the list beside "
                       "it brought up to date.")
            .arg(rows)
            .arg(window.width())
            .arg(window.height()));
    report();
    MarkdownTable table({QStringLiteral("what"), QStringLiteral("median (ms)"),
                         QStringLiteral("95th percentile (ms)"),
                         QStringLiteral("frames a second")});
    const auto row = [&](const QString &what, const FrameFigures &f) {
        table.addRow({what, number(f.median, 1), number(f.p95, 1), number(1000 / f.median, 0)});
    };
    row(QStringLiteral("pan, whole day in view"), all);
    row(QStringLiteral("zoom, whole day in view"), zoomAll);
    row(QStringLiteral("pan, an hour in view"), hour);
    row(QStringLiteral("pan, a minute in view"), minute);
    row(QStringLiteral("reference: pan, whole day, every point drawn"), everyPoint);
    table.print();
    report();
    report(QStringLiteral("Opened and shown in %1 ms; peak memory %2 MB (%3 MB before the window).")
               .arg(number(openMs, 0), number(peak / 1024.0, 1), number(rssBefore / 1024.0, 1)));
    summarize(QStringLiteral("trend: the 24-hour log opened and shown"), QStringLiteral("≤ 2 s"),
              number(openMs / 1000, 2) + QStringLiteral(" s"), openMs <= 2000);
    const double worst = std::max({all.median, zoomAll.median, hour.median, minute.median});
    summarize(QStringLiteral("trend: frames a second while panning and zooming (slowest case)"),
              QStringLiteral("≥ 30"), number(1000 / worst, 0), 1000 / worst >= 30);
    summarize(QStringLiteral("trend: peak memory with the 24-hour log"), QStringLiteral("≤ 200 MB"),
              number(peak / 1024.0, 1) + QStringLiteral(" MB"), peak / 1024.0 <= 200);
    return 0;
}
