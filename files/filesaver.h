#pragma once

#include "filefailure.h"

#include <QByteArray>
#include <QString>

struct ResolvedPath;

// A whole file the user names (a backup, an exported picture), written so that it is the old
// file or the new one and never a device, a pipe or the target of a planted link:
// - "-" and /dev/stdout are standard output;
// - a name that exists must be a regular file once its links are followed (resolveUserPath);
// - where the folder takes a new file, the content goes to a new file beside it, made
//   exclusively and synced, that is renamed over the name: the old file stays whole until the new
//   one is, and keeps its permissions (and, for root, its owner);
// - where only the file itself may be written (a folder the user cannot write), it is rewritten
//   in place, and a failure then says that the old content is gone.
class FileSaver
{
public:
    enum class Mode
    {
        None, // not prepared, or refused
        StandardOutput,
        Replace,
        InPlace,
    };

    // Checks `path` and decides how it will be written, before anything else is done; writes
    // nothing and leaves nothing behind. False with `failure` saying why it cannot be written.
    bool prepare(const QString &path, FileFailure &failure);

    Mode mode() const { return m_mode; }
    bool toStandardOutput() const { return m_mode == Mode::StandardOutput; }
    // The name as prepared, links followed (empty for standard output).
    const QString &resolvedPath() const { return m_resolved; }

    // Makes `bytes` the whole file (again and again if need be: each save is whole). For
    // standard output the bytes are written to it as they are. False with `failure`: System when
    // the old file, if any, is as it was; ContentLost when it was rewritten in place and is not.
    bool save(const QByteArray &bytes, FileFailure &failure);

    // prepare() and save() at once.
    static bool saveFile(const QString &path, const QByteArray &bytes, FileFailure &failure);

private:
    // How the regular or missing file `resolved` can be written; None with `failure` when not.
    static Mode chooseMode(const ResolvedPath &resolved, FileFailure &failure);

    Mode m_mode = Mode::None;
    QString m_resolved;
};
