#include "statsfile.h"

#include "simoptions.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Empty when `path` is absent or a regular file, else why it may not be replaced.
std::string notReplaceable(const std::string &path)
{
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT ? std::string() : std::strerror(errno);
    if (S_ISREG(info.st_mode))
        return {};
    const QString what =
        S_ISLNK(info.st_mode)    ? QCoreApplication::translate("StatsFile", "a symbolic link")
        : S_ISDIR(info.st_mode)  ? QCoreApplication::translate("StatsFile", "a directory")
        : S_ISCHR(info.st_mode)  ? QCoreApplication::translate("StatsFile", "a character device")
        : S_ISBLK(info.st_mode)  ? QCoreApplication::translate("StatsFile", "a block device")
        : S_ISFIFO(info.st_mode) ? QCoreApplication::translate("StatsFile", "a named pipe")
        : S_ISSOCK(info.st_mode) ? QCoreApplication::translate("StatsFile", "a socket")
                                 : QCoreApplication::translate("StatsFile", "not a regular file");
    return simText(QCoreApplication::translate("StatsFile",
                                               "exists and is %1; only a regular file is replaced"),
                   {what.toStdString()});
}

// A new file beside `path`, made exclusively; its name in `name`. -1 with errno on failure.
int makeTemporary(const std::string &path, std::string &name)
{
    std::vector<char> pattern(path.begin(), path.end());
    for (char c : std::string(".XXXXXX"))
        pattern.push_back(c);
    pattern.push_back('\0');
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) {
        name = pattern.data();
        // Readable by others, as a file written with fopen() would be.
        ::fchmod(fd, 0644);
    }
    return fd;
}

std::string failure(const std::string &path, const std::string &reason)
{
    return "--stats " + path + ": " + reason;
}

} // namespace

bool statsFileUsable(const std::string &path, std::string &error)
{
    const std::string refused = notReplaceable(path);
    if (!refused.empty()) {
        error = failure(path, refused);
        return false;
    }
    // The file beside it is made now as it will be at each report.
    std::string temporary;
    const int fd = makeTemporary(path, temporary);
    if (fd < 0) {
        error = failure(path, std::strerror(errno));
        return false;
    }
    ::close(fd);
    ::unlink(temporary.c_str());
    return true;
}

bool writeStatsFile(const std::string &path, const std::string &text, std::string &error)
{
    std::string temporary;
    const int fd = makeTemporary(path, temporary);
    if (fd < 0) {
        error = failure(path, std::strerror(errno));
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    const int writeError = done == text.size() ? 0 : errno;
    if (::close(fd) != 0 || writeError != 0) {
        error = failure(path, std::strerror(writeError != 0 ? writeError : errno));
        ::unlink(temporary.c_str());
        return false;
    }
    // Something else may have taken the name since the start.
    const std::string refused = notReplaceable(path);
    if (!refused.empty() || ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = failure(path, refused.empty() ? std::strerror(errno) : refused);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}
