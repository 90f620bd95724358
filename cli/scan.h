#pragma once

#include "exitstatus.h"

#include <QList>
#include <QtGlobal>

class Console;
class TerminationSignals;
struct CliOptions;

// The rates a scan of all rates tries, the likely ones first.
QList<qint32> scanRates();

// The time a scan of `addresses` addresses at `rate` needs on the wire: each request and the
// reply it asks for, 10 bits a byte, with nothing between them.
qint64 scanFloorMs(int addresses, qint32 rate);

// Asks every station address of the options' range, at the chosen rate or at each of
// scanRates(), and prints a verdict for each. Returns the program's exit status: 0 when some
// station answered, 1 when none did, 3 when the port failed, 128 + n when signal n ended it.
ExitStatus runScan(const CliOptions &options, Console &console,
                   const TerminationSignals &termination);
