#pragma once

struct CliOptions;

// Carries out the command of `options` and returns the program's exit status: 0 done, 1 no valid
// reply, 3 the port failed, 128 + the signal's number when one ended it.
int runCli(const CliOptions &options);
