#pragma once

#include "exitstatus.h"

struct CliOptions;

// `taven9-cli doctor`: what stands between this user and the port, one finding a line, each with
// its fix where it fails; exit 0 when the port can be used and the transmitter at --address
// answered at --baud, 1 when it can be used and nothing answered, 3 when it cannot be used.
ExitStatus runDoctor(const CliOptions &options);
