/*
 * Replaces a whole file in two steps: prepare() follows the name's links and picks a mode by
 * trying what the folder and the file allow, and save() writes by that mode. prepare() has to
 * succeed first, since it sets the m_mode and m_resolved that save() works from; without it save()
 * fails with EBADF. The mode is picked once, but on Unix save() looks at the name again each time
 * before it touches a file. chooseMode() and save() have a Windows body built on QSaveFile and a
 * Unix one built on a temporary file and rename().
 */
#include "filesaver.h"

#include "systemfile.h"
#include "userfile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_WIN
#include <QSaveFile>
#endif

namespace {

// Starts from system(), so the error number stays and the system's own words open the longer
// phrase; only the kind and the reason are replaced.
FileFailure contentLost(int errorNumber)
{
    FileFailure failure = FileFailure::system(errorNumber);
    failure.kind = FileFailure::Kind::ContentLost;
    failure.reason = QCoreApplication::translate(
                         "UserFile", "%1; it was being rewritten in place (its folder takes no new "
                                     "file), and its old content is gone")
                         .arg(failure.reason);
    return failure;
}

#ifndef Q_OS_WIN
QString folderOf(const QString &path)
{
    // Expects an absolute path: "/home/x/a.txt" gives "/home/x", while "/a.txt" has its slash at 0
    // and gives "/" rather than an empty string.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// A new file in the folder of `path`, made exclusively (no link or file of that name is
// followed or reused); its name in `name`. -1 with errno when the folder takes none.
int makeTemporary(const QString &path, QString &name)
{
    // Short enough for any file system's limit on a name, whatever the name it stands beside.
    const QString base =
        QStringLiteral(".") + path.mid(path.lastIndexOf(QLatin1Char('/')) + 1).left(100);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Only a name already taken is worth another try. Any other error ends the loop at once with
    // errno as open left it, and after 100 taken names errno is still EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix = QStringLiteral(".");
        for (int i = 0; i < 8; ++i)
            suffix +=
                QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
        name = folderOf(path) + QLatin1Char('/') + base + suffix;
        const int fd = SystemFile::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Empty when `path` is still missing or a regular file (`info` then filled when it is), else
// why it is not replaced.
std::optional<FileFailure> stillReplaceable(const QString &path, struct stat &info, bool &exists)
{
    exists = false;
    // lstat() does not follow links, so a link put at the resolved name since prepare() is seen as
    // a link and not as the file it leads to.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        return FileFailure::system(errno);
    }
    if (S_ISREG(info.st_mode)) {
        exists = true;
        return std::nullopt;
    }
    // The name is refused by now; it is resolved once more only to word the failure, by the type
    // found or by why resolving failed.
    FileFailure refused;
    const std::optional<ResolvedPath> resolved = resolveUserPath(path, refused);
    return resolved ? FileFailure::notRegular(resolved->type) : refused;
}
#endif

} // namespace

#ifdef Q_OS_WIN
FileSaver::Mode FileSaver::chooseMode(const ResolvedPath &resolved, FileFailure &failure)
{
    QSaveFile trial(resolved.path);
    // Opening a QSaveFile makes its temporary file, which proves that the folder takes one;
    // cancelWriting() drops it and the real file is not touched.
    if (trial.open(QIODevice::WriteOnly)) {
        trial.cancelWriting();
        return Mode::Replace;
    }
    failure.kind = FileFailure::Kind::System;
    failure.reason = trial.errorString();
    if (resolved.type != FileType::Regular)
        return Mode::None;
    QFile file(resolved.path);
    // Append keeps the content during this trial: WriteOnly alone would empty the file on opening.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        failure.reason = file.errorString();
        return Mode::None;
    }
    // The folder's refusal was noted above in case this trial failed too; a usable mode must not
    // leave it behind.
    failure = FileFailure();
    return Mode::InPlace;
}

bool FileSaver::save(const QByteArray &bytes, FileFailure &failure)
{
    switch (m_mode) {
    case Mode::None:
        failure = FileFailure::system(EBADF);
        return false;
    case Mode::StandardOutput:
        if (SystemFile::writeAll(1, bytes.constData(), bytes.size()) != bytes.size()) {
            failure = FileFailure::system(errno);
            return false;
        }
        return true;
    case Mode::Replace: {
        QSaveFile file(m_resolved);
        // The name changes hands only in commit(). When an earlier step fails, the QSaveFile goes
        // out of scope uncommitted and the old file stays.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
            !file.commit()) {
            failure.kind = FileFailure::Kind::System;
            failure.reason = file.errorString();
            return false;
        }
        return true;
    }
    case Mode::InPlace: {
        QFile file(m_resolved);
        // ReadWrite opens without emptying the file, so an open that fails costs nothing; resize()
        // then cuts off what a longer old file leaves at the end.
        if (!file.open(QIODevice::ReadWrite)) {
            failure.kind = FileFailure::Kind::System;
            failure.reason = file.errorString();
            return false;
        }
        const qint64 written = file.write(bytes);
        if (written != bytes.size() || !file.flush() || !file.resize(bytes.size())) {
            failure = contentLost(EIO);
            failure.reason = QCoreApplication::translate(
                                 "UserFile", "%1; it was being rewritten in place (its folder "
                                             "takes no new file), and its old content is gone")
                                 .arg(file.errorString());
            return false;
        }
        return true;
    }
    }
    return false;
}
#else
// Finds out by doing: a temporary file is made beside the name and removed again. A missing name
// skips the ownership check, as there is no file to rename over.
FileSaver::Mode FileSaver::chooseMode(const ResolvedPath &resolved, FileFailure &failure)
{
    const QByteArray name = QFile::encodeName(resolved.path);
    // A file of someone else's in a sticky folder cannot be renamed over, however writable.
    bool renamable = true;
    struct stat file
    {
    };
    if (resolved.type == FileType::Regular && ::lstat(name.constData(), &file) == 0) {
        struct stat folder
        {
        };
        // In a folder of mode 1777 owned by root, user 1000 may replace a file of their own but
        // not one of user 1001, which goes on to the in-place trial. A folder that cannot be
        // looked at counts as not renamable.
        renamable = ::geteuid() == 0 || file.st_uid == ::geteuid() ||
                    (::stat(QFile::encodeName(folderOf(resolved.path)).constData(), &folder) == 0 &&
                     (!(folder.st_mode & S_ISVTX) || folder.st_uid == ::geteuid()));
    }
    QString temporary;
    const int probe = renamable ? makeTemporary(resolved.path, temporary) : -1;
    // errno is kept here, before a later call can change it.
    const int folderError = renamable ? errno : EPERM;
    if (probe >= 0) {
        ::close(probe);
        ::unlink(QFile::encodeName(temporary).constData());
        return Mode::Replace;
    }
    // A missing file has nothing to rewrite in place, so the folder's refusal is final.
    if (resolved.type != FileType::Regular) {
        failure = FileFailure::system(folderError);
        return Mode::None;
    }
    // The file itself may still be writable: it is then rewritten where it stands.
    const int fd = SystemFile::open(resolved.path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        failure = FileFailure::system(errno);
        return Mode::None;
    }
    ::close(fd);
    return Mode::InPlace;
}

bool FileSaver::save(const QByteArray &bytes, FileFailure &failure)
{
    if (m_mode == Mode::None) {
        failure = FileFailure::system(EBADF);
        return false;
    }
    if (m_mode == Mode::StandardOutput) {
        if (SystemFile::writeAll(1, bytes.constData(), bytes.size()) != bytes.size()) {
            failure = FileFailure::system(errno);
            return false;
        }
        return true;
    }
    // Something else may have taken the name since it was prepared.
    struct stat old
    {
    };
    bool exists = false;
    if (const std::optional<FileFailure> refused = stillReplaceable(m_resolved, old, exists)) {
        failure = *refused;
        return false;
    }
    if (m_mode == Mode::InPlace) {
        // With O_NONBLOCK, a pipe that took the name in the meantime cannot hold the open up
        // waiting for a reader.
        const int fd = SystemFile::open(m_resolved, O_WRONLY | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            failure = FileFailure::system(errno);
            return false;
        }
        struct stat info
        {
        };
        // Asks about the open descriptor, not the name, so the answer holds for the very file that
        // is written next.
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            // Swapped for something else between the look and the open.
            failure = FileFailure::notRegular(FileType::Other);
            ::close(fd);
            return false;
        }
        const qint64 written = SystemFile::writeAll(fd, bytes.constData(), bytes.size());
        // Kept before close(), which may set errno itself.
        const int writeError = errno;
        if (written != bytes.size()) {
            ::close(fd);
            // Nothing of the old content has been overwritten when not a byte went.
            failure = written == 0 ? FileFailure::system(writeError) : contentLost(writeError);
            return false;
        }
        // The cut comes after the write: 10 new bytes over 25 old ones leave 15 to remove. Cutting
        // first would lose the old content even when not one byte could be written.
        if (SystemFile::truncate(fd, bytes.size()) != 0 || SystemFile::sync(fd) != 0) {
            failure = contentLost(errno);
            ::close(fd);
            return false;
        }
        // Some file systems report a failed write only on close, so its result counts as well.
        if (::close(fd) != 0) {
            failure = contentLost(errno);
            return false;
        }
        return true;
    }

    QString temporary;
    const int fd = makeTemporary(m_resolved, temporary);
    if (fd < 0) {
        failure = FileFailure::system(errno);
        return false;
    }
    const QByteArray temporaryName = QFile::encodeName(temporary);
    // Done on the descriptor before the rename, so the name never stands for a file with other
    // permissions. The mask 0777 leaves set-user-ID, set-group-ID and sticky bits out.
    if (exists) {
        // The file keeps its permissions, and for root its owner, as if it had been rewritten.
        ::fchmod(fd, old.st_mode & 0777);
        if (::geteuid() == 0) {
            [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
        }
    }
    const qint64 written = SystemFile::writeAll(fd, bytes.constData(), bytes.size());
    // From here `error` holds the first failure: later steps run only while it is 0, except
    // close(), which must run anyway but does not replace an earlier error.
    int error = written == bytes.size() ? 0 : errno;
    // On the disk before it takes the name: a power cut leaves the old file or the new one.
    if (error == 0 && SystemFile::sync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0) {
        // Writing and syncing may have taken a while, so the name is looked at again right before
        // rename(), which would replace a link without a word.
        if (const std::optional<FileFailure> refused = stillReplaceable(m_resolved, old, exists)) {
            ::unlink(temporaryName.constData());
            failure = *refused;
            return false;
        }
        if (::rename(temporaryName.constData(), QFile::encodeName(m_resolved).constData()) != 0)
            error = errno;
    }
    // Every failure up to the rename ends here with the temporary file removed and the name
    // untouched, hence System and not ContentLost.
    if (error != 0) {
        ::unlink(temporaryName.constData());
        failure = FileFailure::system(error);
        return false;
    }
    // The new name on the disk too.
    const int folder = SystemFile::open(folderOf(m_resolved), O_RDONLY | O_DIRECTORY);
    // A folder that cannot be opened or synced is no failure: the new file already has its name
    // and its content is synced.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}
#endif

bool FileSaver::prepare(const QString &path, FileFailure &failure)
{
    m_resolved.clear();
    if (namesStandardOutput(path)) {
        m_mode = Mode::StandardOutput;
        return true;
    }
    // Reset before the checks, so that a refused prepare() on a saver used before cannot leave
    // save() writing to the earlier file.
    m_mode = Mode::None;
    const std::optional<ResolvedPath> resolved =
        resolveRegularFile(path, MissingName::Allowed, failure);
    if (!resolved)
        return false;
    m_mode = chooseMode(*resolved, failure);
    if (m_mode == Mode::None)
        return false;
    m_resolved = resolved->path;
    return true;
}

bool FileSaver::saveFile(const QString &path, const QByteArray &bytes, FileFailure &failure)
{
    // save() runs only when prepare() succeeded, so `failure` comes from the step that stopped.
    FileSaver saver;
    return saver.prepare(path, failure) && saver.save(bytes, failure);
}
