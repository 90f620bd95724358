#pragma once

#include "programrun.h"
#include "simprocess.h"

#include <QString>
#include <QStringList>

// taven9-cli (its path in $TAVEN9_CLI), run as the real program.

inline QString cliPath()
{
    return qEnvironmentVariable("TAVEN9_CLI");
}

// The real program, to its end; a PortsDirectory of the test is its ports directory too.
inline ProgramRun runCli(const QStringList &arguments)
{
    return runProgram(cliPath(), arguments);
}

// taven9-cli on the transmitter's terminal, by its path.
inline ProgramRun onSim(SimProcess &sim, const QStringList &arguments)
{
    return runCli(QStringList{QStringLiteral("--port"), sim.slavePath()} + arguments);
}

// Arguments as a line of words.
inline QStringList args(const char *line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
