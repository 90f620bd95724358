#pragma once

#include "filefailure.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The names that stand for the standard streams wherever a file is written or read: "-" and
// /dev/stdout (/dev/stdin), which work as they do for any Unix tool whatever the standard
// stream is (a pipe, a terminal, a file).
bool namesStandardOutput(const QString &path);
bool namesStandardInput(const QString &path);

// `path` with every symbolic link along it followed as the kernel's protected_symlinks rule
// does: a link in a sticky, world-writable folder is followed only when it belongs to the user
// or to the folder's owner. The result names the same entry without a link anywhere along it
// (absolute); its last part may be missing (a new file). `type` is what that last part is.
// Nothing when a part cannot be looked at, a folder along it is missing, or a link may not be
// followed (UnsafeLink, saying whose link in which folder).
struct ResolvedPath
{
    QString path;
    FileType type = FileType::Missing;
};
std::optional<ResolvedPath> resolveUserPath(const QString &path, FileFailure &failure);

// resolveUserPath, refused (NotRegular) unless the name stands for a regular file or, where
// `missing` allows, for nothing yet.
enum class MissingName
{
    Refused,
    Allowed,
};
std::optional<ResolvedPath> resolveRegularFile(const QString &path, MissingName missing,
                                               FileFailure &failure);

// Whether standard input may stand in for a file ("-", /dev/stdin).
enum class StandardInput
{
    NotOffered,
    Offered,
};

// The whole of the file `path`, at most `maxBytes` of it: opened without waiting (a FIFO or a
// device never blocks the open), refused unless it is a regular file, or standard input where
// that is offered. A bigger file is refused with TooLarge, the cap in the reason ("is larger
// than 1 MiB"). Nothing is kept open.
std::optional<QByteArray> readUserFile(const QString &path, qint64 maxBytes, FileFailure &failure,
                                       StandardInput standardInput = StandardInput::NotOffered);

// A size as messages give it: "1 MiB", "64 KiB", "300 bytes".
QString sizeText(qint64 bytes);

// The UTF-8 byte-order mark that Windows programs (Excel) put at the start of a text file; every
// reader takes a file with and without it, and new text files start with it on Windows only.
inline constexpr QByteArrayView Utf8ByteOrderMark("\xEF\xBB\xBF");
QByteArrayView withoutByteOrderMark(QByteArrayView bytes);
constexpr bool newTextFilesHaveByteOrderMark()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}
