#pragma once

#include "exitstatus.h"

struct CliOptions;

// `taven9-cli doctor`: what stands between this user and the port, one finding a line, each with
// its fix where it fails; exit 0 when the port can be used, 3 when not.
ExitStatus runDoctor(const CliOptions &options);
