#pragma once

#include "framecodec.h"

#include <QByteArray>

// The bytes received since the last request, with a running CRC over all of them. Running
// CRC-16/MODBUS over a run of bytes leaves 0 exactly when its last two bytes are the CRC (low
// byte first) of the bytes before them, so the frame check of the whole collection costs only
// the bytes that have just arrived. A passing collection that gains 00 bytes still passes: the
// CRC stays 0, and its last two bytes are indeed the CRC of the rest. Any other single byte
// behind it makes it fail, and so, as a rule, does a second frame. A line that hands up whole
// frames (Framing::Unit) hands one with each append: the collection passes while it holds one.
class FrameCollector
{
public:
    // The largest collection the frame check counts (a signed 16-bit length).
    static constexpr qsizetype Capacity = 32767;

    // A new framing starts an empty collection.
    void setFraming(Framing framing)
    {
        if (framing == m_framing)
            return;
        m_framing = framing;
        clear();
    }
    Framing framing() const { return m_framing; }

    void clear();
    void append(const QByteArray &bytes);

    // The whole collection is one frame with a correct CRC, or one whole frame.
    bool passes() const
    {
        if (m_overflowed)
            return false;
        return m_framing == Framing::Rtu ? m_data.size() >= 3 && m_crc == 0
                                         : m_frames == 1 && m_data.size() >= 2;
    }

    const QByteArray &data() const { return m_data; }
    bool isEmpty() const { return m_data.isEmpty(); }
    // Bytes arrived beyond the capacity and were dropped; nothing passes until cleared.
    bool overflowed() const { return m_overflowed; }

private:
    QByteArray m_data;
    quint16 m_crc = Crc16Initial;
    bool m_overflowed = false;
    Framing m_framing = Framing::Rtu;
    int m_frames = 0; // whole frames appended, where the line hands them up so
};
