#include "framecollector.h"

#include "framecodec.h"

void FrameCollector::clear()
{
    // Keeps the reservation: freeing it at every request and taking it again at the next reply
    // makes the C library grow and trim its heap at every exchange on some heap layouts.
    m_data.resize(0);
    m_crc = Crc16Initial;
    m_overflowed = false;
    m_frames = 0;
}

void FrameCollector::append(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_data.capacity() < Capacity)
        m_data.reserve(Capacity);
    const qsizetype room = Capacity - m_data.size();
    const qsizetype kept = qMin(room, bytes.size());
    if (kept < bytes.size())
        m_overflowed = true;
    if (m_framing == Framing::Rtu)
        m_crc = crc16Modbus(m_crc, bytes.constData(), kept);
    else
        ++m_frames;
    m_data.append(bytes.constData(), kept);
}
