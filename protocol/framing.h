#pragma once

#include <QtGlobal>

// How the frames that a line hands up are told apart and checked.
enum class Framing : quint8
{
    // A serial line's bytes as they came (also through a device server): a frame is whole where
    // its last two bytes are the CRC of the bytes before them.
    Rtu,
    // Whole frames that the line's own framing delimited (Modbus TCP, whose header gives the
    // length): the unit, the function and its data, with no CRC, since none crossed.
    Unit,
};

// The bytes behind a frame's data that check it.
constexpr qsizetype checkBytes(Framing framing)
{
    return framing == Framing::Rtu ? 2 : 0;
}
