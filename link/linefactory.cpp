/*
 * Chooses the Line class for a port: the kind of network address decides first, the platform after
 * that.
 */
#include "linefactory.h"

#include "modbustcpline.h"
#include "rawtcpline.h"
#include "rfc2217line.h"

#ifdef Q_OS_WIN
#include "winserialline.h"
#else
#include "localserialline.h"
#endif

std::unique_ptr<Line> makeLine(const QString &device, const NetworkAddress &address)
{
    switch (address.kind) {
    case NetworkAddress::Kind::Rfc2217:
        return std::make_unique<Rfc2217Line>(address);
    case NetworkAddress::Kind::Socket:
        return std::make_unique<RawTcpLine>(address);
    case NetworkAddress::Kind::ModbusTcp:
        return std::make_unique<ModbusTcpLine>(address);
    // None leaves the switch for the system's own serial port, the one case that uses `device`;
    // network lines are built from `address` alone.
    case NetworkAddress::Kind::None:
        break;
    }
#ifdef Q_OS_WIN
    return std::make_unique<WinSerialLine>(device);
#else
    return std::make_unique<LocalSerialLine>(device);
#endif
}
