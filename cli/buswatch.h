#pragma once

#include "exitstatus.h"

#include <QString>
#include <QtGlobal>

class Console;
class CsvLog;
class TerminationSignals;
class WatchOutputs;
struct CliOptions;

// The shortest period in which one line at `rate` can read the temperatures of `stations`
// stations, one after the other: each request and reply on the wire and the wait's margin, or
// the fixed window when one is given.
qint64 busPeriodFloorMs(int stations, qint32 rate, qint64 windowMs = 0);

// A watch of the options' stations made ready before anything is sent: the period checked
// against the line's floor, the station of --address when no list is given, the broker's and the
// metrics' files checked, the log opened. Returns why it cannot start; empty when it can.
QString prepareBusWatch(CliOptions &options, CsvLog &log, WatchOutputs &outputs);

// Reads the temperatures of every station of the options, one request at a time on the one line,
// once a period; a station that stays silent is reported missing and asked again less and less
// often until it answers. With a log file, every reading and every gap becomes a row; rows the
// log does not take are said (at most once a minute), the watch goes on, and the program ends
// with OutputFailed (fileOutputLost). With `outputs`, every reading and gap goes to them too, and
// they end cleanly whatever ends the watch; their follower, if any, shows the readings instead of
// the lines on standard output, and ends the watch with status 0 when it wants. Returns the
// program's exit status: 0 done, 1 no station ever answered, 3 the port failed (without a log), 128
// + n when signal n ended it.
ExitStatus runBusWatch(const CliOptions &options, Console &console,
                       const TerminationSignals &termination, CsvLog *log,
                       WatchOutputs *outputs = nullptr);
