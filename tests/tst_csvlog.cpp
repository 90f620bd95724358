#include "csvlog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The watch's log as a reader of it (the trend window, a script) meets it.
class TestCsvLog : public QObject
{
    Q_OBJECT

private slots:
    // The header is known with or without the byte-order mark that Windows puts first, and with
    // either line end; anything else is no header of a log.
    void knowsItsHeader_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("header");
        const QByteArray header = CsvLog::header().toUtf8();
        QTest::newRow("as written on Linux") << header << true;
        QTest::newRow("as written on Windows") << "\xEF\xBB\xBF" + header << true;
        QTest::newRow("without its line end") << header.chopped(1) << true;
        QTest::newRow("saved again with CRLF") << "\xEF\xBB\xBF" + header.chopped(1) + "\r\n"
                                               << true;
        QTest::newRow("a column less") << header.left(header.lastIndexOf(',')) + "\n" << false;
        QTest::newRow("a mark twice") << "\xEF\xBB\xBF\xEF\xBB\xBF" + header << false;
        QTest::newRow("a row") << QByteArray("2026-12-31T16:57:57.070Z,3876.863,1,COM1,,9600,"
                                             "24.7,24.3,21.9,ok\n")
                               << false;
    }
    void knowsItsHeader()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, header);
        QCOMPARE(CsvLog::isHeader(line), header);
    }

    // A new log on Linux starts with the header alone, as Unix tools want it; every row has
    // the header's columns.
    void writesItsHeaderOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.csv"));
        for (int run = 0; run < 2; ++run) {
            CsvLog log;
            QString error;
            QVERIFY2(log.open(path, error), qPrintable(error));
            log.setLine(QStringLiteral("COM1"), QString(), 9600);
            Reading reading;
            reading.temperatures = {Temperature{247}, Temperature{-2048}, Temperature{-5}};
            QVERIFY(log.reading(7, reading));
            QVERIFY(log.gap(7, QStringLiteral("timeout")));
        }
        const QList<QByteArray> lines = readAll(path).split('\n');
        QCOMPARE(lines.size(), 6);
        QVERIFY(CsvLog::isHeader(lines[0]));
        QVERIFY(!lines[0].startsWith("\xEF\xBB\xBF"));
        for (const QByteArray &line : lines.mid(1, 4))
            QCOMPARE(line.count(','), 9);
        QVERIFY(lines[1].endsWith(",7,COM1,,9600,24.7,error,-0.5,ok"));
        QVERIFY(lines[2].endsWith(",7,COM1,,9600,,,,timeout"));
    }
};

QTEST_GUILESS_MAIN(TestCsvLog)
#include "tst_csvlog.moc"
