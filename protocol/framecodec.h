#pragma once

#include "framing.h"

#include <QByteArray>
#include <QtGlobal>

// Modbus RTU frames: CRC-16/MODBUS (reflected polynomial 0xA001, initial value 0xFFFF, no final
// XOR), carried low byte first behind the bytes it covers.

constexpr quint16 Crc16Initial = 0xFFFF;

// The two functions the tool uses.
constexpr quint8 ReadHoldingRegisters = 3;
constexpr quint8 WriteSingleRegister = 6;

// The one CRC computation: continues a CRC-16/MODBUS `crc` over further bytes (start from
// Crc16Initial), so a collection can be checked as it grows.
quint16 crc16Modbus(quint16 crc, const char *data, qsizetype size);

// Writes the CRC of the `size` bytes at `frame` into the two bytes behind them, low byte first.
void putCrc(char *frame, qsizetype size);

// Completes a request: the CRC of all but the last two bytes goes into those two.
inline void writeCrc(QByteArray &frame)
{
    Q_ASSERT(frame.size() >= 2);
    putCrc(frame.data(), frame.size() - 2);
}

inline void appendCrc(QByteArray &frame)
{
    const qsizetype size = frame.size();
    frame.resize(size + 2);
    putCrc(frame.data(), size);
}

// An 8-byte request: station, function, register and value, each 16-bit field high byte first,
// then two bytes left 0 for the CRC, which the sender writes.
QByteArray requestFrame(quint8 station, quint8 function, quint16 reg, quint16 value);

// CRC over the first `count` bytes of `buffer`; a count of 0 or less covers nothing (FF FF).
void CalcCrc16(const QByteArray &buffer, qint16 count, quint8 &low, quint8 &high);

// True when the last two of `length` bytes are the CRC of the bytes before them. The reception
// itself checks with FrameCollector's running CRC; this check over the whole buffer at once is
// the definition that the tests and the fuzz target hold the collector to.
bool CheckFrame(const QByteArray &buffer, qint16 length);

// True when an accepted `reply` answers a read (function 03) of `registers` registers: its byte
// count (byte 2) is twice that, and the register bytes and the check behind them (the CRC of an
// RTU frame, nothing of a whole unit frame) are all there.
// Only such a reply is decoded; any other is shown in the monitor and changes nothing. Refused:
// an exception reply (function 83), a write's echo, a reply cut short, and an answer to a read
// of another size, since the decoders read fixed positions and would show bytes of another
// register, or bytes that are not there, as the setting asked for. The station address is not
// compared, and a late answer to a read of the same size fits.
bool fitsRead(const QByteArray &reply, int registers, Framing framing = Framing::Rtu);
