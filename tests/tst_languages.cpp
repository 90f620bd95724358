/*
 * Starts the three programs as child processes under made-up locale environments and compares
 * their exit status, standard output and standard error with what that locale calls for. The data
 * functions build rows of program, arguments and expectations. The matching test functions turn a
 * row's locale string into an environment, look up the executable and run it to its end. Only the
 * last test works inside the test process, where it creates the main window and watches shared
 * message functions change language.
 */
#include "language.h"
#include "linkmessages.h"
#include "mainwindow.h"
#include "numbermessages.h"
#include "programrun.h"

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

namespace {

// The variables the language is chosen by, none of them set.
QProcessEnvironment withoutLocale()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// "NAME=value NAME=value" on top of no locale at all.
QProcessEnvironment localeOf(const QString &settings)
{
    QProcessEnvironment environment = withoutLocale();
    // Each piece is split at its first '=' only, so a value may hold further '=' signs but no
    // space. "LANG=C LC_ALL=zh_TW.UTF-8" sets two variables; the empty string yields no pieces and
    // leaves the environment without a locale.
    for (const QString &setting : settings.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        environment.insert(setting.section(QLatin1Char('='), 0, 0),
                           setting.section(QLatin1Char('='), 1));
    return environment;
}

// The ranges take in CJK punctuation, the unified ideographs and the full-width forms. A single
// full-width colon (U+FF1A) left in an English text is therefore enough to be found, even with no
// ideograph near it.
bool hasChinese(const QString &text)
{
    static const QRegularExpression han(QStringLiteral("[\\x{3000}-\\x{303F}\\x{4E00}-\\x{9FFF}"
                                                       "\\x{FF00}-\\x{FFEF}]"));
    return text.contains(han);
}

// The paths come from environment variables that must be set before the test runs; an unset one
// gives an empty path. Any name other than the two compared here falls through to the window
// program.
QString programPath(const QString &program)
{
    if (program == QLatin1String("taven9-cli"))
        return qEnvironmentVariable("TAVEN9_CLI");
    if (program == QLatin1String("taven9-sim"))
        return qEnvironmentVariable("TAVEN9_SIM");
    return qEnvironmentVariable("TAVEN9_APP");
}

} // namespace

class TestLanguages : public QObject
{
    Q_OBJECT

private slots:
    // Each program's help and one mistake, under each kind of locale: the language follows the
    // locale, the exit status does not.
    void terminalTextsFollowTheLocale_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        // In each row exactly one of "chinese" and "english" is filled. The test function tells
        // from the empty one which language to expect, so both must not be given at once.
        QTest::addColumn<QString>("locale");

        struct Case
        {
            const char *name;
            const char *program;
            QStringList arguments;
            int status;
            const char *chinese;
            const char *english;
        };
        const QList<Case> cases{
            {"cli help", "taven9-cli", {"--help"}, 0, "用法：taven9-cli", "Usage: taven9-cli"},
            {"cli mistake",
             "taven9-cli",
             {"--bogus"},
             2,
             "未知选项“--bogus”",
             "unknown option \"--bogus\""},
            // The reason the window's box gives, on the terminal in the terminal's language.
            {"cli open failure",
             "taven9-cli",
             {"--port", "/nonexistent/ttyUSB9", "read", "address"},
             3,
             "没有这个串口设备",
             "no such serial device"},
            {"window help",
             "taven9",
             {"--help"},
             0,
             "用法：taven9 [选项]",
             "Usage: taven9 [options]"},
            {"window mistake",
             "taven9",
             {"--bogus"},
             2,
             "未知选项“bogus”",
             "Unknown option 'bogus'."},
            {"sim help", "taven9-sim", {"--help"}, 0, "用法：taven9-sim", "Usage: taven9-sim"},
            {"sim mistake",
             "taven9-sim",
             {"--baud", "7"},
             2,
             "--baud 取 300",
             "--baud takes one of"},
        };
        const QList<std::pair<const char *, bool>> locales{
            {"LANG=zh_CN.UTF-8", true},
            {"LANG=en_US.UTF-8", false},
            {"LANG=C", false},
            {"", false},
            // Qt's order: LANGUAGE, then LC_ALL, LC_MESSAGES, LANG; any zh is Chinese.
            {"LANG=en_US.UTF-8 LANGUAGE=zh_CN", true},
            {"LANG=C LC_ALL=zh_TW.UTF-8", true},
            {"LANG=zh_CN.UTF-8 LC_MESSAGES=en_US.UTF-8", false},
            {"LANG=zh_CN.UTF-8 LANGUAGE=fr:en", false},
        };
        // Seven cases under eight locales make 56 rows, named like "cli help, LANG=C". The texts
        // go through fromUtf8 because the Chinese literals are not Latin-1. An empty locale string
        // is named "no locale" in the row's title.
        for (const Case &c : cases)
            for (const auto &[locale, chinese] : locales)
                QTest::addRow("%s, %s", c.name, *locale ? locale : "no locale")
                    << QString::fromLatin1(c.program) << c.arguments << c.status
                    << (chinese ? QString::fromUtf8(c.chinese) : QString())
                    << (chinese ? QString() : QString::fromUtf8(c.english))
                    << QString::fromLatin1(locale);
    }
    void terminalTextsFollowTheLocale()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        QFETCH(QString, locale);
        QProcessEnvironment environment = localeOf(locale);
        // The window program is among those run, and the offscreen platform lets it start on a
        // machine without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const ProgramRun run = runProgram(programPath(program), arguments, environment);
        QCOMPARE(run.status, status);
        // Help belongs on standard output and a mistake on standard error. The other stream must
        // stay empty, so a text split over both fails here even if its wording is right.
        const QString text = status == 0 ? run.out : run.err;
        QVERIFY2(status == 0 ? run.err.isEmpty() : run.out.isEmpty(),
                 qPrintable(run.out + run.err));
        // The English branch also demands that no Chinese is left anywhere in the text. The
        // reverse cannot be asked of Chinese texts, which contain Latin option and program names.
        if (!chinese.isEmpty()) {
            QVERIFY2(text.contains(chinese), qPrintable(text));
        } else {
            QVERIFY2(text.contains(english), qPrintable(text));
            QVERIFY2(!hasChinese(text), qPrintable(text));
        }
        // The program's name first, on every message.
        if (status != 0)
            QVERIFY2(text.startsWith(program + QLatin1Char(':')), qPrintable(text));
    }
    // All three programs answer -v and --version alike.
    void versionOptions_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("option");
        for (const char *program : {"taven9", "taven9-cli", "taven9-sim"})
            for (const char *option : {"-v", "--version"})
                QTest::addRow("%s %s", program, option)
                    << QString::fromLatin1(program) << QString::fromLatin1(option);
    }
    void versionOptions()
    {
        QFETCH(QString, program);
        QFETCH(QString, option);
        // Each row runs its program twice, and both locales must give the same output byte for
        // byte, since a version line has nothing to translate.
        for (const char *locale : {"LANG=zh_CN.UTF-8", "LANG=C"}) {
            const ProgramRun run =
                runProgram(programPath(program), {option}, localeOf(QString::fromLatin1(locale)));
            QCOMPARE(run.status, 0);
            // TAVEN9_VERSION has to be a string literal macro, as it is joined to its neighbours
            // at compile time. The whole output is compared, so an extra line or a missing line
            // end fails.
            QCOMPARE(run.out, program + QStringLiteral(" " TAVEN9_VERSION "\n"));
            QCOMPARE(run.err, QString());
        }
    }

    // JSON keys and values, and the exit status, are the same in every language.
    void jsonDoesNotChangeWithTheLocale_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("doctor") << QStringLiteral("taven9-cli")
                                << QStringList{QStringLiteral("doctor"), QStringLiteral("--port"),
                                               QStringLiteral("/dev/null"),
                                               QStringLiteral("--json")};
        QTest::newRow("cli ports")
            << QStringLiteral("taven9-cli")
            << QStringList{QStringLiteral("ports"), QStringLiteral("--json")};
        QTest::newRow("window ports")
            << QStringLiteral("taven9")
            << QStringList{QStringLiteral("--ports"), QStringLiteral("--json")};
    }
    void jsonDoesNotChangeWithTheLocale()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const ProgramRun chinese = runProgram(programPath(program), arguments,
                                              localeOf(QStringLiteral("LANG=zh_CN.UTF-8")));
        const ProgramRun english =
            runProgram(programPath(program), arguments, localeOf(QStringLiteral("LANG=C")));
        // Two runs that both failed with empty output would compare equal below. Asking for an
        // opening brace first rules that out.
        QVERIFY2(chinese.out.startsWith(QLatin1Char('{')), qPrintable(chinese.out + chinese.err));
        QCOMPARE(english.out, chinese.out);
        // The status is only compared between the two runs; no particular value is expected,
        // because it may depend on the machine's ports.
        QCOMPARE(english.status, chinese.status);
    }

    // Under an English locale (the suite's) the terminal's texts are English, and the window's
    // Chinese: the texts it shares with the command line as well.
    void windowStaysChinese()
    {
        // The order matters: the English text has to be read before the window exists, because
        // creating the window switches the message functions of this whole process to Chinese. The
        // same call to numberMissing() then gives the other text.
        Language::useLocale();
        QCOMPARE(NumberMessages::numberMissing(), QStringLiteral("not filled in"));
        MainWindow window;
        QCOMPARE(NumberMessages::numberMissing(), QStringLiteral("未填写"));
        QVERIFY(LinkMessages::openFailed(QStringLiteral("COM3"), LinkMessages::noSuchDevice())
                    .startsWith(QStringLiteral("打开串口出错\r\n串口号：COM3")));
    }
};

// QTEST_MAIN supplies the application object that creating a window needs. The moc output is
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestLanguages)
#include "tst_languages.moc"
