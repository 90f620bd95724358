#include "ptyline.h"

#include "pseudoterminal.h"
#include "simoptions.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

PtyLine::~PtyLine()
{
    for (int fd : {m_watch, m_slaveHold, m_master}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool PtyLine::open(std::uint32_t rate, std::string &error)
{
    auto failed = [&](const std::string &what) {
        error = what + ": " + std::strerror(errno);
        return false;
    };
    m_master = openPtyMaster(m_slavePath);
    if (m_master < 0)
        return failed(
            simText(QCoreApplication::translate("PtyLine", "cannot make a pseudo-terminal")));
    m_slaveHold = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_slaveHold < 0)
        return failed(m_slavePath);
    // Raw from the start: a fresh terminal echoes, and the echo would come back as a request.
    if (!setRawLine(m_slaveHold, rate))
        return failed(
            simText(QCoreApplication::translate("PtyLine", "cannot set the terminal raw")));

    // Watched only after the own open, so every open seen is somebody else's.
    m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch >= 0 && inotify_add_watch(m_watch, m_slavePath.c_str(),
                                          IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        ::close(m_watch);
        m_watch = -1;
    }
    return true;
}

LineSettings PtyLine::settings() const
{
    LineSettings line;
    if (!readLineSettings(m_master, line))
        return {};
    return line;
}

Bytes PtyLine::read()
{
    Bytes all;
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            all.insert(all.end(), buffer, buffer + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return all;
    }
}

std::size_t PtyLine::write(const Bytes &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += std::size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    return done;
}

void PtyLine::takeWatchEvents()
{
    if (m_watch < 0)
        return;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_watch, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->mask & IN_OPEN)
                ++m_openers;
            if ((event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)) && m_openers > 0)
                --m_openers;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
        // A port left exclusive by a program that died with it open would stay locked for
        // everyone but root while this end holds the slave: with nobody else there, free it.
        if (m_openers == 0)
            ioctl(m_slaveHold, TIOCNXCL);
    }
}
