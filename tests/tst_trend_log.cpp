/*
 * Tests the path of a temperature log from bytes on disk to what a chart needs. Small helpers
 * build log text, and parse() drives LineReader and LogParser by hand into a TrendData, whose
 * stations, gaps and error values are then checked. The channel summaries and the axis ticks are
 * tested directly, with no log. The last two tests give real files to LogFollower, which does its
 * own reading and must cope with growth, truncation, rotation and names that are no log. The tests
 * share no data, so apart from the language set at the start they do not depend on their order.
 */
#include "channelvalues.h"
#include "language.h"
#include "linereader.h"
#include "logfollower.h"
#include "logparser.h"
#include "ticks.h"
#include "trenddata.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <sys/stat.h>

namespace {

// The ten columns that row() fills, line end included. The degree signs make this more than plain
// ASCII, so its length in bytes is greater than its length in characters.
const QByteArray Header =
    "utc,monotonic_s,station,port,port_id,baud,temp1_°C,temp2_°C,temp3_°C,status\n";

// Only the time, station, temperatures and status vary. The temperatures come as one string with
// its own commas, so a caller can make a row a field short by passing "1,2". row("10:00:00.000",
// 1, "1,2,3") gives 2027-01-02T10:00:00.000Z,100.000,1,COM3,,9600,1,2,3,ok.
QByteArray row(const char *time, int station, const char *temps, const char *status = "ok")
{
    return QByteArray("2027-01-02T") + time + "Z,100.000," + QByteArray::number(station) +
           ",COM3,,9600," + temps + "," + status + "\n";
}

// The two commas leave three empty temperature fields, so the row keeps its ten columns and the
// reason stands in the status.
QByteArray gap(const char *time, int station, const char *why)
{
    return row(time, station, ",,", why);
}

// The day must stay the one that row() writes, or the expected times no longer match. The Z makes
// it UTC, so the result does not depend on the time zone of the machine.
qint64 utc(const char *time)
{
    return QDateTime::fromString(QStringLiteral("2027-01-02T") + QLatin1String(time) +
                                     QLatin1Char('Z'),
                                 Qt::ISODateWithMs)
        .toMSecsSinceEpoch();
}

// What parse() counted. The damaged lines are counted apart from the rows, and a log whose header
// was not accepted has notALog set.
struct Parsed
{
    qint64 rows = 0;
    qint64 damaged = 0;
    bool notALog = false;
};

// Read as the follower reads a log: a line reader on the file, its lines to the parser. The
// log is written whole, or `piece` bytes at a time with the reader reading on after each, as a
// slow writer leaves it.
Parsed parse(const QByteArray &log, TrendData &data, qsizetype piece = 0)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("log.csv")));
    // Opening creates the file, which must exist before the reader opens it by name below.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The reader works to the parser's own limit. A line over it comes back as TooLong, without
    // text to parse, and is reported through lineTooLong().
    LineReader reader(LogParser::LongestLine);
    FileFailure failure;
    if (!reader.open(file.fileName(), failure))
        return {};
    LogParser parser;
    QByteArray line;
    // Takes every line that is complete so far and stops at End, which means only that there is no
    // more for now: the same reader goes on after the next piece is written.
    const auto readOn = [&] {
        for (LineReader::Next next; (next = reader.next(line)) != LineReader::Next::End;) {
            if (next == LineReader::Next::Line)
                parser.line(line, data);
            else if (next == LineReader::Next::TooLong)
                parser.lineTooLong();
        }
        // The start of a line is shown to the parser after each piece, longer each time. It must
        // not count as a row yet, since the same bytes come back later as a whole line.
        parser.unfinished(reader.rest());
    };
    // With piece 0 the step is the size of the log, so the body runs once. With 7 and a log of 20
    // bytes it runs at 0, 7 and 14, and mid() cuts the last piece to 6 bytes.
    for (qsizetype at = 0; at<log.size(); at += piece> 0 ? piece : log.size()) {
        file.write(log.mid(at, piece > 0 ? piece : log.size()));
        // QFile buffers what it writes, and the reader has the file open on its own, so without
        // the flush it would not see the new piece.
        file.flush();
        readOn();
    }
    // A last line without its line end.
    if (!reader.rest().isEmpty())
        parser.line(reader.rest(), data);
    // Comes after the last row and before any check reads the data.
    data.settle();
    // A file that ends before its first line has ended is no log either.
    return {parser.rows(), parser.damaged(), parser.notALog() || !parser.started()};
}

// True only if the file opened and took every byte. WriteOnly empties an existing file first and
// Append keeps it. The file is closed on return, so a follower can then see all of the bytes.
bool writeFile(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode)
{
    QFile file(path);
    return file.open(mode) && file.write(bytes) == bytes.size();
}

} // namespace

class TestTrendLog : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. The refusal test compares message texts in Chinese, so it
    // depends on the language in force after this call.
    void initTestCase() { Language::useLocale(); }

    // Each kind of row a watch writes, and what a damaged file holds instead; every log is
    // written whole, a byte at a time and seven bytes at a time.
    void readsTheRowsOfALog_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("damaged");
        QTest::addColumn<bool>("notALog");

        const QByteArray two =
            row("10:00:00.000", 1, "21.5,22,-3.4") + row("10:00:01.000", 2, "30.1,30.2,30.3");
        QTest::newRow("readings") << Header + two << 2 << 0 << false;
        QTest::newRow("stations a watch may log: 0, the default address, and a reserved 250")
            << Header + row("10:00:00.000", 0, "21.5,22,-3.4") + row("10:00:01.000", 250, "1,2,3")
            << 2 << 0 << false;
        // The three mark bytes stand right before "utc", so the header is recognised only if they
        // are skipped.
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + Header + two << 2 << 0 << false;
        QTest::newRow("CR LF line ends")
            << QByteArray(Header + two).replace("\n", "\r\n") << 2 << 0 << false;
        // The second row never gets a line end, so the loop leaves it in the reader's rest, and
        // parse() hands it over as a line once everything is written.
        QTest::newRow("no line end after the last row")
            << Header + two.left(two.size() - 1) << 2 << 0 << false;
        // A gap is a good row, not a damaged one: all four count.
        QTest::newRow("gaps of each kind")
            << Header + gap("10:00:00.000", 1, "timeout") + gap("10:00:01.000", 1, "missing") +
                   gap("10:00:02.000", 1, "bad-crc") + gap("10:00:03.000", 1, "port-lost")
            << 4 << 0 << false;
        QTest::newRow("error value, as a word and as a number")
            << Header + row("10:00:00.000", 1, "error,22.0,-204.8") << 1 << 0 << false;
        // Cut at every comma this row would have eleven fields; with the quotes respected it has
        // ten.
        QTest::newRow("a port with a comma, quoted")
            << Header + "2027-01-02T10:00:00.000Z,1.000,1,\"/dev/a,b\",,9600,1,2,3,ok\n"
            << 1 << 0 << false;
        // Only the first and last rows are good. The ten between are, in order: cut short, a
        // temperature missing, station 256, a temperature that is no number, ok without
        // temperatures, a gap with temperatures, an unknown status, hour 25, a temperature out of
        // range and 5000 bytes of junk.
        QTest::newRow("damaged rows between good ones")
            << Header + row("10:00:00.000", 1, "1,2,3") + "2027-01-02T10:00:01.0\n" +
                   row("10:00:02.000", 1, "1,2") + row("10:00:03.000", 256, "1,2,3") +
                   row("10:00:04.000", 1, "1,x,3") + row("10:00:05.000", 1, ",,", "ok") +
                   row("10:00:06.000", 1, "1,2,3", "timeout") +
                   row("10:00:07.000", 1, "1,2,3", "OK!") + row("25:00:00.000", 1, "1,2,3") +
                   row("10:00:08.000", 1, "99999,2,3") + QByteArray(5000, 'x') + "\n" +
                   row("10:00:09.000", 1, "4,5,6")
            << 2 << 10 << false;
        // The broken row has no line end, so both make one line of 7 + 10 = 17 fields. It is one
        // damaged line, and the whole row at its end is not rescued.
        QTest::newRow("a row glued to a broken one")
            << Header + "2027-01-02T10:00:00.000Z,1.000,1,COM3,,9600,24.4," +
                   row("10:00:01.000", 1, "1,2,3")
            << 0 << 1 << false;
        // A watch that has not logged anything yet: a log all the same, with no rows.
        QTest::newRow("header only") << Header << 0 << 0 << false;
        QTest::newRow("another CSV file") << QByteArray("name,value\na,1\n") << 0 << 0 << true;
        QTest::newRow("a header without the temperatures")
            << QByteArray("utc,monotonic_s,station,status\n") << 0 << 0 << true;
        // The size is given because the bytes include zeros, at which a plain C string would end.
        // The literal is split after \x7F because the E that follows is a hex digit and would be
        // read as part of the escape.
        QTest::newRow("binary") << QByteArray("\x7F"
                                              "ELF\x02\x01\x01\0\0\0",
                                              10)
                                << 0 << 0 << true;
        // The first line decides: a proper header on the second line does not make this a log, and
        // its two good rows are not counted.
        QTest::newRow("empty first line") << "\n" + Header + two << 0 << 0 << true;
        QTest::newRow("one long line") << QByteArray(100000, 'u') << 0 << 0 << true;
    }

    void readsTheRowsOfALog()
    {
        QFETCH(QByteArray, log);
        QFETCH(int, rows);
        QFETCH(int, damaged);
        QFETCH(bool, notALog);
        // 0 writes the log whole. 1 and 7 cut it inside fields, line ends and the byte-order mark,
        // and the result must not depend on where the cuts fall.
        for (const qsizetype piece : {0, 1, 7}) {
            TrendData data;
            const Parsed parsed = parse(log, data, piece);
            QCOMPARE(parsed.notALog, notALog);
            QCOMPARE(parsed.rows, rows);
            QCOMPARE(parsed.damaged, damaged);
            // Good rows, gaps among them, all reach the data, and damaged ones leave nothing
            // there.
            QCOMPARE(qint64(data.rowCount()), qint64(rows));
        }
    }

    // What the rows hold: the temperatures, the error value apart from them, gaps and their
    // reasons, each station on its own, the port named.
    void keepsWhatTheRowsSay()
    {
        TrendData data;
        parse(Header + row("10:00:00.000", 2, "30.5,error,-204.8") +
                  gap("10:00:01.000", 2, "timeout") + gap("10:00:02.000", 2, "missing") +
                  row("10:00:03.000", 2, "30.6,31,32") + row("10:00:00.500", 7, "-1.5,0,1"),
              data);
        QCOMPARE(int(data.stations().size()), 2);
        const StationSeries *two = data.find(QStringLiteral("COM3"), 2);
        QVERIFY(two);
        // Two readings and two gap rows: a gap takes up a row of the station's series.
        QCOMPARE(int(two->size()), 4);
        QCOMPARE(two->times()[0], utc("10:00:00.000"));
        QCOMPARE(two->channel(0).at(0), 30.5f);
        QVERIFY(two->isError(0, 1));
        // The number -204.8 stands for the error value just as the word does, so it must not be
        // kept as a temperature.
        QVERIFY(two->isError(0, 2));
        QVERIFY(!two->isError(0, 0));
        QCOMPARE(int(two->errorRows(1).size()), 1);
        // The timeout and the missing row follow each other, so they make one gap with both
        // reasons, in order. Its end is one past its last row: rows 1 and 2 give first 1 and end
        // 3.
        QCOMPARE(int(two->gaps().size()), 1);
        QCOMPARE(int(two->gaps()[0].first), 1);
        QCOMPARE(int(two->gaps()[0].end), 3);
        QCOMPARE(two->gaps()[0].reasons, QStringList({"timeout", "missing"}));
        QCOMPARE(int(two->lastReading()), 3);
        const StationSeries *seven = data.find(QStringLiteral("COM3"), 7);
        QVERIFY(seven);
        QCOMPARE(seven->channel(0).at(0), -1.5f);
        // The first and last times are taken over all stations; here both come from station 2, as
        // station 7's only row lies between them.
        QCOMPARE(data.firstMs(), utc("10:00:00.000"));
        QCOMPARE(data.lastMs(), utc("10:00:03.000"));
    }

    // Rows that come out of order (two logs in any order, a clock set back) are put in place.
    void rowsOutOfOrderArePutInPlace()
    {
        TrendData data;
        parse(Header + row("10:00:02.000", 1, "3,3,3") + gap("10:00:03.000", 1, "timeout") +
                  row("10:00:00.000", 1, "1,1,1") + row("10:00:01.000", 1, "2,2,2"),
              data);
        const StationSeries *one = data.find(QStringLiteral("COM3"), 1);
        QVERIFY(one);
        QCOMPARE(one->times(), std::vector<qint64>({utc("10:00:00.000"), utc("10:00:01.000"),
                                                    utc("10:00:02.000"), utc("10:00:03.000")}));
        QCOMPARE(one->channel(0).at(0), 1.0f);
        QCOMPARE(one->channel(0).at(2), 3.0f);
        // The gap was the second row read and is the fourth by time, so its index must move from 1
        // to 3 along with the rows.
        QCOMPARE(int(one->gaps().size()), 1);
        QCOMPARE(int(one->gaps()[0].first), 3);
    }

    // The summaries that a chart asks for per pixel column give what walking every value gives,
    // over ranges of every size, gaps and error values among the values.
    void summariesMatchEveryValue()
    {
        // The fixed seed gives the same values and ranges on each run, so a failure can be
        // repeated.
        QRandomGenerator random(7);
        ChannelValues values;
        std::vector<float> plain;
        // The plain vector holds the same values as the summaries and is walked one by one below
        // to get the expected answers.
        for (int i = 0; i < 20000; ++i) {
            // Runs of missing values, short and long, as gaps and error values make them.
            const bool missing = (i / 700) % 5 == 3 || random.bounded(40) == 0;
            // NaN marks a missing value, in the plain vector as in ChannelValues. The long runs
            // are 700 values, the first from 2100 to 2799, and about one in forty of the others is
            // missing as well.
            const float value =
                missing ? std::nanf("")
                        : float(20 + 5 * std::sin(i / 300.0) + random.bounded(10) / 10.0);
            values.append(value);
            plain.push_back(value);
        }
        for (int trial = 0; trial < 3000; ++trial) {
            const std::size_t a = random.bounded(int(plain.size()));
            // A third of the ranges are under 20 values, which tests the edges; the others reach
            // up to 8999. A length of 0 gives an empty range, and the end is cut to the number of
            // values.
            const std::size_t length = trial % 3 == 0 ? random.bounded(20) : random.bounded(9000);
            const std::size_t b = std::min(plain.size(), a + length);
            float min = INFINITY, max = -INFINITY;
            double sum = 0, squares = 0;
            // The end of the range stands for "no value found", which is also what firstValue()
            // and lastValue() must return when all values are missing or the range is empty.
            std::size_t count = 0, first = b, last = b;
            for (std::size_t i = a; i < b; ++i) {
                if (std::isnan(plain[i]))
                    continue;
                min = std::min(min, plain[i]);
                max = std::max(max, plain[i]);
                sum += plain[i];
                squares += double(plain[i]) * plain[i];
                if (first == b)
                    first = i;
                last = i;
                ++count;
            }
            float gotMin = 0, gotMax = 0;
            QCOMPARE(values.range(a, b, gotMin, gotMax), count > 0);
            QCOMPARE(values.count(a, b), count);
            QCOMPARE(values.firstValue(a, b), first);
            QCOMPARE(values.lastValue(a, b), last);
            const ColumnValues column = values.column(a, b);
            QCOMPARE(column.any, count > 0);
            // Without a value there is no minimum, maximum or mean to compare.
            if (count == 0)
                continue;
            QCOMPARE(gotMin, min);
            QCOMPARE(gotMax, max);
            QCOMPARE(column.min, min);
            QCOMPARE(column.max, max);
            QCOMPARE(column.first, first);
            QCOMPARE(column.last, last);
            // Unbroken means that no value is missing between the first and the last one; missing
            // ones outside them do not matter. Values at 10 to 14 give 5 == 14 + 1 - 10, and with
            // 12 missing the count is 4, so the column is broken.
            QCOMPARE(column.unbroken, count == last + 1 - first);
            const ValueStats stats = values.stats(a, b);
            const double mean = sum / count;
            QCOMPARE(stats.count, count);
            QVERIFY2(std::abs(stats.mean - mean) < 1e-4, qPrintable(QString::number(stats.mean)));
            // Rounding can bring the difference just below zero when the values are nearly equal,
            // and the square root would then be NaN.
            const double deviation = std::sqrt(std::max(0.0, squares / count - mean * mean));
            QVERIFY2(std::abs(stats.deviation - deviation) < 1e-3,
                     qPrintable(QStringLiteral("%1 %2").arg(stats.deviation).arg(deviation)));
        }
    }

    // A step that fits the range, from a fraction of a second to weeks, on round local times.
    void timeTicksFitTheRange_data()
    {
        QTest::addColumn<qint64>("span");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<QString>("label");
        // Each expected step is a round one no smaller than span * 100 / 800: an hour gives 7.5
        // minutes, so 10 minutes is expected, and 30 days give 3.75 days, so 7 days.
        const qint64 s = 1000, m = 60 * s, h = 60 * m, d = 24 * h;
        QTest::newRow("2 s") << 2 * s << qint64(500) << "HH:mm:ss.zzz";
        QTest::newRow("1 min") << m << 10 * s << "HH:mm:ss";
        QTest::newRow("1 h") << h << 10 * m << "HH:mm";
        QTest::newRow("1 day") << d << 3 * h << "HH:mm";
        QTest::newRow("1 month") << 30 * d << 7 * d << "MM-dd";
    }

    void timeTicksFitTheRange()
    {
        QFETCH(qint64, span);
        QFETCH(qint64, step);
        QFETCH(QString, label);
        // A start on no round time, so ticks merely counted from the start of the range would fail
        // the check below.
        const qint64 from =
            QDateTime(QDate(2027, 1, 2), QTime(10, 17, 23, 456)).toMSecsSinceEpoch();
        QCOMPARE(timeTickStep(from, from + span, 800, 100), step);
        const std::vector<TimeTick> ticks = timeTicks(from, from + span, 800, 100);
        QVERIFY(ticks.size() >= 3);
        QVERIFY(ticks.size() <= 9);
        for (const TimeTick &tick : ticks) {
            QVERIFY(tick.ms >= from && tick.ms <= from + span);
            const QDateTime local = QDateTime::fromMSecsSinceEpoch(tick.ms);
            QCOMPARE(tick.label, local.toString(label));
            // On the local clock's round times, midnight for days.
            const qint64 sinceMidnight = local.time().msecsSinceStartOfDay();
            // Steps longer than a day are checked against one day: a tick of the 7-day step must
            // be at local midnight, whichever day it falls on. A 3-hour step must divide the time
            // since midnight.
            QCOMPARE(sinceMidnight % std::min(step, qint64(24 * 3600 * 1000)), 0);
        }
        // The labels of short steps give only the time of day, so the first tick must also tell
        // the date.
        QVERIFY(!ticks.front().dateLabel.isEmpty());
    }

    void valueTicksAreRound_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        // The ends go outward to whole steps: 21.3 goes down to 21 and 24.8 up to 25, which makes
        // five ticks one degree apart.
        QTest::newRow("a room") << 21.3 << 24.8 << 1.0 << 21.0 << 25.0;
        // A range of no height still needs an axis, so it is widened to both sides of the value.
        QTest::newRow("one value") << 25.0 << 25.0 << 0.5 << 24.0 << 26.0;
        QTest::newRow("freezer to oven") << -18.2 << 180.4 << 50.0 << -50.0 << 200.0;
        QTest::newRow("a tenth apart") << 30.1 << 30.2 << 0.02 << 30.1 << 30.2;
    }

    void valueTicksAreRound()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, step);
        QFETCH(double, from);
        QFETCH(double, to);
        const ValueTicks ticks = valueTicks(min, max, 6);
        QCOMPARE(ticks.step, step);
        QVERIFY(std::abs(ticks.from - from) < 1e-9);
        QVERIFY(std::abs(ticks.to - to) < 1e-9);
        // A tick on every step from the lowest to the highest, both ends included.
        const std::vector<double> values = ticks.values();
        // The division must be rounded, not cut: (30.2 - 30.1) / 0.02 comes out just under 5 in
        // binary, and cutting would give 4 steps instead of 5. The one added is the tick at the
        // far end, so six here.
        QCOMPARE(values.size(), std::size_t(std::lround((to - from) / step)) + 1);
        QVERIFY(std::abs(values.front() - from) < 1e-9);
        QVERIFY(std::abs(values.back() - to) < 1e-9);
    }

    // A log that another program writes: rows added as they come (a row may arrive in two
    // writes), a truncated log read again from its start, a rotated one read to its end and the
    // new file under its name from its start; what was read stays.
    void followsALogThatGrowsIsTruncatedAndRotated()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("watch.csv"));
        QVERIFY(writeFile(path, Header + row("10:00:00.000", 1, "1,1,1"), QIODevice::WriteOnly));
        TrendData data;
        LogFollower follower(path, data);
        follower.setReportDamaged(false);
        QSignalSpy added(&follower, &TrendSource::rowsAdded);
        QString error;
        QVERIFY2(follower.start(error), qPrintable(error));
        // The waiting macros run the event loop, which lets the follower work. Each step waits for
        // its row before the file changes again, since truncating would erase a row not yet read.
        QTRY_COMPARE_WITH_TIMEOUT(follower.parser().rows(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(follower.caughtUp(), 10000);

        // It grows; the second row comes in two pieces.
        const QByteArray second = row("10:00:01.000", 1, "2,2,2");
        // The first 20 bytes end inside the seconds of the time. If the follower reads between the
        // two writes, that piece must count neither as a row nor as damaged.
        QVERIFY(writeFile(path, second.left(20), QIODevice::Append));
        QVERIFY(writeFile(path, second.mid(20), QIODevice::Append));
        QTRY_COMPARE_WITH_TIMEOUT(follower.parser().rows(), 2, 10000);
        QCOMPARE(follower.parser().damaged(), 0);

        // Truncated and written on (copytruncate): the new rows, no header.
        QVERIFY(writeFile(path, row("10:00:02.000", 1, "3,3,3"), QIODevice::WriteOnly));
        QTRY_COMPARE_WITH_TIMEOUT(follower.parser().rows(), 3, 10000);

        // Rotated: a row still goes into the old file, then a new log takes the name.
        const QString rotated = dir.filePath(QStringLiteral("watch.csv.1"));
        QVERIFY(QFile::rename(path, rotated));
        // The follower must keep to the file it has open, not to the name, since this row goes in
        // after the rename.
        QVERIFY(writeFile(rotated, row("10:00:03.000", 1, "4,4,4"), QIODevice::Append));
        QTRY_COMPARE_WITH_TIMEOUT(follower.parser().rows(), 4, 10000);
        // A new file brings its own mark and header, which must not be taken for a row.
        QVERIFY(writeFile(path, "\xEF\xBB\xBF" + Header + row("10:00:04.000", 1, "5,5,5"),
                          QIODevice::WriteOnly));
        QTRY_COMPARE_WITH_TIMEOUT(follower.parser().rows(), 5, 10000);
        QVERIFY(writeFile(path, "not,a,row\n", QIODevice::Append));
        QTRY_COMPARE_WITH_TIMEOUT(follower.parser().damaged(), 1, 10000);

        const StationSeries *one = data.find(QStringLiteral("COM3"), 1);
        QVERIFY(one);
        QCOMPARE(int(one->size()), 5);
        // Each stage wrote the next number, so 1 to 5 in order shows that no row was lost, read
        // twice or dropped by the truncation or the rotation.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(one->channel(0).at(std::size_t(i)), float(i + 1));
        QVERIFY(follower.status().contains(QStringLiteral("1")));
    }

    // Names that are not a log are refused at once, with what they are; nothing waits on a FIFO.
    void refusesWhatIsNotALog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says");
        QTest::newRow("missing") << "missing.csv"
                                 << "missing.csv";
        QTest::newRow("a directory") << "."
                                     << "是文件夹";
        // Opening a FIFO to read normally blocks until something opens it to write, and nothing
        // here does, so the kind of file has to be found out first.
        QTest::newRow("a FIFO") << "fifo"
                                << "是命名管道";
        QTest::newRow("another file") << "other.csv"
                                      << "taven9-cli watch --csv";
        // With readAll() the file is read once as it stands, so a file without even a header is
        // refused.
        QTest::newRow("empty, for a picture") << "empty.csv"
                                              << "taven9-cli watch --csv";
    }

    void refusesWhatIsNotALog()
    {
        QFETCH(QString, name);
        QFETCH(QString, says);
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("other.csv")), "a,b\n1,2\n",
                          QIODevice::WriteOnly));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("empty.csv")), "", QIODevice::WriteOnly));
        QCOMPARE(
            ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
        TrendData data;
        LogFollower follower(dir.filePath(name), data);
        follower.setReportDamaged(false);
        QString error;
        // The refusal must come with a message and leave the data untouched, with no rows from the
        // file.
        QVERIFY(!follower.readAll(error));
        QVERIFY2(error.contains(says), qPrintable(error));
        QVERIFY(data.empty());
    }
};

// Needs no display, but still has the application object and event loop that the follower test
// waits on.
QTEST_GUILESS_MAIN(TestTrendLog)
#include "tst_trend_log.moc"
