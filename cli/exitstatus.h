#pragma once

#include "terminationsignals.h"

// How taven9-cli ends, as a script tests it: the same numbers in every language and for every
// command.
enum class ExitStatus : int
{
    Done = 0,
    NoValidReply = 1, // none after the retries, or nothing found; doctor: usable, nothing answered
    Mistake = 2,      // on the command line, in a file given or the file refused: nothing was sent
    PortFailed = 3,   // it cannot be opened, or went away; doctor: not usable
    NotApplied = 4,   // a setting written (echoed) but not in force
    NotAnswering = 5, // written, and then no reply with the new settings or the old
    OutputFailed = 6, // standard output or standard error could not take what was written, or
                      // a file the user named (a log, a report, a backup) lost what was for it
    // 128 + n: ended by signal n
};

// The status a shell reports for a program that signal `signal` ended.
inline ExitStatus endedBySignal(int signal)
{
    return ExitStatus(TerminationSignals::exitStatus(signal));
}
