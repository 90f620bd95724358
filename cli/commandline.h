#pragma once

#include "clioptions.h"

#include <QString>
#include <QStringList>

// The command line as taven9-cli reads it: the table of its options, each naming the commands it
// belongs to, the parser and the help, both made from that table and the table of commands.
struct ParsedCommandLine
{
    enum class Outcome
    {
        Run,
        Help,
        Version,
        Mistake,
    };
    Outcome outcome = Outcome::Run;
    CliOptions options;
    QString mistake; // names the argument and what it takes
};

// `arguments` without the program's name.
ParsedCommandLine parseCommandLine(const QStringList &arguments);

QString helpText();
