#pragma once

#include <QString>
#include <optional>

// What carries a serial port's bytes between the wire and the program, as the system describes
// the device: it decides how long a reply may take beyond its bytes' time on the wire.
enum class PortKind
{
    PseudoTerminal, // a program plays the far end: its bytes pass at once
    BuiltInUart,    // a UART of the machine or of a card in it: it passes received bytes on after
                    // a few characters' silence at the most
    FtdiAdapter,    // an FTDI USB adapter: it holds received bytes up to its latency timer
    UsbAdapter,     // another USB adapter: it holds them as its chip does, not known here
    Unknown,        // the system says nothing of the device's driver
};

// An FTDI adapter's latency timer as its driver shows it.
struct LatencyTimer
{
    QString file;                // latency_timer beside the device
    std::optional<QString> text; // its first line; none when it cannot be read
    std::optional<int> ms;       // what it reads, where that is a time the driver runs (1 to 255)
};

struct PortDriver
{
    PortKind kind = PortKind::Unknown;
    QString driver; // the driver's name (ftdi_sio, cp210x, serial8250); empty when none is given
    QString bus;    // the bus the driver serves (usb-serial, usb, platform, pnp, pci, serial-base)
    std::optional<LatencyTimer> latency; // of an FTDI adapter only
};

// What the system says of the device node `device`, its links followed: its driver and bus
// under $TAVEN9_SYS_DIR/class/tty/NODE/device (else /sys), read without opening the device.
// A node the system gives no driver for is a pseudo-terminal where the terminal drivers say so,
// else of unknown kind.
PortDriver portDriver(const QString &device);
