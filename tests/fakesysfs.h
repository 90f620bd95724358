#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// A system's device tree of the test's own (for TAVEN9_SYS_DIR): the serial device `node` is
// served by `driver` of `bus`, as /sys/class/tty/NODE/device/driver says on a real system.
// Returns the device's directory, where an adapter's own files go; empty when it could not be
// made.
inline QString fakeTtyDriver(const QString &sys, const QString &node, const QString &bus,
                             const QString &driver)
{
    const QString device = sys + QStringLiteral("/class/tty/") + node + QStringLiteral("/device");
    const QString drivers = sys + QStringLiteral("/bus/") + bus + QStringLiteral("/drivers/");
    if (!QDir().mkpath(device) || !QDir().mkpath(drivers + driver) ||
        !QFile::link(drivers + driver, device + QStringLiteral("/driver")))
        return {};
    return device;
}
