/*
 * Opens pseudo-terminal masters and sets or reads a terminal's line settings through the kernel's
 * termios2 calls. The descriptor from openPtyMaster belongs to the caller, who has to close it.
 */
#include "pseudoterminal.h"

#include <asm/termbits.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

// <asm/termbits.h> clashes with <termios.h>, which declares these too.
extern "C" int posix_openpt(int flags);
extern "C" int grantpt(int fd);
extern "C" int unlockpt(int fd);
extern "C" int ptsname_r(int fd, char *buf, size_t buflen);

int openPtyMaster(std::string &slavePath)
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0)
        return -1;
    char name[128] = {};
    // The slave cannot be opened until unlockpt has succeeded, so its path is handed out only
    // after all three calls.
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        // close() may overwrite errno, so the cause of the failure is kept across it.
        const int error = errno;
        ::close(master);
        errno = error;
        return -1;
    }
    slavePath = name;
    return master;
}

bool setRawLine(int fd, std::uint32_t rate)
{
    termios2 tio{};
    // Starting from the current settings keeps the flags and control characters that are not
    // changed below.
    if (ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    tio.c_iflag &=
        ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    tio.c_oflag &= ~tcflag_t(OPOST);
    tio.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // The rate bits are cleared for output and, shifted, for input; leftovers of an old rate code
    // would mix with BOTHER.
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CBAUD | (CBAUD << IBSHIFT));
    // BOTHER makes the kernel take the rates as plain numbers from c_ispeed and c_ospeed.
    tio.c_cflag |= tcflag_t(CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT));
    tio.c_ispeed = rate;
    tio.c_ospeed = rate;
    // A blocking read waits for at least one byte, with no timeout.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    return ioctl(fd, TCSETS2, &tio) == 0;
}

bool readLineSettings(int fd, LineSettings &settings)
{
    termios2 tio{};
    if (fd < 0 || ioctl(fd, TCGETS2, &tio) != 0)
        return false;
    settings.rate = tio.c_ospeed;
    settings.eightBits = (tio.c_cflag & CSIZE) == CS8;
    settings.parity = (tio.c_cflag & PARENB) != 0;
    settings.twoStopBits = (tio.c_cflag & CSTOPB) != 0;
    return true;
}
