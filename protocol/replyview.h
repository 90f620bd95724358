#pragma once

#include "framing.h"

#include <QByteArray>
#include <QtGlobal>

// A reply read by its fields: station, function, data, and the CRC behind them where the line's
// framing has one. Nothing is checked until asked; a field that the frame is too short to hold
// reads as 0.
class ReplyView
{
public:
    explicit ReplyView(const QByteArray &bytes, Framing framing = Framing::Rtu)
        : m_bytes(bytes), m_framing(framing)
    {
    }

    const QByteArray &bytes() const { return m_bytes; }
    Framing framing() const { return m_framing; }
    qsizetype size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }

    // A whole frame: of RTU bytes, three or more whose last two are the CRC of the rest; of a
    // frame the line handed up whole, a station and a function at least.
    bool passesCheck() const;
    quint8 station() const { return byteAt(0); }
    // The function code as it came, the exception bit included.
    quint8 function() const { return byteAt(1); }
    // An exception reply: function with the high bit set, one code byte, the check.
    bool isException() const
    {
        return m_bytes.size() == 3 + checkBytes(m_framing) && (function() & 0x80) != 0;
    }
    quint8 exceptionCode() const { return isException() ? byteAt(2) : 0; }
    // A read's reply: the byte count, and the register values behind it, high byte first.
    int byteCount() const { return byteAt(2); }
    quint16 registerValue(int index) const
    {
        return quint16(byteAt(3 + 2 * index) << 8 | byteAt(4 + 2 * index));
    }

private:
    quint8 byteAt(qsizetype at) const { return at < m_bytes.size() ? quint8(m_bytes[at]) : 0; }

    QByteArray m_bytes;
    Framing m_framing;
};

// An 8-byte request (station, function, register, count or value, CRC) by its fields.
struct RequestView
{
    explicit RequestView(const QByteArray &frame);

    QByteArray frame;
    quint8 station = 0;
    quint8 function = 0;
    quint16 reg = 0;
    quint16 value = 0; // the number of registers of a read, the value of a write

    bool isRead() const;
};

// What came back to one request.
enum class ReplyVerdict
{
    Answered,     // the read's registers, or the write's echo, from the station asked
    Exception,    // the station refused the request, with a code
    Gateway,      // a network gateway's own exception 0A or 0B: no station answered it there
    BadCrc,       // bytes came, but no whole frame: damaged, cut, or several senders at once
    Echo,         // only the request itself came back (a line that hears its own requests)
    OtherStation, // a whole frame from a station that was not asked
    NotThisRead,  // a whole frame from the station asked that does not answer this request
    Silent,       // nothing at all
};

// Where the request went: a serial line (also one behind a device server), or a Modbus TCP
// gateway, which answers for the stations behind it.
enum class ReplyPeer
{
    Line,
    Gateway,
};

// The one verdict on `got` (what came back, a line's echo already taken off) to `request`.
// Station 0 is answered under the transmitter's own address, so then any station fits.
// `echoHeard`: the request's echo came before `got`.
ReplyVerdict classifyReply(const RequestView &request, const ReplyView &got,
                           ReplyPeer peer = ReplyPeer::Line, bool echoHeard = false);

// The exception codes with which a gateway tells that nothing answered behind it.
constexpr bool isGatewayException(quint8 code)
{
    return code == 0x0A || code == 0x0B;
}
