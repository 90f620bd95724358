#include "logfile.h"

#include "systemfile.h"
#include "userfile.h"

#include <QElapsedTimer>
#include <QThread>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <sys/file.h>
#endif

namespace {

constexpr int AppendFlags = O_WRONLY | O_APPEND | SystemFile::NoFollow | SystemFile::NoWait;

#ifndef Q_OS_WIN
// The lock under which an empty file gets its header. Another program may hold it (two watches
// starting on one log, or a program of someone else's): it is waited for a little, then the
// header goes without it rather than the log waiting for ever.
class HeaderLock
{
public:
    explicit HeaderLock(int fd) : m_fd(fd)
    {
        QElapsedTimer waited;
        waited.start();
        while (!(m_locked = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0) && errno == EWOULDBLOCK &&
               waited.elapsed() < 2000)
            QThread::msleep(5);
    }
    ~HeaderLock()
    {
        if (m_locked)
            ::flock(m_fd, LOCK_UN);
    }
    HeaderLock(const HeaderLock &) = delete;
    HeaderLock &operator=(const HeaderLock &) = delete;

private:
    int m_fd;
    bool m_locked = false;
};
#endif

// The last byte of the file, or -1 when it is empty or cannot be read (opened to write only).
int lastByte(int fd, qint64 size)
{
    if (size <= 0)
        return -1;
    char byte = 0;
#ifdef Q_OS_WIN
    if (::_lseeki64(fd, size - 1, SEEK_SET) < 0 || ::_read(fd, &byte, 1) != 1)
        return -1;
#else
    if (::pread(fd, &byte, 1, off_t(size - 1)) != 1)
        return -1;
#endif
    return static_cast<unsigned char>(byte);
}

} // namespace

LogFile::~LogFile()
{
    close();
}

void LogFile::close()
{
    if (m_fd >= 0 && !m_standardOutput)
        SystemFile::close(m_fd);
    m_fd = -1;
    m_standardOutput = false;
    m_created = false;
    m_unfinished = false;
}

bool LogFile::open(const QString &path, const QByteArray &header, FileFailure &failure)
{
    close();
    if (namesStandardOutput(path)) {
        // A stream gets the header unless it goes on a file that already holds rows.
        SystemFile::Status info{};
        const bool holdsRows =
            SystemFile::status(1, info) == 0 && SystemFile::isRegular(info) && info.st_size > 0;
        if (!holdsRows && !header.isEmpty() &&
            SystemFile::writeAll(1, header.constData(), header.size()) != header.size()) {
            failure = FileFailure::system(errno);
            return false;
        }
        m_fd = 1;
        m_standardOutput = true;
        return true;
    }
    const std::optional<ResolvedPath> resolved =
        resolveRegularFile(path, MissingName::Allowed, failure);
    if (!resolved)
        return false;
    int fd = -1;
    if (resolved->type == FileType::Missing) {
        fd = SystemFile::open(resolved->path, AppendFlags | O_CREAT | O_EXCL);
        if (fd < 0 && errno != EEXIST) {
            failure = FileFailure::system(errno);
            return false;
        }
        m_created = fd >= 0;
    }
    if (fd < 0) {
        // Read too where it may be, to see how the file ends.
        fd = SystemFile::open(resolved->path, (AppendFlags & ~O_WRONLY) | O_RDWR);
        if (fd < 0 && (errno == EACCES || errno == EPERM))
            fd = SystemFile::open(resolved->path, AppendFlags);
        if (fd < 0) {
            failure = FileFailure::system(errno);
            return false;
        }
    }
    m_fd = fd;
    SystemFile::Status info{};
    if (SystemFile::status(fd, info) != 0 || !SystemFile::isRegular(info)) {
        // Swapped for something else between the look and the open.
        failure = FileFailure::notRegular(FileType::Other);
        close();
        return false;
    }
    const auto refuse = [&](int error) {
        failure = FileFailure::system(error);
#ifndef Q_OS_WIN
        // A file made here, which took nothing, goes again; one that someone else has taken
        // since is left alone.
        struct stat named
        {
        };
        const QByteArray name = QFile::encodeName(resolved->path);
        if (m_created && ::lstat(name.constData(), &named) == 0 && named.st_ino == info.st_ino &&
            named.st_dev == info.st_dev && named.st_size == 0)
            ::unlink(name.constData());
#endif
        close();
        return false;
    };
    if (info.st_size == 0 && !header.isEmpty()) {
#ifdef Q_OS_WIN
        if (SystemFile::writeAll(fd, header.constData(), header.size()) != header.size())
            return refuse(errno);
#else
        // One header, whichever of two programs starting on one file at once comes first.
        const HeaderLock lock(fd);
        if (::fstat(fd, &info) != 0)
            return refuse(errno);
        if (info.st_size == 0) {
            const qint64 written = SystemFile::writeAll(fd, header.constData(), header.size());
            if (written != header.size()) {
                const int error = errno;
                if (written > 0 && SystemFile::truncate(fd, 0) != 0)
                    m_unfinished = true;
                return refuse(error);
            }
            return true;
        }
#endif
    }
    // A last row without a line end (a file edited by hand, a full disk before) is ended, so
    // the first row starts a line of its own; otherwise a write of nothing, which the system may
    // refuse as it would refuse a row.
    const int last = lastByte(fd, info.st_size);
    if (last >= 0 && last != '\n') {
        if (SystemFile::writeAll(fd, "\n", 1) != 1)
            return refuse(errno);
    } else if (SystemFile::write(fd, "", 0) < 0) {
        return refuse(errno);
    }
    return true;
}

bool LogFile::append(const QByteArray &row, FileFailure &failure)
{
    if (m_fd < 0) {
        failure = FileFailure::system(EBADF);
        return false;
    }
    const QByteArray bytes = m_unfinished ? QByteArray("\n") + row : row;
    // One write a row: with O_APPEND it lands whole at the end, and the kernel has it at once.
    const qint64 first = SystemFile::write(m_fd, bytes.constData(), bytes.size());
    if (first == bytes.size()) {
        m_unfinished = false;
        return true;
    }
    if (first < 0) {
        failure = FileFailure::system(errno);
        return false;
    }
    // A short write (a file system or a quota that just filled up): the rest is tried, which
    // either goes or says why not.
    const qint64 rest = SystemFile::writeAll(m_fd, bytes.constData() + first, bytes.size() - first);
    if (first + rest == bytes.size()) {
        m_unfinished = false;
        return true;
    }
    failure = FileFailure::system(errno);
    const qint64 written = first + rest;
    if (written == 0)
        return false;
    // What went of the row is cut back out, so that the file holds whole lines only.
    SystemFile::Status info{};
    if (!m_standardOutput && SystemFile::status(m_fd, info) == 0 && info.st_size >= written &&
        SystemFile::truncate(m_fd, info.st_size - written) == 0) {
        return false;
    }
    m_unfinished = bytes.at(written - 1) != '\n';
    return false;
}
