#pragma once

#include <QtGlobal>

// Station addresses on a Modbus line: 1 to 247 name one unit, 0 reaches every unit at once
// (broadcast, and the probe that a lone transmitter answers whatever its address). 248 to 255
// are reserved; a unit that another tool set there can still be read, so that it can be set back.
namespace Station {
inline constexpr quint8 Broadcast = 0;
inline constexpr quint8 First = 1;
inline constexpr quint8 Last = 247;
inline constexpr quint8 LastReachable = 255;

// One unit's address, as a unit may be set to.
constexpr bool isUnit(qint64 address)
{
    return address >= First && address <= Last;
}
// An address a request can carry to reach one unit, a reserved one included.
constexpr bool isReachable(qint64 address)
{
    return address >= First && address <= LastReachable;
}
// Any address a request carries: the broadcast, a unit's, a reserved one. A watch of station 0
// (the default address) or of a unit left at 248 to 255 logs its rows under that address.
constexpr bool isAddress(qint64 address)
{
    return address >= Broadcast && address <= LastReachable;
}
} // namespace Station
