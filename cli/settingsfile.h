#pragma once

#include "session.h"
#include "settingsdocument.h"

#include <QList>
#include <QString>
#include <optional>

// The values of the settings file `path` ("-" standard input), every one checked: nothing when
// it cannot be read (no regular file, larger than 1 MiB), is not what `kind` asks for, or holds a
// value that cannot be written; `error` then names the file, the field and what it takes. The
// check of its bytes is parseSettingsFile's.
std::optional<StoredValues> readSettingsFile(const QString &path, SettingsFileKind kind,
                                             QString &error);
// Whether a backup can go to `file` (empty: standard output), before anything is sent: a name
// that exists must be a regular file, a link one that may be followed, and the file or its
// folder writable; `error` says why not.
bool checkBackupFile(const QString &file, QString &error);

// Reads every setting in register order; a setting that cannot be read is told, by its name.
Session::Status readStoredValues(Session &session, StoredValues &values);

// A setting whose value is to change, and how its write fared.
struct SettingChange
{
    const StoredSetting *stored;
    quint16 from;
    quint16 to;
    std::optional<QString> status; // applied, not applied, ...; none before it is written
};

// The changes that bring `current` to `wanted`, in the order they are written: by the restore
// step of each setting (the ordinary settings, then the protocol, the station address and the
// rate last), in register order within a step. A setting that `wanted`
// lacks or that already holds its value is left alone, the address too unless `withAddress`.
QList<SettingChange> changesFor(const StoredValues &current, const StoredValues &wanted,
                                bool withAddress);

// Writes the changes in order, each followed as `set` follows (unless not `follow`), and stops at
// the first that fails. `command` names them in messages ("restore").
Session::Status writeChanges(Session &session, QList<SettingChange> &changes, bool follow,
                             const QString &command);

// `backup [FILE]` and `restore FILE` with `file`, its values read beforehand. A backup that
// cannot be written is said, and the program's status says so (fileOutputLost).
Session::Status backupCommand(const CliOptions &options, Session &session);
Session::Status restoreCommand(const CliOptions &options, Session &session,
                               const StoredValues &file);
