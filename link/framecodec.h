#pragma once

#include <QByteArray>
#include <QtGlobal>

// Modbus RTU frame check: CRC-16/MODBUS (reflected polynomial 0xA001, initial value 0xFFFF,
// no final XOR). Frames carry it low byte first.

constexpr quint16 Crc16Initial = 0xFFFF;

// Continues a CRC over further bytes, so a collection can be checked as it grows.
quint16 crc16Update(quint16 crc, const char *data, qsizetype size);

inline quint16 crc16(const QByteArray &bytes)
{
    return crc16Update(Crc16Initial, bytes.constData(), bytes.size());
}

// CRC over the first `count` bytes of `buffer`; a count of 0 or less covers nothing (FF FF).
void CalcCrc16(const QByteArray &buffer, qint16 count, quint8 &low, quint8 &high);

// True when the last two of `length` bytes are the CRC of the bytes before them.
bool CheckFrame(const QByteArray &buffer, qint16 length);

// True when an accepted `reply` answers a read (function 03) of `registers` registers: its byte
// count (byte 2) is twice that, and the register bytes and the CRC behind them are all there.
// Only such a reply is decoded; any other is shown in the monitor and changes nothing.
bool fitsRead(const QByteArray &reply, int registers);
