/*
 * Runs every CRC through crc16Modbus, which takes one table lookup per byte from a table built at
 * compile time. putCrc stores the result behind a frame, while CheckFrame recomputes it through
 * CalcCrc16 and compares it with the frame's tail. requestFrame leaves the CRC bytes 0, so they
 * must be written after the last change to the other six. fitsRead looks at size, function and
 * byte count only and does not check the CRC.
 */
#include "framecodec.h"

#include <array>

namespace {

constexpr std::array<quint16, 256> makeTable()
{
    std::array<quint16, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        quint16 crc = quint16(n);
        // One step per bit of the index: for n = 128, seven shifts bring the bit down to 1 and the
        // eighth gives 0xA001.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
        table[n] = crc;
    }
    return table;
}

constexpr std::array<quint16, 256> Table = makeTable();

} // namespace

quint16 crc16Modbus(quint16 crc, const char *data, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i)
        crc = quint16((crc >> 8) ^ Table[(crc ^ quint8(data[i])) & 0xFF]);
    return crc;
}

void putCrc(char *frame, qsizetype size)
{
    const quint16 crc = crc16Modbus(Crc16Initial, frame, size);
    // the CRC goes out low byte first
    frame[size] = char(crc & 0xFF);
    frame[size + 1] = char(crc >> 8);
}

QByteArray requestFrame(quint8 station, quint8 function, quint16 reg, quint16 value)
{
    QByteArray frame(8, '\0');
    frame[0] = char(station);
    frame[1] = char(function);
    frame[2] = char(reg >> 8);
    frame[3] = char(reg & 0xFF);
    frame[4] = char(value >> 8);
    frame[5] = char(value & 0xFF);
    return frame;
}

void CalcCrc16(const QByteArray &buffer, qint16 count, quint8 &low, quint8 &high)
{
    Q_ASSERT(count <= buffer.size());
    const quint16 crc =
        count > 0 ? crc16Modbus(Crc16Initial, buffer.constData(), count) : Crc16Initial;
    low = quint8(crc & 0xFF);
    high = quint8(crc >> 8);
}

bool CheckFrame(const QByteArray &buffer, qint16 length)
{
    Q_ASSERT(length <= buffer.size());
    // The smallest checkable frame is one byte and its CRC; this also keeps both tail indexes from
    // going negative.
    if (length < 3)
        return false;
    quint8 low = 0;
    quint8 high = 0;
    CalcCrc16(buffer, qint16(length - 2), low, high);
    return quint8(buffer[length - 2]) == low && quint8(buffer[length - 1]) == high;
}

bool fitsRead(const QByteArray &reply, int registers, Framing framing)
{
    constexpr int Header = 3; // station, function, byte count
    const int count = 2 * registers;
    // Size is tested first, so bytes 1 and 2 exist when read. Two registers over RTU need 3 + 4 +
    // 2 = 9 bytes and a byte count of 4; from 128 registers up the count exceeds a byte and
    // nothing fits.
    return registers > 0 && reply.size() >= Header + count + checkBytes(framing) &&
           quint8(reply[1]) == ReadHoldingRegisters && quint8(reply[2]) == count;
}
