#pragma once

// The few system calls the files library makes, the same on Linux and Windows (whose C library
// has them under other names). Internal to files/.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace SystemFile {

#ifdef Q_OS_WIN
// No line-end translation, not inherited by programs started later; Windows has neither links
// that a user may plant nor FIFOs in the file name space, nor opens that wait.
constexpr int Binary = O_BINARY | O_NOINHERIT;
constexpr int NoFollow = 0;
constexpr int NoWait = 0;
using Status = struct _stat64;
inline int open(const QString &path, int flags, int mode = _S_IREAD | _S_IWRITE)
{
    return ::_wopen(reinterpret_cast<const wchar_t *>(path.utf16()), flags | Binary, mode);
}
inline qint64 read(int fd, char *data, qint64 size)
{
    return ::_read(fd, data, unsigned(qMin<qint64>(size, 1 << 30)));
}
inline qint64 write(int fd, const char *data, qint64 size)
{
    return ::_write(fd, data, unsigned(qMin<qint64>(size, 1 << 30)));
}
inline int close(int fd)
{
    return ::_close(fd);
}
inline int status(int fd, Status &info)
{
    return ::_fstat64(fd, &info);
}
inline bool isRegular(const Status &info)
{
    return (info.st_mode & _S_IFMT) == _S_IFREG;
}
inline int truncate(int fd, qint64 size)
{
    return ::_chsize_s(fd, size) == 0 ? 0 : -1;
}
inline int sync(int fd)
{
    return ::_commit(fd);
}
#else
constexpr int Binary = O_CLOEXEC | O_NOCTTY;
constexpr int NoFollow = O_NOFOLLOW;
constexpr int NoWait = O_NONBLOCK;
using Status = struct stat;
inline int open(const QString &path, int flags, int mode = 0666)
{
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), flags | Binary, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}
inline qint64 read(int fd, char *data, qint64 size)
{
    qint64 n;
    do
        n = ::read(fd, data, size_t(size));
    while (n < 0 && errno == EINTR);
    return n;
}
inline qint64 write(int fd, const char *data, qint64 size)
{
    qint64 n;
    do
        n = ::write(fd, data, size_t(size));
    while (n < 0 && errno == EINTR);
    return n;
}
inline int close(int fd)
{
    return ::close(fd);
}
inline int status(int fd, Status &info)
{
    return ::fstat(fd, &info);
}
inline bool isRegular(const Status &info)
{
    return S_ISREG(info.st_mode);
}
inline int truncate(int fd, qint64 size)
{
    return ::ftruncate(fd, off_t(size));
}
inline int sync(int fd)
{
    return ::fsync(fd);
}
#endif

// Writes all of `bytes` from where the file stands; the count written, with errno set when it is
// short (ENOSPC when the system gave a short count without a reason).
inline qint64 writeAll(int fd, const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 n = write(fd, data + done, size - done);
        if (n < 0)
            return done;
        if (n == 0) {
            errno = ENOSPC;
            return done;
        }
        done += n;
    }
    return done;
}

} // namespace SystemFile
