#pragma once

#include <QString>

struct CliOptions;
class Session;

// Whether a device that goes away on `options.port` can be waited for: a COM port or a device
// path, not a line over the network.
bool waitsForReplug(const CliOptions &options);

// After the device has gone: tells so on standard error, then waits, blocked between looks, until
// the device that the port text names is there again (a by-id name finds it under its new node)
// and the port opens again. False when a signal ended the wait.
bool waitForReplug(const CliOptions &options, Session &session);

// The record of the time without readings, `seconds` long, as watch writes it.
QString gapRecord(bool json, double seconds);
