#include "windowoptions.h"

#include "adaptermap.h"
#include "language.h"
#include "portlisting.h"
#include "windowprogram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cerrno>
#include <cstdio>

namespace {

// What was asked for, on standard output; 0 when it all went out. Otherwise standard error says
// so and the status is 1, so that a script does not take an empty result for one.
int printResult(const QString &text)
{
    if (printText(stdout, text))
        return 0;
    const int error = errno != 0 ? errno : EIO;
    printText(stderr, QCoreApplication::translate("WindowOptions",
                                                  "taven9: cannot write to standard output: %1\n")
                          .arg(qt_error_string(error)));
    return 1;
}

// Texts of the option parser, in the program's translation as well.
[[maybe_unused]] const char *const ParserTexts[] = {
    QT_TRANSLATE_NOOP("QCommandLineParser", "Options:"),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unknown option '%1'."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unknown options: %1."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Missing value after '%1'."),
    QT_TRANSLATE_NOOP("QCommandLineParser", "Unexpected value after '%1'."),
};

} // namespace

std::optional<int> runWindowOptions(int argc, char *argv[])
{
    // The terminal's language needs an application object; the window makes its own later.
    int count = 1;
    QCoreApplication application(count, argv);
    Language::useLocale();
    QCoreApplication::setApplicationName(QStringLiteral("taven9"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVEN9_VERSION));

    QCommandLineParser parser;
    // Qt's own options are written with one dash (-platform offscreen).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QCoreApplication::translate(
        "WindowOptions",
        "Commissions and checks a TAVEN9 temperature transmitter over a serial line (Modbus "
        "RTU).\nWithout options it opens the window. Qt's own options, such as -platform NAME, "
        "apply."));
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")},
        QCoreApplication::translate("WindowOptions", "Show this text and exit."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")},
        QCoreApplication::translate("WindowOptions", "Show the version and exit."));
    const QCommandLineOption ports(
        QStringLiteral("ports"),
        QCoreApplication::translate(
            "WindowOptions",
            "Show which device each COM port opens and the serial devices that no COM port maps "
            "to, then exit."));
    const QCommandLineOption json(
        QStringLiteral("json"),
        QCoreApplication::translate("WindowOptions",
                                    "With --ports: the listing as one JSON object."));
    parser.addOptions({help, version, ports, json});
    addQtOwnOptions(parser);

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString mistake;
    if (!parser.parse(arguments))
        mistake = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        mistake = QCoreApplication::translate("WindowOptions", "Unexpected argument '%1'.")
                      .arg(parser.positionalArguments()[0]);
    else if (parser.isSet(json) && !parser.isSet(ports))
        mistake = QCoreApplication::translate("WindowOptions", "--json goes with --ports.");
    // --help wins over everything else on the line, mistakes included.
    if (!mistake.isEmpty() && !parser.isSet(help)) {
        printText(stderr,
                  QCoreApplication::translate("WindowOptions", "taven9: %1\nTry 'taven9 --help'.\n")
                      .arg(mistake));
        return 2;
    }

    if (parser.isSet(help)) {
        // Without an application object the parser cannot name the program itself.
        const QString options = parser.helpText().section(QLatin1Char('\n'), 1);
        return printResult(
            QCoreApplication::translate("WindowOptions", "Usage: taven9 [options]\n") + options +
            QCoreApplication::translate("WindowOptions", R"(
Ports: COMn opens the device that the entry comn of the ports directory links to
($TAVEN9_PORTS_DIR, else $XDG_CONFIG_HOME/taven9/ports, else ~/.config/taven9/ports),
and /dev/ttyS(n-1) where there is no such entry. See taven9(1).
)"));
    }
    if (parser.isSet(version))
        return printResult(
            QStringLiteral("taven9 %1\n").arg(QCoreApplication::applicationVersion()));
    if (parser.isSet(ports)) {
        const AdapterMapping &mapped = adaptersMappedAtStart();
        if (parser.isSet(json)) {
            // The texts in it are JSON values: they do not change with the locale.
            const Language::ChineseTexts chinese;
            return printResult(portListingJson(systemSerialDevices(), mapped));
        }
        return printResult(portListing(systemSerialDevices(), mapped));
    }
    return std::nullopt;
}
