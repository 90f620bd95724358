/*
 * Checks two number readers against tables of texts, one that takes the whole text and one that
 * takes the number it starts with. Each row holds a text and the outcome expected of it, and the
 * test functions pass the text to the reader with fixed limits and compare the result. Fractions
 * are expected to round to the nearest whole number, ties to the even one, before the limits are
 * applied.
 */
#include "numbers.h"

#include <QTest>

// Qt Test pairs the slots by name: it calls rounded() once for each row that rounded_data() adds,
// and leading() likewise.
class TestNumbers : public QObject
{
    Q_OBJECT

private slots:
    void rounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error");
        QTest::addColumn<qint64>("value");
        const int ok = int(NumberError::None);
        const int empty = int(NumberError::Empty);
        const int nan = int(NumberError::NotANumber);
        const int range = int(NumberError::OutOfRange);
        QTest::newRow("10") << "10" << ok << qint64(10);
        QTest::newRow("blanks around") << "  42 " << ok << qint64(42);
        QTest::newRow("+7") << "+7" << ok << qint64(7);
        QTest::newRow("2.5 -> 2") << "2.5" << ok << qint64(2);
        QTest::newRow("3.5 -> 4") << "3.5" << ok << qint64(4);
        QTest::newRow("2.51 -> 3") << "2.51" << ok << qint64(3);
        // The nearest double to this text is 2.5, which still gives 2 as a tie; the next row tells
        // the two ways apart, since through a double it would become 3.5 and round to 4, not 3.
        QTest::newRow("2.4999999999999999999 -> 2") << "2.4999999999999999999" << ok << qint64(2);
        QTest::newRow("3.4999999999999999999 -> 3") << "3.4999999999999999999" << ok << qint64(3);
        QTest::newRow("-2.5 -> -2, then out of 0..255") << "-2.5" << range << qint64(-2);
        // Below the lower limit as written, but in range once rounded to 0.
        QTest::newRow("-0.4 -> 0") << "-0.4" << ok << qint64(0);
        QTest::newRow(".5 -> 0") << ".5" << ok << qint64(0);
        QTest::newRow("1. -> 1") << "1." << ok << qint64(1);
        QTest::newRow("255.5 -> 256 is out of 0..255") << "255.5" << range << qint64(256);
        QTest::newRow("100.5 -> 100") << "100.5" << ok << qint64(100);
        QTest::newRow("101.5 -> 102") << "101.5" << ok << qint64(102);
        QTest::newRow("leading zeros") << "007" << ok << qint64(7);
        QTest::newRow("empty") << "" << empty << qint64(0);
        QTest::newRow("spaces") << "   " << empty << qint64(0);
        QTest::newRow("letters") << "abc" << nan << qint64(0);
        QTest::newRow("trailing letters") << "12a" << nan << qint64(0);
        QTest::newRow("1e3") << "1e3" << nan << qint64(0);
        QTest::newRow("0x10") << "0x10" << nan << qint64(0);
        QTest::newRow("thousands separator") << "1,000" << nan << qint64(0);
        QTest::newRow("comma as point") << "2,5" << nan << qint64(0);
        QTest::newRow("sign alone") << "-" << nan << qint64(0);
        QTest::newRow("point alone") << "." << nan << qint64(0);
        QTest::newRow("inner blank") << "1 2" << nan << qint64(0);
        // Digits to Unicode, so a check by QChar::isDigit() would let them through; only ASCII
        // digits count.
        QTest::newRow("full-width digits") << QStringLiteral("１２") << nan << qint64(0);
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0662") << nan << qint64(0);
        QTest::newRow("-1") << "-1" << range << qint64(-1);
        QTest::newRow("256") << "256" << range << qint64(256);
        QTest::newRow("400 digits") << QString(400, QLatin1Char('9')) << range << qint64(0);
        // Length alone is no overflow: the zeros add nothing to the value.
        QTest::newRow("400 zeros then 5")
            << QString(400, QLatin1Char('0')) + "5" << ok << qint64(5);
    }
    void rounded()
    {
        QFETCH(QString, text);
        QFETCH(int, error);
        QFETCH(qint64, value);
        const NumberReading reading = readRoundedNumber(text, 0, 255);
        QCOMPARE(int(reading.error), error);
        // An error row with value 0 leaves the value unchecked, as for 400 digits, which no qint64
        // can hold; "256" still has to report 256 beside its error.
        if (error == int(NumberError::None) || value != 0)
            QCOMPARE(reading.value, value);
    }

    void leading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        QTest::newRow("3") << "3" << true << qint64(3);
        QTest::newRow("12") << "12" << true << qint64(12);
        // Unlike in rounded(), a text without a number is no error here and reads as 0.
        QTest::newRow("nothing") << "" << true << qint64(0);
        QTest::newRow("X") << "X" << true << qint64(0);
        QTest::newRow("3abc") << "3abc" << true << qint64(3);
        QTest::newRow("2.5") << "2.5" << true << qint64(2);
        QTest::newRow("3.5x") << "3.5x" << true << qint64(4);
        QTest::newRow("-1") << "-1" << true << qint64(-1);
        // One past the upper limit: not ok, yet the value is still compared and must not be
        // clamped to 32767.
        QTest::newRow("32768") << "32768" << false << qint64(32768);
        QTest::newRow("-32769") << "-32769" << false << qint64(-32769);
    }
    void leading()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        const NumberReading reading = readLeadingNumber(text, -32768, 32767);
        QCOMPARE(reading.ok(), ok);
        QCOMPARE(reading.value, value);
    }
};

QTEST_GUILESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
