#pragma once

#include "exitstatus.h"

#include <QList>
#include <QString>
#include <QStringList>

struct CliOptions;

// The commands of taven9-cli, in the order that the help and the messages list them.
enum class CommandId
{
    Read,
    Set,
    Watch,
    Search,
    Scan,
    Ports,
    Backup,
    Restore,
    Commission,
    Doctor,
};

// A word of a command's help and what it stands for (a setting's name and what it is).
struct HelpTerm
{
    QString term;
    QString text;
};

// One command: its name and its operands, its help, how its operands and options are checked and
// how it runs. Each option names the commands it belongs to (clioptions.cpp).
struct Command
{
    CommandId id;
    const char *name;
    const char *operands; // as the help shows them: "NAME...", "[FILE]"; empty for none
    // What it does, before its own options in the help; what each operand may be; what comes
    // after its options (nullptr: nothing).
    QString (*summary)();
    QList<HelpTerm> (*terms)();
    QString (*details)();
    // Keeps the operands after the command's name; a message when they are wrong.
    QString (*takeOperands)(CliOptions &options, const QStringList &operands);
    // Checks the options once all are read; a message when they do not go together (nullptr:
    // every option it takes goes with every other).
    QString (*check)(CliOptions &options);
    // Carries out the command, from the options' check to the end.
    ExitStatus (*run)(const CliOptions &options);
};

const QList<Command> &commands();
const Command *commandNamed(const QString &name);
const Command &command(CommandId id);

// Why the line of `options.port` cannot run at a rate of the command line's choosing (a rate
// given, or a rate search); empty when it can.
QString rateFixedRefusal(const CliOptions &options);

// Carries out the command of `options`.
ExitStatus runCli(const CliOptions &options);
