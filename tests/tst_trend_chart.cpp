#include "chart.h"
#include "language.h"
#include "logfollower.h"
#include "picture.h"
#include "programrun.h"
#include "svgrender.h"
#include "trenddata.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <cmath>
#include <functional>

namespace {

const QByteArray Header =
    "utc,monotonic_s,station,port,port_id,baud,temp1_°C,temp2_°C,temp3_°C,status\n";
// 2027-01-02 10:00:00 UTC
constexpr qint64 Start = 1798884000000;

QString trendPath()
{
    return qEnvironmentVariable("TAVEN9_TREND");
}

QByteArray utcText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs).toLatin1();
}

// A log of `stations` stations, a reading every `everyMs`; `row` gives each station's row's
// fields after the port (temperatures and status), or nothing for no row.
QByteArray makeLog(int rows, int stations, qint64 everyMs,
                   const std::function<QByteArray(int, int)> &temps)
{
    QByteArray log = Header;
    for (int i = 0; i < rows; ++i) {
        for (int s = 1; s <= stations; ++s)
            log += utcText(Start + i * everyMs + s) + ",1.000," + QByteArray::number(s) +
                   ",COM3,,9600," + temps(i, s) + "\n";
    }
    return log;
}

QByteArray tenths(double value)
{
    return QByteArray::number(std::round(value * 10) / 10, 'f', 1);
}

void read(const QByteArray &log, TrendData &data)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("log.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(log);
    file.close();
    LogFollower follower(file.fileName(), data);
    QString error;
    QVERIFY2(follower.readAll(error), qPrintable(error));
}

QImage draw(const Chart &chart, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QFont font = pictureFont();
    painter.setFont(font);
    chart.paint(painter, QRect(QPoint(), size));
    return image;
}

int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    }
    return count;
}

} // namespace

class TestTrendChart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Language::useLocale(); }

    // Drawn per pixel column, the chart is the picture that drawing every point makes: the same
    // pixels, gaps and error values included, whether a column holds one reading or hundreds.
    void perColumnDrawsWhatEveryPointDraws_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<bool>("dashes"); // and antialiased

        // A minute a reading a second, three stations: at most a reading a column, dashes and
        // all.
        QTest::newRow("a small log") << makeLog(60, 3, 1000, [](int i, int s) -> QByteArray {
            if (s == 2 && i >= 20 && i < 26)
                return i == 20 ? ",,,timeout" : ",,,missing";
            const QByteArray second =
                s == 3 && i % 10 == 4 ? "error" : tenths(25 + std::sin(i / 5.0));
            return tenths(20 + s + i * 0.05) + "," + second + "," + tenths(30 - s - (i % 7) * 0.3) +
                   ",ok";
        }) << true;
        // A day at a reading every ten seconds: many readings a column, noise and spikes, a
        // gap of one row inside a column, a station silent for an hour, error values.
        QRandomGenerator random(3);
        QTest::newRow("a dense log")
            << makeLog(8640, 2, 10000,
                       [&random](int i, int s) -> QByteArray {
                           if (s == 1 && (i == 3001 || (i >= 5000 && i < 5360)))
                               return ",,,timeout";
                           const double noise = random.bounded(20) / 10.0 - 1;
                           const double spike = i % 997 == 0 ? 8 : 0;
                           const QByteArray error =
                               s == 2 && i >= 7000 && i < 7100 ? "error" : tenths(22 + noise);
                           return tenths(20 + s + 3 * std::sin(i / 800.0) + noise + spike) + "," +
                                  error + "," + tenths(24 - noise / 2) + ",ok";
                       })
            << false;
    }

    void perColumnDrawsWhatEveryPointDraws()
    {
        QFETCH(QByteArray, log);
        QFETCH(bool, dashes);
        TrendData data;
        read(log, data);
        Chart chart(data);
        // Dashes follow the length of the path, which the two drawings walk differently once a
        // column holds several readings, and antialiased lines that lie on each other add up.
        chart.setSolidLines(!dashes);
        chart.setAntialiased(dashes);
        const QSize size(900, 500);
        for (const auto &[from, to] :
             {std::pair{data.firstMs(), data.lastMs() + 1},
              std::pair{data.firstMs() + (data.lastMs() - data.firstMs()) / 3,
                        data.firstMs() + (data.lastMs() - data.firstMs()) / 2}}) {
            chart.setView(from, to);
            chart.setDrawing(Drawing::PerColumn);
            const QImage perColumn = draw(chart, size);
            chart.setDrawing(Drawing::EveryPoint);
            const QImage everyPoint = draw(chart, size);
            const int differing = differingPixels(perColumn, everyPoint);
            if (differing != 0) {
                perColumn.save(QDir::temp().filePath(QStringLiteral("trend-per-column.png")));
                everyPoint.save(QDir::temp().filePath(QStringLiteral("trend-every-point.png")));
            }
            QCOMPARE(differing, 0);
        }
    }

    // The error value is a mark on the time axis, not a reading of -204.8; a gap breaks the line
    // and says why where it is; the SVG and the PNG are the one drawing.
    void picturesShowGapsAndErrorValues()
    {
        TrendData data;
        read(makeLog(30, 2, 1000,
                     [](int i, int s) -> QByteArray {
                         if (s == 2 && i >= 10 && i < 15)
                             return i == 10 ? ",,,timeout" : ",,,missing";
                         return s == 1 && i == 20 ? "error,25.0,-204.8,ok" : "25.0,25.5,26.0,ok";
                     }),
             data);
        Chart chart(data);
        chart.setView(data.firstMs(), data.lastMs() + 1);
        const QByteArray svg =
            drawPicture(chart, QSize(800, 400), PictureFormat::Svg, pictureFont(), "log.csv");
        QString error;
        const QImage rendered = renderSvg(svg, error);
        QVERIFY2(!rendered.isNull(), qPrintable(error));
        QCOMPARE(rendered.size(), QSize(800, 400));
        const QString text = QString::fromUtf8(svg);
        // (Text comes in runs of one script each.)
        QVERIFY2(text.contains(QStringLiteral(">超时<")) && text.contains(QStringLiteral(">缺失<")),
                 "the gap's reason");
        QVERIFY(text.contains(QStringLiteral("错误")));
        // The axis spans the readings, nowhere near -204.8.
        QVERIFY(text.contains(QStringLiteral(">25.0<")) || text.contains(QStringLiteral(">25<")));
        QVERIFY(!text.contains(QStringLiteral(">-200")));
        QVERIFY(!text.contains(QStringLiteral("-204.8")));
        // Each run of readings is a line of its own (a path of steps): station 2 breaks at its
        // gap, station 1 at its error values.
        static const QRegularExpression run(QStringLiteral("<path d=\"M[^\"]*[lhv]"));
        QVERIFY(text.count(run) >= 2 * 3 + 3);

        const QByteArray png =
            drawPicture(chart, QSize(800, 400), PictureFormat::Png, pictureFont(), "log.csv");
        QImage image;
        QVERIFY(image.loadFromData(png, "PNG"));
        QCOMPARE(image.size(), QSize(800, 400));
        // Drawn by another renderer, the SVG is the PNG but for the smoothing of edges and text:
        // the plot's lines, bands and marks where the PNG has them (a line left out would be
        // some 800 pixels).
        const QImage drawn = image.convertToFormat(QImage::Format_RGB32);
        const QRect plot = chart.plotRect(QRect(0, 0, 800, 400), pictureFont(), "log.csv");
        const PixelComparison inPlot = comparePixels(drawn, rendered, plot, 150, 1);
        QVERIFY2(inPlot.differing <= inPlot.inked / 200,
                 qPrintable(QStringLiteral("%1 of %2 pixels differ in the plot")
                                .arg(inPlot.differing)
                                .arg(inPlot.inked)));
        const PixelComparison whole = comparePixels(drawn, rendered, drawn.rect(), 150, 1);
        QVERIFY2(
            whole.differing <= whole.inked / 50,
            qPrintable(
                QStringLiteral("%1 of %2 pixels differ").arg(whole.differing).arg(whole.inked)));
    }

    // Names from outside (the log's file name in the title, its ports in the legend) stand in the
    // SVG as they are, markup characters included; what XML cannot hold becomes U+FFFD, and the
    // document still renders.
    void picturesKeepNamesAsTheyAre()
    {
        QTemporaryDir dir;
        const QString name = QStringLiteral("bus & \"plant\" <2>.csv");
        QByteArray log = Header;
        for (int i = 0; i < 20; ++i) {
            log += utcText(Start + i * 1000) +
                   ",1.000,1,\"<tty&\"\"1\"\">\",,9600,25.0,25.5,26.0,ok\n"
                   "" +
                   utcText(Start + i * 1000 + 1) +
                   ",1.000,1,COM\x01"
                   "9,,9600,21.0,21.5,22.0,ok\n";
        }
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(log);
        file.close();
        const QString out = dir.filePath(QStringLiteral("out.svg"));
        const ProgramRun run =
            runProgram(trendPath(), {file.fileName(), QStringLiteral("-o"), out});
        QVERIFY2(run.status == 0, qPrintable(run.err));

        QFile picture(out);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        const QByteArray svg = picture.readAll();
        QString error;
        QVERIFY2(!renderSvg(svg, error).isNull(), qPrintable(error));
        QXmlStreamReader xml(svg);
        QString title;
        QStringList texts;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("title"))
                title = xml.readElementText();
            else if (xml.name() == QLatin1String("text"))
                texts << xml.readElementText();
        }
        QVERIFY2(title.startsWith(name), qPrintable(title));
        const QString all = texts.join(QString());
        QVERIFY2(all.contains(name), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("<tty&\"1\">")), qPrintable(all));
        QVERIFY2(all.contains(QStringLiteral("COM\uFFFD9")), qPrintable(all));
    }

    // The program draws a picture without a display; what is not a log is refused with status 2
    // and nothing written, damaged rows are skipped and named.
    void programDrawsPictures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        QTest::addColumn<bool>("written");
        QTest::newRow("SVG") << QStringList{"log.csv", "--output", "out.svg"} << 0 << "" << true;
        QTest::newRow("PNG, some stations, a range")
            << QStringList{"log.csv",  "-o",   "out.png",  "--station", "2",      "--from",
                           "10:00:05", "--to", "10:00:20", "--size",    "640x360"}
            << 0 << "" << true;
        QTest::newRow("damaged rows") << QStringList{"damaged.csv", "-o", "out.svg"} << 0
                                      << "damaged.csv，第 3 行：跳过损坏的行" << true;
        QTest::newRow("not a log") << QStringList{"other.csv", "-o", "out.svg"} << 2
                                   << "不是 taven9-cli watch --csv 写的日志" << false;
        QTest::newRow("a directory")
            << QStringList{".", "-o", "out.svg"} << 2 << "是文件夹" << false;
        QTest::newRow("no such log")
            << QStringList{"none.csv", "-o", "out.svg"} << 2 << "none.csv" << false;
        QTest::newRow("a station not in the log")
            << QStringList{"log.csv", "-o", "out.svg", "--station", "9"} << 2 << "--station 9"
            << false;
        QTest::newRow("an empty range") << QStringList{"log.csv",
                                                       "-o",
                                                       "out.svg",
                                                       "--from",
                                                       "2027-01-02T10:00:20Z",
                                                       "--to",
                                                       "2027-01-02T10:00:05Z"}
                                        << 2 << "--to" << false;
        QTest::newRow("neither SVG nor PNG")
            << QStringList{"log.csv", "-o", "out.pdf"} << 2 << ".svg" << false;
        QTest::newRow("a size too small")
            << QStringList{"log.csv", "-o", "out.svg", "--size", "10x10"} << 2 << "--size" << false;
        QTest::newRow("the output a directory")
            << QStringList{"log.csv", "-o", "folder.svg"} << 2 << "folder.svg" << false;
    }

    void programDrawsPictures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, says);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const auto write = [&](const char *name, const QByteArray &bytes) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        const QByteArray log = makeLog(
            30, 3, 1000, [](int i, int s) { return tenths(20 + s + i * 0.1) + ",21.0,22.0,ok"; });
        write("log.csv", log);
        QByteArray damaged = log;
        damaged.insert(damaged.indexOf('\n', Header.size()) + 1, "2027-01-02T10:0\n");
        write("damaged.csv", damaged);
        write("other.csv", "a,b\n1,2\n");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.svg")));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // A picture needs no display.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QProcess process;
        QStringList inDir;
        for (const QString &argument : arguments)
            inDir << (argument.endsWith(QLatin1String(".csv")) || argument == QLatin1String(".") ||
                              argument.startsWith(QLatin1String("out.")) ||
                              argument == QLatin1String("folder.svg")
                          ? dir.filePath(argument)
                          : argument);
        const ProgramRun run = runProgram(trendPath(), inDir, environment);
        QVERIFY2(run.status == status, qPrintable(run.err));
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
        const QStringList pictures =
            QDir(dir.path()).entryList({QStringLiteral("out.*")}, QDir::Files);
        QCOMPARE(!pictures.isEmpty(), written);
        if (!written)
            return;
        const QString picture = dir.filePath(pictures.first());
        if (picture.endsWith(QLatin1String(".svg"))) {
            QFile file(picture);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QString error;
            const QImage rendered = renderSvg(file.readAll(), error);
            QVERIFY2(!rendered.isNull(), qPrintable(error));
            QCOMPARE(rendered.size(), QSize(1200, 600));
        } else {
            const QImage image(picture);
            QCOMPARE(image.size(), QSize(640, 360));
        }
    }
};

QTEST_MAIN(TestTrendChart)
#include "tst_trend_chart.moc"
