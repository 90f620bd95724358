#pragma once

#include "exitstatus.h"

#include <QString>

// Text to the terminal, UTF-8, flushed at once so that a pipe sees each line as it comes. A write
// that does not go out whole is remembered, and the program ends: a script must not take an
// empty or cut result for success.
void writeOut(const QString &text);
void writeErr(const QString &text);

// The system's error number of the first write that failed, 0 while every write has gone out.
int outputError();

// The exit status once output has failed: 128 + SIGPIPE for a reader that went away, as a shell
// reports a pipeline's writer, else OutputFailed, also when a file the user named lost what was
// to go into it (fileOutputLost). `status` when every write went out.
ExitStatus statusAfterOutput(ExitStatus status);

// A file the user named (a log, a report, a backup) did not take what was written to it, and
// the message has said so: the program goes on, and ends with OutputFailed.
void fileOutputLost();

// Standard streams that were closed at start are held open on /dev/null for reading, so that
// no file the program opens (the serial port) takes their number, and a write to them fails.
void holdStandardStreams();
