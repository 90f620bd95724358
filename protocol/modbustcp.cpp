/*
 * Turns RTU requests into Modbus TCP frames and cuts a received stream back into such frames.
 * HeaderSize includes the unit byte, so HeaderSize - 1 is both the unit's position and the number
 * of bytes that the length field does not count. Splitter keeps incomplete input between calls,
 * and its next() has to be called until it returns nothing, since one append may bring several
 * frames.
 */
#include "modbustcp.h"

#include <cstring>
#include <utility>

namespace ModbusTcp {

namespace {

quint16 word(const QByteArray &bytes, qsizetype at)
{
    return quint16(quint8(bytes[at]) << 8 | quint8(bytes[at + 1]));
}

} // namespace

QByteArray fromRtu(const QByteArray &rtu, quint16 transaction)
{
    Q_ASSERT(rtu.size() >= 4);
    // the unit and the function's bytes, the CRC left behind
    const qsizetype unitAndPdu = rtu.size() - 2;
    // An 8-byte request has 6 bytes without its CRC, which gives a 12-byte frame with 6 in the
    // length field.
    QByteArray frame(HeaderSize - 1 + unitAndPdu, Qt::Uninitialized);
    char *out = frame.data();
    *out++ = char(transaction >> 8);
    *out++ = char(transaction);
    *out++ = 0; // protocol 0: Modbus
    *out++ = 0;
    *out++ = char(unitAndPdu >> 8);
    *out++ = char(unitAndPdu);
    memcpy(out, rtu.constData(), size_t(unitAndPdu));
    return frame;
}

QByteArray unitFrame(const QByteArray &frame)
{
    return frame.mid(HeaderSize - 1);
}

quint16 transaction(const QByteArray &frame)
{
    return word(frame, 0);
}

quint8 unit(const QByteArray &frame)
{
    return quint8(frame[HeaderSize - 1]);
}

QByteArray Splitter::next(HeaderFault &fault)
{
    fault = {};
    if (m_data.size() < HeaderSize)
        return {};
    const int protocol = word(m_data, 2);
    const int length = word(m_data, 4);
    if (protocol != 0)
        fault = {HeaderFault::Kind::Protocol, protocol};
    else if (length < ShortestLength || length > LongestLength)
        fault = {HeaderFault::Kind::Length, length};
    // The header is judged as soon as its 7 bytes are there, before the body has come. A fault
    // discards everything held, as the next frame's start cannot be found without a valid length.
    if (fault.isFault()) {
        m_data.clear();
        return {};
    }
    const qsizetype size = HeaderSize - 1 + length;
    // Nothing is consumed while the body is incomplete, so the next call reads the same header
    // again.
    if (m_data.size() < size)
        return {};
    // Mostly the whole of what came is one frame: handed over as it is.
    if (m_data.size() == size)
        return std::exchange(m_data, QByteArray());
    const QByteArray frame = m_data.left(size);
    m_data.remove(0, size);
    return frame;
}

} // namespace ModbusTcp
