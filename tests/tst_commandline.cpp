#include "clicommands.h"
#include "commandline.h"
#include "helplayout.h"
#include "language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTest>

namespace {

QStringList args(const char *line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// The command line's parts in the program's own process: the layout of the help, and what the
// option table keeps of what it takes.
class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    // English but where a test asks for Chinese.
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English));
        Language::useLocale();
    }

    void helpWraps_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("laidOut");
        const auto row = [](const char *name, const char *term, const char *text, int width,
                            const char *laidOut) {
            QTest::newRow(name) << QString::fromUtf8(term) << QString::fromUtf8(text) << width
                                << QString::fromUtf8(laidOut);
        };
        // Term at 2, text at 10.
        row("words", "--a N", "one two three four", 20,
            "  --a N   one two\n          three four\n");
        row("a word longer than the line stays whole", "--a", "one averyveryverylongword", 20,
            "  --a     one\n          averyveryverylongword\n");
        row("a term too long for its column", "--a-long-one X", "text", 20,
            "  --a-long-one X\n          text\n");
        row("a line end kept", "--a", "one\ntwo", 20, "  --a     one\n          two\n");
        // A Chinese character takes two columns; a line breaks between two of them, but not
        // before a closing mark.
        row("Chinese", "--a", "一二三四五，六七", 20, "  --a     一二三四\n          五，六七\n");
        // Not within a word that holds Chinese ("主机:端口"), and after a closing mark.
        row("Chinese in a word", "--a", "甲乙丙丁 socket://主机:端口、乙", 30,
            "  --a     甲乙丙丁\n          socket://主机:端口、\n          乙\n");
    }
    void helpWraps()
    {
        QFETCH(QString, term);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, laidOut);
        QCOMPARE(HelpLayout::entry(term, text, 2, 10, width), laidOut);
    }

    // The whole help, in either language, within the width and without a space at a line's end.
    void helpFitsTheTerminal_data()
    {
        QTest::addColumn<bool>("chinese");
        QTest::newRow("English") << false;
        QTest::newRow("Chinese") << true;
    }
    void helpFitsTheTerminal()
    {
        QFETCH(bool, chinese);
        std::optional<Language::ChineseTexts> inChinese;
        if (chinese)
            inChinese.emplace();
        const QString help = helpText();
        QCOMPARE(help.contains(QStringLiteral("用法")), chinese);
        for (const QString &line : help.split(QLatin1Char('\n'))) {
            QVERIFY2(HelpLayout::columns(line) <= HelpLayout::Width, qPrintable(line));
            QVERIFY2(!line.endsWith(QLatin1Char(' ')), qPrintable(line));
        }
    }

    // What an option keeps depends on the command it is given to.
    void optionsKeepTheirValues()
    {
        const auto parse = [](const char *line) {
            const ParsedCommandLine parsed = parseCommandLine(args(line));
            if (parsed.outcome != ParsedCommandLine::Outcome::Run)
                qWarning("%s: %s", line, qPrintable(parsed.mistake));
            return parsed;
        };
        const ParsedCommandLine bus = parse("--address=1,2,7 watch --csv log.csv --window 80");
        QCOMPARE(bus.options.command->id, CommandId::Watch);
        QCOMPARE(bus.options.addresses, (QList<quint8>{1, 2, 7}));
        QCOMPARE(bus.options.address, quint8(1));
        QCOMPARE(bus.options.csvPath, QStringLiteral("log.csv"));
        QVERIFY(!bus.options.csv);
        QCOMPARE(bus.options.windowMs, std::optional<qint64>(80));

        const ParsedCommandLine scan = parse("scan --csv --rates 19200,9600 --from 5 --to 9");
        QVERIFY(scan.options.csv);
        QVERIFY(scan.options.csvPath.isEmpty());
        QCOMPARE(scan.options.scanRateList, (QList<qint32>{19200, 9600}));
        QCOMPARE(scan.options.scanFrom, 5);
        QCOMPARE(scan.options.scanTo, 9);
        const ParsedCommandLine wholeScan = parse("scan");
        QCOMPARE(wholeScan.options.scanFrom, 1);
        QCOMPARE(wholeScan.options.scanTo, 247);

        const ParsedCommandLine search = parse("search --rates 19200,9600");
        QCOMPARE(search.options.searchRates, (QList<qint32>{19200, 9600}));
        QVERIFY(search.options.scanRateList.isEmpty());

        // A unit that another tool set to a reserved address can still be reached, to set it
        // back; station 0 reaches every one.
        for (const char *line : {"--address 250 set address 7", "--address 0 read temps"}) {
            const ParsedCommandLine reached = parse(line);
            QCOMPARE(reached.outcome, ParsedCommandLine::Outcome::Run);
            QVERIFY(reached.options.addressGiven);
        }
        const ParsedCommandLine rescue = parse("--address 250 set address 7");
        QCOMPARE(rescue.options.address, quint8(250));
        QCOMPARE(rescue.options.setName, QStringLiteral("address"));

        const ParsedCommandLine commission =
            parse("commission --profile p.json --addresses 11-247 --once");
        QCOMPARE(commission.options.firstAddress, quint8(11));
        QCOMPARE(commission.options.lastAddress, quint8(247));
        QVERIFY(commission.options.once);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
