#include "ptyline.h"
#include "simoptions.h"
#include "simulator.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int stopPipe[2] = {-1, -1};
int statsPipe[2] = {-1, -1};

void onSignal(int number)
{
    const int saved = errno;
    const char byte = number == SIGUSR2 ? SwapUnitByte : 1;
    const int fd = number == SIGUSR1 || number == SIGUSR2 ? statsPipe[1] : stopPipe[1];
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    errno = saved;
}

bool makePipe(int fds[2])
{
    return ::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0;
}

// PATH becomes a link to the terminal. An old link (a run that did not end cleanly) is
// replaced; anything else there is left alone.
bool makeLink(const std::string &path, const std::string &target, std::string &error)
{
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        error = path + " exists and is not a symbolic link; not replacing it";
        return false;
    }
    const std::string temporary = path + ".taven9-sim." + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    if (::symlink(target.c_str(), temporary.c_str()) != 0 ||
        ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Removes PATH only while it still points at this run's terminal.
void removeLink(const std::string &path, const std::string &target)
{
    std::vector<char> buffer(target.size() + 2);
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n >= 0 && std::string(buffer.data(), std::size_t(n)) == target)
        ::unlink(path.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    std::string error;
    const auto options = parseSimOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "taven9-sim: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(SimUsage, stdout);
        return 0;
    }
    if (!options->statsPath.empty() && !statsFileWritable(options->statsPath, error)) {
        std::fprintf(stderr, "taven9-sim: %s\n", error.c_str());
        return 2;
    }

    if (!makePipe(stopPipe) || !makePipe(statsPipe)) {
        std::perror("taven9-sim: pipe");
        return 1;
    }
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2})
        sigaction(number, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    PtyLine line;
    if (!line.open(options->transmitter.rate, error)) {
        std::fprintf(stderr, "taven9-sim: %s\n", error.c_str());
        return 1;
    }
    if (!options->linkPath.empty() && !makeLink(options->linkPath, line.slavePath(), error)) {
        std::fprintf(stderr, "taven9-sim: %s\n", error.c_str());
        return 1;
    }
    if (options->exitWhenUnusedSeconds && line.watchFd() < 0)
        std::fprintf(stderr,
                     "taven9-sim: cannot watch %s for opens; --exit-when-unused has no "
                     "effect\n",
                     line.slavePath().c_str());
    std::printf("%s\n", line.slavePath().c_str());
    std::fflush(stdout);

    Simulator simulator(*options, line);
    simulator.run(stopPipe[0], statsPipe[0]);

    if (!options->linkPath.empty())
        removeLink(options->linkPath, line.slavePath());
    simulator.writeStats();
    if (options->verbose)
        std::fprintf(stderr, "%s", simulator.stats().text().c_str());
    return 0;
}
