#include "adaptermap.h"
#include "clicommands.h"
#include "climessages.h"
#include "commandline.h"
#include "language.h"
#include "output.h"

#include <QCoreApplication>
#include <csignal>

int main(int argc, char *argv[])
{
    holdStandardStreams();
    // A reader that goes away shows as a failed write, which ends the program with the port
    // closed and its lock removed, rather than as a signal that would leave them.
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    Language::useLocale();
    QCoreApplication::setApplicationName(CliMessages::program());
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVEN9_VERSION));
    const ParsedCommandLine parsed = parseCommandLine(QCoreApplication::arguments().mid(1));
    switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::Help:
        writeOut(helpText());
        return int(statusAfterOutput(ExitStatus::Done));
    case ParsedCommandLine::Outcome::Version:
        writeOut(CliMessages::program() + QLatin1Char(' ') +
                 QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return int(statusAfterOutput(ExitStatus::Done));
    case ParsedCommandLine::Outcome::Mistake:
        writeErr(CliMessages::line(parsed.mistake) + CliMessages::seeHelp());
        return int(statusAfterOutput(ExitStatus::Mistake));
    case ParsedCommandLine::Outcome::Run:
        break;
    }
    // An adapter plugged in for the first time gets a COM number of its own.
    adaptersMappedAtStart();
    return int(runCli(parsed.options));
}
