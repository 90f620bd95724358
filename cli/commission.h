#pragma once

#include "settingsfile.h"

#include <QSet>
#include <QString>

// The report's rows so far: the addresses they gave, which are not given again. The file is
// made, with its header, when it is missing or empty; nothing when it cannot be read or
// written, and `error` then says why.
std::optional<QSet<int>> prepareReport(const QString &path, QString &error);

// The production line: for each free address of the range in turn, waits for a transmitter at
// the factory settings (the chosen station and rate), gives it the profile and the address,
// reads everything back and adds a row to the report; then waits for it to be taken off.
Session::Status commissionCommand(const CliOptions &options, Session &session,
                                  const StoredValues &profile, QSet<int> used);
