/*
 * Holds one read-only descriptor on a log, with the byte position reached and the identity of the
 * file behind it. Opening first drops the previous file, then keeps the new one only after it
 * proves to be a regular file, so a failed open leaves the object closed. Reads advance the
 * position, and a rewind sets it back to zero. Size and identity can be asked of the open file or,
 * through the static lookup, of whatever the name stands for now; comparing the two reveals a
 * replaced file.
 */
#include "followedfile.h"

#include "trendmessages.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

QString systemError(int error)
{
    return qt_error_string(error);
}

#ifndef Q_OS_WIN
// Called only once S_ISREG has failed, so the last return covers what none of the tests names.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QCoreApplication::translate("TrendMessages", "a directory");
    if (S_ISCHR(mode))
        return QCoreApplication::translate("TrendMessages", "a character device");
    if (S_ISBLK(mode))
        return QCoreApplication::translate("TrendMessages", "a block device");
    if (S_ISFIFO(mode))
        return QCoreApplication::translate("TrendMessages", "a FIFO");
    if (S_ISSOCK(mode))
        return QCoreApplication::translate("TrendMessages", "a socket");
    return QCoreApplication::translate("TrendMessages", "another kind of file");
}
#endif

} // namespace

FollowedFile::~FollowedFile()
{
    close();
}

void FollowedFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Back to -1, so a second close, as from open() or the destructor, does nothing.
    m_fd = -1;
    m_position = 0;
    m_identity = {};
}

#ifdef Q_OS_WIN

namespace {

bool handleIdentity(HANDLE handle, FileIdentity &identity, qint64 &size)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return false;
    identity.device = info.dwVolumeSerialNumber;
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 2
    // give 4294967298.
    identity.file = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    size = qint64((quint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return true;
}

// Shared for reading, writing and deleting: the watch goes on writing, and a log rotation may
// rename or remove the file while it is followed.
HANDLE openShared(const QString &path)
{
    return CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

bool FollowedFile::open(const QString &path, QString &error)
{
    close();
    const HANDLE handle = openShared(path);
    if (handle == INVALID_HANDLE_VALUE) {
        error = TrendMessages::cannotOpen(path, qt_error_string(int(GetLastError())));
        return false;
    }
    if (GetFileType(handle) != FILE_TYPE_DISK ||
        (GetFileAttributesW(reinterpret_cast<const wchar_t *>(path.utf16())) &
         FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(handle);
        error = TrendMessages::notRegularFile(
            path, QCoreApplication::translate("TrendMessages", "another kind of file"));
        return false;
    }
    qint64 size = 0;
    handleIdentity(handle, m_identity, size);
    // On success the descriptor owns the handle, and closing it closes both; only a failure leaves
    // the handle to be closed here. Binary mode keeps CR LF untranslated, so the counts read()
    // adds up match bytes in the file.
    m_fd = _open_osfhandle(intptr_t(handle), _O_RDONLY | _O_BINARY);
    if (m_fd < 0) {
        CloseHandle(handle);
        error = TrendMessages::cannotOpen(path, systemError(errno));
        return false;
    }
    return true;
}

bool FollowedFile::identify(const QString &path, FileIdentity &identity, qint64 &size)
{
    const HANDLE handle = openShared(path);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = handleIdentity(handle, identity, size);
    CloseHandle(handle);
    return known;
}

qint64 FollowedFile::size() const
{
    FileIdentity identity;
    qint64 size = -1;
    // The handle still belongs to the descriptor and must not be closed here.
    if (m_fd < 0 || !handleIdentity(HANDLE(_get_osfhandle(m_fd)), identity, size))
        return -1;
    return size;
}

#else

bool FollowedFile::open(const QString &path, QString &error)
{
    close();
    // Non-blocking, so that a FIFO does not hold the program in open() before it is refused.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = TrendMessages::cannotOpen(path, systemError(errno));
        return false;
    }
    struct stat info
    {
    };
    // Asks the descriptor, not the name, so the check holds for the file actually opened even if
    // the name changes meanwhile.
    if (::fstat(fd, &info) != 0) {
        // The message is built before ::close(), which may overwrite errno.
        error = TrendMessages::cannotOpen(path, systemError(errno));
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = TrendMessages::notRegularFile(path, kindOf(info.st_mode));
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_identity = FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
    return true;
}

bool FollowedFile::identify(const QString &path, FileIdentity &identity, qint64 &size)
{
    struct stat info
    {
    };
    // Follows symbolic links as ::open() does, so both give the target's identity. On failure the
    // outputs stay untouched.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    identity = FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
    size = qint64(info.st_size);
    return true;
}

qint64 FollowedFile::size() const
{
    struct stat info
    {
    };
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return -1;
    return qint64(info.st_size);
}

#endif

qint64 FollowedFile::read(char *buffer, qint64 size, QString &error)
{
    while (true) {
#ifdef Q_OS_WIN
        // _read() returns an int, so one call is capped at 1 GiB; a larger request just comes back
        // short.
        const int n = ::_read(m_fd, buffer, unsigned(qMin<qint64>(size, 1 << 30)));
#else
        const ssize_t n = ::read(m_fd, buffer, size_t(size));
#endif
        if (n >= 0) {
            m_position += n;
            return n;
        }
        // A signal interrupted the call before any data came, so it is simply repeated.
        if (errno == EINTR)
            continue;
        error = systemError(errno);
        return -1;
    }
}

bool FollowedFile::rewind()
{
#ifdef Q_OS_WIN
    if (::_lseeki64(m_fd, 0, SEEK_SET) != 0)
        return false;
#else
    if (::lseek(m_fd, 0, SEEK_SET) != 0)
        return false;
#endif
    // Reached only after the seek succeeded; otherwise the old position stands.
    m_position = 0;
    return true;
}
