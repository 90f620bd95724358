#pragma once

#include "framecodec.h"

#include <QByteArray>

// Bytes written as hex digits, as frames are written down: hex("01 03") or hex("0103").
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The frame with its CRC behind it, low byte first as it goes on the wire.
inline QByteArray withCrc(QByteArray frame)
{
    const quint16 crc = crc16(frame);
    frame.append(char(crc & 0xFF));
    frame.append(char(crc >> 8));
    return frame;
}
