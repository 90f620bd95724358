#include "framecollector.h"

#include "framecodec.h"

void FrameCollector::clear()
{
    m_data.clear();
    m_crc = Crc16Initial;
    m_overflowed = false;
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
    m_crc = crc16Modbus(m_crc, bytes.constData(), kept);
    m_data.append(bytes.constData(), kept);
}
