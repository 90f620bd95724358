#include "output.h"

#include "climessages.h"

#include <QtGlobal>
#include <cerrno>
#include <csignal>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

int firstError = 0;
bool fileLost = false;

bool write(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    errno = 0;
    const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) ==
                             std::size_t(bytes.size()) &&
                         std::fflush(stream) == 0;
    if (written)
        return true;
    // A stream in error holds what it could not write; it is not tried again.
    std::clearerr(stream);
    if (firstError == 0)
        firstError = errno != 0 ? errno : EIO;
    return false;
}

} // namespace

void writeOut(const QString &text)
{
    if (firstError != 0 || write(stdout, text))
        return;
    // A reader that has gone away is no failure to report: the program ends as on a signal.
    if (firstError != EPIPE)
        write(stderr, CliMessages::line(CliMessages::outputFailed(qt_error_string(firstError))));
}

void writeErr(const QString &text)
{
    if (firstError == 0)
        write(stderr, text);
}

int outputError()
{
    return firstError;
}

void fileOutputLost()
{
    fileLost = true;
}

ExitStatus statusAfterOutput(ExitStatus status)
{
    if (firstError == 0)
        return fileLost ? ExitStatus::OutputFailed : status;
#ifdef SIGPIPE
    return firstError == EPIPE ? endedBySignal(SIGPIPE) : ExitStatus::OutputFailed;
#else
    // as SIGPIPE ends a Unix program
    return firstError == EPIPE ? endedBySignal(13) : ExitStatus::OutputFailed;
#endif
}

void holdStandardStreams()
{
#ifdef Q_OS_UNIX
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() takes the lowest free number, which is this one.
        const int held = ::open("/dev/null", O_RDONLY);
        if (held >= 0 && held != fd)
            ::close(held);
    }
#endif
}
