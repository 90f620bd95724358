#include "chartview.h"
#include "language.h"
#include "simprocess.h"
#include "svgrender.h"
#include "trendwindow.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

namespace {

// A real watch of a bus of three against the virtual transmitter, writing its log: station 2
// stops answering for a while (a gap), station 3 reports the error value on its second channel.
class BusLog
{
public:
    ~BusLog()
    {
        m_watch.terminate();
        m_watch.waitForFinished(10000);
    }

    bool start()
    {
        if (!m_sim.start({QStringLiteral("--stations"), QStringLiteral("1,2,3"),
                          QStringLiteral("--temps"), QStringLiteral("1:21.0,21.5,22.0,22.5"),
                          QStringLiteral("--temps"), QStringLiteral("2:24.0,24.5,25.0,25.5"),
                          QStringLiteral("--temps"), QStringLiteral("3:27.0,27.5,28.0,28.5"),
                          QStringLiteral("--error-channel"), QStringLiteral("3:2"),
                          QStringLiteral("--outage"), QStringLiteral("2:1.5-3")}))
            return false;
        m_watch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_watch.setStandardOutputFile(QProcess::nullDevice());
        m_watch.start(qEnvironmentVariable("TAVEN9_CLI"),
                      {QStringLiteral("--port"), m_sim.slavePath(), QStringLiteral("--address"),
                       QStringLiteral("1,2,3"), QStringLiteral("--every"), QStringLiteral("0.25"),
                       QStringLiteral("watch"), QStringLiteral("--csv"), path()});
        return m_watch.waitForStarted(10000);
    }

    QString path() const { return m_sim.dirPath() + QStringLiteral("/watch.csv"); }

private:
    SimProcess m_sim;
    QProcess m_watch;
};

QAccessibleInterface *listCell(QTreeWidget *list, int row, int column)
{
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(list);
    if (!tree || !tree->tableInterface())
        return nullptr;
    return tree->tableInterface()->cellAt(row, column);
}

// Ten minutes of a station, a reading a second, as a log in `dir`.
QString tenMinutes(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    QFile log(path);
    if (!log.open(QIODevice::WriteOnly))
        return QString();
    log.write("utc,monotonic_s,station,port,port_id,baud,temp1_°C,temp2_°C,temp3_°C,status\n");
    for (int i = 0; i < 600; ++i)
        log.write(QStringLiteral("2027-01-02T10:%1:%2.000Z,1.000,1,COM3,,9600,21.%3,22,23,ok\n")
                      .arg(i / 60, 2, 10, QLatin1Char('0'))
                      .arg(i % 60, 2, 10, QLatin1Char('0'))
                      .arg(i % 10)
                      .toUtf8());
    return path;
}

// The window on ten minutes of a station, shown.
bool showTenMinutes(TrendWindow &window, const QTemporaryDir &dir)
{
    QString error;
    if (!window.openLog(tenMinutes(dir), error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

} // namespace

class TestTrendWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Language::useLocale(); }

    // The window follows the log that a real watch writes: a line per station and channel, the
    // gap of station 2 with its reason, the latest readings and what is in view in the list, each
    // entry a text that a screen reader reads; the title names the log.
    void followsARealWatchOfABus()
    {
        BusLog bus;
        QVERIFY(bus.start());
        QTRY_VERIFY_WITH_TIMEOUT(QFile(bus.path()).size() > 0, 20000);
        TrendWindow window;
        QString error;
        QVERIFY2(window.openLog(bus.path(), error), qPrintable(error));
        window.show();
        QVERIFY(window.windowTitle().startsWith(QStringLiteral("TAVEN9 温度曲线")));
        QVERIFY(window.windowTitle().contains(QStringLiteral("watch.csv")));

        QTreeWidget *list = window.seriesList();
        QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 9, 20000);
        // Station 2's gap, and readings after it.
        const auto stationTwo = [&]() -> const StationSeries * {
            for (const auto &station : window.data().stations()) {
                if (station->station() == 2)
                    return station.get();
            }
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(stationTwo() && !stationTwo()->gaps().empty() &&
                                     stationTwo()->lastReading() > stationTwo()->gaps().front().end,
                                 30000);
        QCOMPARE(stationTwo()->gaps().front().reasons.first(), QStringLiteral("timeout"));
        window.refreshNow();

        // Station 2, channel 1: "站 2，通道 1，24.5 °C，10:42:07".
        const QRegularExpression entry(
            QStringLiteral("^站 2，通道 1，24\\.5 °C，[0-9]{2}:[0-9]{2}:[0-9]{2}$"));
        QVERIFY2(entry.match(window.entryText(3)).hasMatch(), qPrintable(window.entryText(3)));
        QAccessibleInterface *cell = listCell(list, 3, 0);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), window.entryText(3));
        QVERIFY2(cell->text(QAccessible::Description)
                     .startsWith(QStringLiteral(
                         "视图内：最低 24.5 °C，最高 24.5 °C，平均 24.50 °C，标准差 0.00 °C")),
                 qPrintable(cell->text(QAccessible::Description)));
        // The error value is the word, never -204.8.
        QVERIFY2(window.entryText(7).startsWith(QStringLiteral("站 3，通道 2，错误，")),
                 qPrintable(window.entryText(7)));
        QCOMPARE(list->topLevelItem(7)->text(1), QStringLiteral("错误"));
        QCOMPARE(list->topLevelItem(6)->text(1), QStringLiteral("27.5 °C"));

        // It follows: the latest reading stays in view as rows come.
        QVERIFY(window.chartView()->following());
        const qint64 last = window.data().lastMs();
        QTRY_VERIFY_WITH_TIMEOUT(window.data().lastMs() > last + 500, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(window.chartView()->chart().viewTo() > window.data().lastMs(),
                                 10000);
        QVERIFY(window.statusLabel()->text().contains(QStringLiteral("正在跟踪")));

        // A damaged row that another program appends is skipped and counted.
        {
            QFile log(bus.path());
            QVERIFY(log.open(QIODevice::Append));
            log.write("2027-01-02T10:00:00.000Z,1.000,1,COM3\n");
        }
        QTRY_VERIFY_WITH_TIMEOUT(
            window.statusLabel()->text().contains(QStringLiteral("跳过 1 个损坏的行")), 20000);

        // What is in view, as a picture from the window.
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("view.png"));
        const QString svg = dir.filePath(QStringLiteral("view.svg"));
        QVERIFY2(window.exportView(png, error), qPrintable(error));
        QVERIFY2(window.exportView(svg, error), qPrintable(error));
        QCOMPARE(QImage(png).size(), window.chartView()->size());
        QFile svgFile(svg);
        QVERIFY(svgFile.open(QIODevice::ReadOnly));
        const QImage rendered = renderSvg(svgFile.readAll(), error);
        QVERIFY2(!rendered.isNull(), qPrintable(error));
        QCOMPARE(rendered.size(), window.chartView()->size());
        QVERIFY(!window.exportView(dir.filePath(QStringLiteral("view.pdf")), error));
    }

    // From the keyboard alone: + and - zoom, Left and Right pan (and the chart stops following),
    // End follows the latest again, Home shows all; Tab goes on to the list, where Space hides
    // and shows a series.
    void usableFromTheKeyboard()
    {
        QTemporaryDir dir;
        TrendWindow window;
        QVERIFY(showTenMinutes(window, dir));
        ChartView *chart = window.chartView();
        QTRY_COMPARE_WITH_TIMEOUT(window.seriesList()->topLevelItemCount(), 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(window.data().rowCount() == 600, 10000);
        window.refreshNow();
        chart->setFocus();
        QVERIFY(chart->showsAll());
        const auto span = [&] { return chart->chart().viewTo() - chart->chart().viewFrom(); };
        const qint64 all = span();

        QTest::keyClick(chart, Qt::Key_Plus);
        QVERIFY(qAbs(span() - all / 2) <= 1);
        QVERIFY(!chart->showsAll());
        const qint64 from = chart->chart().viewFrom();
        QTest::keyClick(chart, Qt::Key_Left);
        QVERIFY(chart->chart().viewFrom() < from);
        QTest::keyClick(chart, Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(chart, Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(!chart->following());
        QTest::keyClick(chart, Qt::Key_Minus);
        QVERIFY(qAbs(span() - all) <= 2);
        QTest::keyClick(chart, Qt::Key_End);
        QVERIFY(chart->following());
        QVERIFY(chart->chart().viewTo() > window.data().lastMs());
        QTest::keyClick(chart, Qt::Key_Plus);
        QTest::keyClick(chart, Qt::Key_Home);
        QVERIFY(chart->showsAll());
        QCOMPARE(span(), all);
        // The whole window's shortcuts, wherever the focus is.
        QTest::keyClick(&window, Qt::Key_Plus, Qt::ControlModifier);
        QVERIFY(span() < all);
        QTest::keyClick(&window, Qt::Key_0, Qt::ControlModifier);
        QVERIFY(chart->showsAll());

        QTest::keyClick(chart, Qt::Key_Tab);
        QTreeWidget *list = window.seriesList();
        QTRY_VERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Down);
        list->setCurrentItem(list->topLevelItem(1));
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(list->topLevelItem(1)->checkState(0), Qt::Unchecked);
        QVERIFY(window.entryText(1).endsWith(QStringLiteral("已隐藏")));
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(list->topLevelItem(1)->checkState(0), Qt::Checked);
        QTest::keyClick(&window, Qt::Key_F6);
        QVERIFY(chart->hasFocus());
    }

    // The wheel zooms around the pointer, dragging pans, a double-click shows all.
    void usableWithTheMouse()
    {
        QTemporaryDir dir;
        TrendWindow window;
        QVERIFY(showTenMinutes(window, dir));
        QTRY_VERIFY_WITH_TIMEOUT(window.data().rowCount() == 600, 10000);
        ChartView *chart = window.chartView();
        chart->showAll();
        const QRect plot = chart->plotRect();
        const auto timeAt = [&](int x) {
            return chart->chart().viewFrom() +
                   (chart->chart().viewTo() - chart->chart().viewFrom()) * (x - plot.left()) /
                       plot.width();
        };
        const QPoint at(plot.left() + plot.width() / 4, plot.center().y());
        const qint64 under = timeAt(at.x());
        const qint64 all = chart->chart().viewTo() - chart->chart().viewFrom();
        QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
        const qint64 zoomed = chart->chart().viewTo() - chart->chart().viewFrom();
        QVERIFY(zoomed < all * 2 / 3);
        // The time under the pointer stays where it was.
        QVERIFY(qAbs(timeAt(at.x()) - under) <= zoomed / plot.width() + 1);

        const qint64 from = chart->chart().viewFrom();
        QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, plot.center());
        QTest::mouseMove(chart, plot.center() + QPoint(100, 0));
        QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, plot.center() + QPoint(100, 0));
        // Dragged to the right: earlier times come into view, by the pixels moved.
        QVERIFY(qAbs((from - chart->chart().viewFrom()) - zoomed * 100 / plot.width()) <=
                zoomed / plot.width() + 1);

        QTest::mouseDClick(chart, Qt::LeftButton, Qt::NoModifier, plot.center());
        QVERIFY(chart->showsAll());
        QCOMPARE(chart->chart().viewTo() - chart->chart().viewFrom(), all);
    }

    // A file that is no log is refused with the reason, and nothing is shown.
    void refusesWhatIsNotALog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("name,value\nx,1\n");
        file.close();
        TrendWindow window;
        QString error;
        QVERIFY(!window.openLog(path, error));
        QVERIFY2(error.contains(QStringLiteral("不是 taven9-cli watch --csv 写的日志")),
                 qPrintable(error));
        QVERIFY(window.data().empty());
        QCOMPARE(window.windowTitle(), QStringLiteral("TAVEN9 温度曲线"));
    }
};

QTEST_MAIN(TestTrendWindow)
#include "tst_trend_window.moc"
