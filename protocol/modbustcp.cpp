#include "modbustcp.h"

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
    const QByteArray pdu = rtu.mid(1, rtu.size() - 3);
    const int length = int(pdu.size()) + 1;
    QByteArray frame;
    frame.reserve(HeaderSize + pdu.size());
    frame.append(char(transaction >> 8)).append(char(transaction));
    frame.append(char(0)).append(char(0)); // protocol 0: Modbus
    frame.append(char(length >> 8)).append(char(length));
    frame.append(rtu[0]);
    frame.append(pdu);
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
    if (fault.isFault()) {
        m_data.clear();
        return {};
    }
    const qsizetype size = HeaderSize - 1 + length;
    if (m_data.size() < size)
        return {};
    const QByteArray frame = m_data.left(size);
    m_data.remove(0, size);
    return frame;
}

} // namespace ModbusTcp
