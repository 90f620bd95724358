#pragma once

#include "framecodec.h"

#include <QByteArray>

// Bytes written as hex digits, as frames are written down: hex("01 03") or hex("0103").
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The frame with its CRC behind it, as it goes on the wire.
inline QByteArray withCrc(QByteArray frame)
{
    appendCrc(frame);
    return frame;
}
