/*
 * Turns a name from the user into an absolute path and a file type, and reads a whole file through
 * it under a size cap. A read first settles whether the name means standard input; otherwise the
 * name is resolved, held to a regular file, opened, and checked once more on the open descriptor
 * before its bytes are collected. The two checks belong together, because the entry may be
 * replaced between the look and the open. Failures come back as an empty optional with `failure`
 * filled in; on success `failure` is left untouched.
 */
#include "userfile.h"

#include "systemfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>

#ifndef Q_OS_WIN
#include <cstdlib>
#include <pwd.h>
#endif

namespace {

#ifndef Q_OS_WIN
FileType typeOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileType::Regular;
    if (S_ISDIR(mode))
        return FileType::Directory;
    if (S_ISCHR(mode))
        return FileType::CharacterDevice;
    if (S_ISBLK(mode))
        return FileType::BlockDevice;
    if (S_ISFIFO(mode))
        return FileType::Fifo;
    if (S_ISSOCK(mode))
        return FileType::Socket;
    return FileType::Other;
}

// Falls back to the number when the user database has no entry, so a refusal can still say whose
// link it was.
QString userName(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

// Links are followed at most this often on one path, as the kernel allows.
constexpr int MaxLinks = 40;
#endif

// What standard input holds, at most `maxBytes` + 1 of it.
std::optional<QByteArray> readStream(int fd, qint64 maxBytes, FileFailure &failure)
{
    QByteArray bytes;
    constexpr qint64 Chunk = 64 * 1024;
    for (;;) {
        // Asks for one byte past the cap, which tells a full file from one too large. With a cap
        // of 100, a file of 100 bytes leaves room for 1 more and the next read returns 0; a longer
        // one reaches 101, room drops to 0 and the size check below refuses it.
        const qint64 room = qMin(Chunk, maxBytes + 1 - bytes.size());
        if (room <= 0)
            break;
        const qsizetype had = bytes.size();
        bytes.resize(had + room);
        const qint64 n = SystemFile::read(fd, bytes.data() + had, room);
        if (n < 0) {
            failure = FileFailure::system(errno);
            return std::nullopt;
        }
        // A read may return less than the room made for it; the unused tail must go, or filler
        // bytes would end up between two chunks.
        bytes.resize(had + n);
        if (n == 0)
            break;
    }
    if (bytes.size() > maxBytes) {
        failure.kind = FileFailure::Kind::TooLarge;
        failure.reason =
            QCoreApplication::translate("UserFile", "is larger than %1").arg(sizeText(maxBytes));
        return std::nullopt;
    }
    return bytes;
}

} // namespace

bool namesStandardOutput(const QString &path)
{
    // Only these exact spellings match, so a file that is really called "-" can still be reached
    // as "./-".
    return path == QLatin1String("-") || path == QLatin1String("/dev/stdout");
}

bool namesStandardInput(const QString &path)
{
    return path == QLatin1String("-") || path == QLatin1String("/dev/stdin");
}

#ifdef Q_OS_WIN
std::optional<ResolvedPath> resolveUserPath(const QString &path, FileFailure &failure)
{
    if (path.isEmpty()) {
        failure = FileFailure::system(ENOENT);
        return std::nullopt;
    }
    const QFileInfo info(path);
    // Made absolute by its text alone; no link is resolved in this variant.
    ResolvedPath resolved{info.absoluteFilePath(), FileType::Missing};
    if (info.isFile())
        resolved.type = FileType::Regular;
    else if (info.isDir())
        resolved.type = FileType::Directory;
    else if (info.exists())
        resolved.type = FileType::Other; // NUL, COM1, CON
    else if (!info.absoluteDir().exists()) {
        // A missing name passes only when its folder exists, so that a new file can be made there.
        failure = FileFailure::system(ENOENT);
        return std::nullopt;
    }
    return resolved;
}
#else
// Walks the name part by part, keeping the parts still to visit in a list. A link is replaced in
// that list by the parts of its target, so they pass the same checks as those the user typed.
std::optional<ResolvedPath> resolveUserPath(const QString &path, FileFailure &failure)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty()) {
        failure = FileFailure::system(ENOENT);
        return std::nullopt;
    }
    // `done` is the folder reached so far, without a link along it ("" for the root): ".." is
    // then its parent by the name alone.
    QByteArray done;
    if (!name.startsWith('/')) {
        char *current = ::getcwd(nullptr, 0);
        if (!current) {
            failure = FileFailure::system(errno);
            return std::nullopt;
        }
        done = current;
        std::free(current);
        // The root is kept as "" because each step adds its own '/'; "/" would give "//name".
        if (done == "/")
            done.clear();
    }
    QList<QByteArray> parts = name.split('/');
    // Splitting loses the meaning of a trailing slash or dot, so it is noted here: "new.txt/" may
    // not be missing, and may not be a regular file either.
    const bool wantsFolder = name.endsWith('/') || name.endsWith("/.") || name.endsWith("/..") ||
                             name == "." || name == "..";
    int links = 0;
    struct stat info
    {
    };
    while (!parts.isEmpty()) {
        const QByteArray part = parts.takeFirst();
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            // "/a/b" is cut at index 2 to "/a", and "/a" at 0 to the root. At the root no slash is
            // found, and the lower bound of 0 keeps it there.
            done.truncate(qMax<qsizetype>(done.lastIndexOf('/'), 0));
            continue;
        }
        bool last = true;
        for (const QByteArray &after : parts)
            last = last && (after.isEmpty() || after == ".");
        // The last part of the name as given, not one that a link led to.
        const bool given = links == 0 && last;
        const QByteArray candidate = done + '/' + part;
        if (::lstat(candidate.constData(), &info) != 0) {
            // Through a link whose target does not exist yet, the path returned is the target's,
            // not the link's.
            if (errno == ENOENT && last && !wantsFolder)
                return ResolvedPath{QFile::decodeName(candidate), FileType::Missing};
            failure = FileFailure::system(errno);
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) {
            if (!last && !S_ISDIR(info.st_mode)) {
                failure = FileFailure::system(ENOTDIR);
                return std::nullopt;
            }
            done = candidate;
            continue;
        }
        // Also ends links that lead to each other: the 41st is refused with ELOOP.
        if (++links > MaxLinks) {
            failure = FileFailure::system(ELOOP);
            return std::nullopt;
        }
        // The rule of protected_symlinks: in a sticky, world-writable folder (/tmp) a link is
        // followed only when it is the user's own or the folder owner's, so that no other user
        // can lead a program elsewhere by planting one there.
        struct stat folder
        {
        };
        if (::stat(done.isEmpty() ? "/" : done.constData(), &folder) != 0) {
            failure = FileFailure::system(errno);
            return std::nullopt;
        }
        // Both bits must be set, as in mode 1777; either one alone does not make the folder
        // shared.
        const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
        if (info.st_uid != ::geteuid() && shared && folder.st_uid != info.st_uid) {
            failure.kind = FileFailure::Kind::UnsafeLink;
            failure.reason =
                given ? QCoreApplication::translate(
                            "UserFile", "is a symbolic link of user %1 in a sticky folder that "
                                        "anyone may write to; such a link is not followed")
                            .arg(userName(info.st_uid))
                      : QCoreApplication::translate(
                            "UserFile", "leads through a symbolic link of user %1 in a sticky "
                                        "folder that anyone may write to; such a link is not "
                                        "followed")
                            .arg(userName(info.st_uid));
            return std::nullopt;
        }
        // One byte more than the link's reported size: a result that fills the whole buffer may
        // have been cut short, so the part is looked at again. Each such retry counts as a link,
        // which keeps the loop finite.
        QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        const ssize_t length =
            ::readlink(candidate.constData(), target.data(), size_t(target.size()));
        if (length < 0) {
            failure = FileFailure::system(errno);
            return std::nullopt;
        }
        if (length >= target.size()) {
            // Changed under us: a new look finds it as it is now.
            parts.prepend(part);
            continue;
        }
        target.truncate(length);
        // An absolute target starts again from the root; a relative one goes on from the folder
        // holding the link, which `done` still names. In /a, a link to "../b" thus leads to /b.
        if (target.startsWith('/'))
            done.clear();
        QList<QByteArray> through = target.split('/');
        parts = through + parts;
    }
    const QByteArray whole = done.isEmpty() ? QByteArray("/") : done;
    // `info` may describe another entry by now, or nothing: after "a/.." it holds a, and for "."
    // no part was looked at.
    if (::stat(whole.constData(), &info) != 0) {
        failure = FileFailure::system(errno);
        return std::nullopt;
    }
    if (wantsFolder && !S_ISDIR(info.st_mode)) {
        failure = FileFailure::system(ENOTDIR);
        return std::nullopt;
    }
    return ResolvedPath{QFile::decodeName(whole), typeOf(info.st_mode)};
}
#endif

std::optional<ResolvedPath> resolveRegularFile(const QString &path, MissingName missing,
                                               FileFailure &failure)
{
    std::optional<ResolvedPath> resolved = resolveUserPath(path, failure);
    if (!resolved)
        return std::nullopt;
    // Answered before the type check, so an absent file is reported as not found rather than as
    // not regular.
    if (resolved->type == FileType::Missing && missing == MissingName::Refused) {
        failure = FileFailure::system(ENOENT);
        return std::nullopt;
    }
    if (resolved->type != FileType::Missing && resolved->type != FileType::Regular) {
        failure = FileFailure::notRegular(resolved->type);
        return std::nullopt;
    }
    return resolved;
}

std::optional<QByteArray> readUserFile(const QString &path, qint64 maxBytes, FileFailure &failure,
                                       StandardInput standardInput)
{
    // Standard input skips the regular-file check, since it may be a pipe or terminal, but keeps
    // the size cap. It is not closed here.
    if (standardInput == StandardInput::Offered && namesStandardInput(path))
        return readStream(0, maxBytes, failure);
    const std::optional<ResolvedPath> resolved =
        resolveRegularFile(path, MissingName::Refused, failure);
    if (!resolved)
        return std::nullopt;
    // Without waiting: what stands there now may be a FIFO, put there since the look.
    const int fd =
        SystemFile::open(resolved->path, O_RDONLY | SystemFile::NoFollow | SystemFile::NoWait);
    if (fd < 0) {
        failure = FileFailure::system(errno);
        return std::nullopt;
    }
    // Asks the descriptor, not the path, so the answer is about the very file that will be read.
    SystemFile::Status info{};
    std::optional<QByteArray> bytes;
    if (SystemFile::status(fd, info) != 0)
        failure = FileFailure::system(errno);
#ifdef Q_OS_WIN
    else if (!SystemFile::isRegular(info))
        failure = FileFailure::notRegular(FileType::Other);
#else
    else if (!SystemFile::isRegular(info))
        failure = FileFailure::notRegular(typeOf(info.st_mode));
#endif
    else
        bytes = readStream(fd, maxBytes, failure);
    // Reached on success and failure alike; errno was already stored in `failure`, so closing
    // cannot disturb it.
    SystemFile::close(fd);
    return bytes;
}

// Uses a larger unit only when it divides evenly, so the size shown is exact: 1048576 gives "1
// MiB", 1572864 gives "1536 KiB", and 1536 stays in bytes.
QString sizeText(qint64 bytes)
{
    constexpr qint64 KiB = 1024;
    constexpr qint64 MiB = KiB * KiB;
    if (bytes >= MiB && bytes % MiB == 0)
        return QCoreApplication::translate("UserFile", "%1 MiB").arg(bytes / MiB);
    if (bytes >= KiB && bytes % KiB == 0)
        return QCoreApplication::translate("UserFile", "%1 KiB").arg(bytes / KiB);
    return QCoreApplication::translate("UserFile", "%n byte(s)", nullptr, int(bytes));
}

// The result is a view into the caller's bytes, valid only as long as they are. One mark at most
// is removed.
QByteArrayView withoutByteOrderMark(QByteArrayView bytes)
{
    return bytes.startsWith(Utf8ByteOrderMark) ? bytes.sliced(Utf8ByteOrderMark.size()) : bytes;
}
