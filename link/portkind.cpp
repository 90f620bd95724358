#include "portkind.h"

#include "adaptermap.h"
#include "ttykind.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The first line of a small file the system describes a device with, or nothing when it cannot
// be read at once: opened without waiting (a pipe put in its place would block the open and the
// read), regular files only, at most 64 bytes.
std::optional<QString> firstLine(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info
    {
    };
    char buffer[64];
    ssize_t n = -1;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n < 0)
        return std::nullopt;
    return QString::fromLocal8Bit(buffer, int(n)).section(QLatin1Char('\n'), 0, 0).trimmed();
#else
    Q_UNUSED(path);
    return std::nullopt;
#endif
}

LatencyTimer latencyTimer(const QString &deviceDir)
{
    LatencyTimer timer;
    timer.file = deviceDir + QStringLiteral("/latency_timer");
    timer.text = firstLine(timer.file);
    bool number = false;
    const int ms = timer.text ? timer.text->toInt(&number) : 0;
    // The driver takes 1 to 255 ms; anything else is not a timer it runs.
    if (number && ms >= 1 && ms <= 255)
        timer.ms = ms;
    return timer;
}

// Buses whose serial ports are UARTs of the machine: the 8250 family on the platform, through
// PnP or on a PCI card, the kernel's serial port devices, the PL011 of ARM boards.
bool uartBus(const QString &bus)
{
    static const QStringList buses{QStringLiteral("platform"), QStringLiteral("pnp"),
                                   QStringLiteral("pci"), QStringLiteral("serial-base"),
                                   QStringLiteral("amba")};
    return buses.contains(bus);
}

} // namespace

PortDriver portDriver(const QString &device)
{
    PortDriver port;
    const QString deviceDir = sysDirectory() + QStringLiteral("/class/tty/") +
                              QFileInfo(device).fileName() + QStringLiteral("/device");
    // .../bus/BUS/drivers/DRIVER
    const QString driverPath = QFileInfo(deviceDir + QStringLiteral("/driver")).canonicalFilePath();
    port.driver = QFileInfo(driverPath).fileName();
    if (port.driver.isEmpty()) {
        port.kind = ttyKind(device) == TtyKind::PseudoTerminal ? PortKind::PseudoTerminal
                                                               : PortKind::Unknown;
        return port;
    }
    port.bus = QFileInfo(QFileInfo(driverPath).path()).path().section(QLatin1Char('/'), -1);
    if (port.driver == QLatin1String("ftdi_sio")) {
        port.kind = PortKind::FtdiAdapter;
        port.latency = latencyTimer(deviceDir);
    } else if (port.bus == QLatin1String("usb-serial") || port.bus == QLatin1String("usb")) {
        port.kind = PortKind::UsbAdapter;
    } else if (uartBus(port.bus)) {
        port.kind = PortKind::BuiltInUart;
    }
    return port;
}
