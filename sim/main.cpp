#include "language.h"
#include "ptyline.h"
#include "simoptions.h"
#include "simulator.h"
#include "statsfile.h"
#include "tcpbridge.h"

#include <QCoreApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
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

// What `path` links to; empty when it is no symbolic link.
std::string linkTarget(const std::string &path)
{
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    return n > 0 ? std::string(buffer.data(), std::size_t(n)) : std::string();
}

// A link that an earlier run left behind when it did not end cleanly: it leads to a
// pseudo-terminal that is gone. Anything else at PATH is someone's, a port map's entry to a real
// adapter or a simulator that runs, and is kept.
bool isLeftBehind(const std::string &path)
{
    struct stat info
    {
    };
    return linkTarget(path).rfind("/dev/pts/", 0) == 0 && ::stat(path.c_str(), &info) != 0 &&
           errno == ENOENT;
}

// PATH becomes a link to the terminal: made where nothing is, or in place of a link left
// behind. Anything else there is left alone and refused.
bool makeLink(const std::string &path, const std::string &target, std::string &error)
{
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0) {
        if (::symlink(target.c_str(), path.c_str()) == 0)
            return true;
        error = "--link " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!isLeftBehind(path)) {
        const std::string to = linkTarget(path);
        error =
            to.empty()
                ? simText(S_ISLNK(info.st_mode)
                              ? QCoreApplication::translate("SimMain",
                                                            "--link %1 exists; not replacing it "
                                                            "(remove it, or choose another path)")
                              : QCoreApplication::translate(
                                    "SimMain", "--link %1 exists and is not a symbolic link; not "
                                               "replacing it (remove it, or choose another path)"),
                          {path})
                : simText(QCoreApplication::translate(
                              "SimMain", "--link %1 exists and links to %2; not replacing it "
                                         "(remove it, or choose another path)"),
                          {path, to});
        return false;
    }
    const std::string temporary = path + ".taven9-sim." + std::to_string(::getpid());
    ::unlink(temporary.c_str());
    if (::symlink(target.c_str(), temporary.c_str()) != 0 ||
        ::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "--link " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Removes PATH only while it still points at this run's terminal.
void removeLink(const std::string &path, const std::string &target)
{
    if (linkTarget(path) == target)
        ::unlink(path.c_str());
}

} // namespace

int main(int argc, char **argv)
{
    // The terminal's language needs an application object.
    QCoreApplication application(argc, argv);
    Language::useLocale();
    std::string error;
    const auto options = parseSimOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "taven9-sim: %s\n", error.c_str());
        return 2;
    }
    if (options->help) {
        if (std::fputs(simUsage().c_str(), stdout) >= 0 && std::fflush(stdout) == 0)
            return 0;
        std::perror("taven9-sim: standard output");
        return 1;
    }
    if (options->version) {
        if (std::printf("taven9-sim %s\n", TAVEN9_VERSION) >= 0 && std::fflush(stdout) == 0)
            return 0;
        std::perror("taven9-sim: standard output");
        return 1;
    }
    if (!options->statsPath.empty() && !statsFileUsable(options->statsPath, error)) {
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
    // A signal ignored at start stays ignored: a script's background job runs with SIGINT
    // ignored, so that Ctrl-C at the terminal ends the script but not the simulator it started;
    // nohup ignores SIGHUP.
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2}) {
        struct sigaction before
        {
        };
        if (sigaction(number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(number, &action, nullptr);
    }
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
        std::fprintf(
            stderr, "taven9-sim: %s\n",
            simText(QCoreApplication::translate(
                        "SimMain", "cannot watch %1 for opens; --exit-when-unused has no effect"),
                    {line.slavePath()})
                .c_str());
    std::vector<std::unique_ptr<TcpBridge>> bridges;
    std::vector<std::string> addresses;
    for (const auto &[hostPort, mode] :
         {std::pair{options->listen, TcpBridge::Mode::Raw},
          std::pair{options->listenModbusTcp, TcpBridge::Mode::ModbusTcp}}) {
        if (hostPort.empty())
            continue;
        const int fd = listenOn(hostPort, options->anyAddress, error);
        if (fd >= 0)
            bridges.push_back(std::make_unique<TcpBridge>(mode, fd, line.slavePath()));
        if (fd < 0 || !bridges.back()->start(error)) {
            std::fprintf(stderr, "taven9-sim: %s\n", error.c_str());
            if (!options->linkPath.empty())
                removeLink(options->linkPath, line.slavePath());
            return fd < 0 ? 2 : 1;
        }
        addresses.push_back(listeningAddress(fd));
    }
    // Whoever started it learns the terminal (and the listening addresses) from these lines:
    // without them the run is of no use.
    bool printed = std::printf("%s\n", line.slavePath().c_str()) >= 0;
    for (const std::string &address : addresses)
        printed = printed && std::printf("%s\n", address.c_str()) >= 0;
    if (!printed || std::fflush(stdout) != 0) {
        std::perror("taven9-sim: standard output");
        if (!options->linkPath.empty())
            removeLink(options->linkPath, line.slavePath());
        return 1;
    }

    Simulator simulator(*options, line);
    simulator.run(stopPipe[0], statsPipe[0]);
    bridges.clear();

    if (!options->linkPath.empty())
        removeLink(options->linkPath, line.slavePath());
    simulator.writeStats();
    if (options->verbose)
        std::fprintf(stderr, "%s", simulator.statsText().c_str());
    return 0;
}
