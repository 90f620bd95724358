#include "clicommands.h"
#include "climessages.h"
#include "clioptions.h"
#include "console.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(CliMessages::program());
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVEN9_VERSION));
    const ParsedCommandLine parsed = parseCommandLine(QCoreApplication::arguments().mid(1));
    switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::Help:
        writeOut(helpText());
        return 0;
    case ParsedCommandLine::Outcome::Version:
        writeOut(CliMessages::program() + QLatin1Char(' ') +
                 QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return 0;
    case ParsedCommandLine::Outcome::Mistake:
        writeErr(CliMessages::line(parsed.mistake) + CliMessages::seeHelp());
        return 2;
    case ParsedCommandLine::Outcome::Run:
        break;
    }
    return runCli(parsed.options);
}
