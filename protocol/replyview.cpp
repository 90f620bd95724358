/*
 * Splits a request into fields and sorts what came back into one verdict. classifyReply narrows
 * down in a fixed order: nothing received, echo, whole frame, station, exception, and last whether
 * the content answers the request. Each test relies on the ones before it, so moving one changes
 * which verdict a reply gets.
 */
#include "replyview.h"

#include "framecodec.h"

bool ReplyView::passesCheck() const
{
    if (m_framing == Framing::Unit)
        return m_bytes.size() >= 2;
    return m_bytes.size() >= 3 &&
           crc16Modbus(Crc16Initial, m_bytes.constData(), m_bytes.size()) == 0;
}

RequestView::RequestView(const QByteArray &bytes) : frame(bytes)
{
    // A request shorter than six bytes gives 0 for the fields it lacks instead of being read past
    // its end.
    const auto at = [&bytes](qsizetype i) { return i < bytes.size() ? quint8(bytes[i]) : 0; };
    station = at(0);
    function = at(1);
    reg = quint16(at(2) << 8 | at(3));
    value = quint16(at(4) << 8 | at(5));
}

bool RequestView::isRead() const
{
    return function == ReadHoldingRegisters;
}

ReplyVerdict classifyReply(const RequestView &request, const ReplyView &got, ReplyPeer peer,
                           bool echoHeard)
{
    if (got.isEmpty())
        return echoHeard ? ReplyVerdict::Echo : ReplyVerdict::Silent;
    // A read's request cannot be its own answer; a write's echo is.
    if (request.isRead() && got.bytes() == request.frame)
        return ReplyVerdict::Echo;
    // Fields are compared only after this check, so a damaged station byte counts as BadCrc and
    // not as OtherStation.
    if (!got.passesCheck())
        return ReplyVerdict::BadCrc;
    if (request.station != 0 && got.station() != request.station)
        return ReplyVerdict::OtherStation;
    if (got.isException()) {
        // Without the exception bit the code must be the one asked for: 0x83 & 0x7F = 3 belongs to
        // a read.
        if ((got.function() & 0x7F) != request.function)
            return ReplyVerdict::NotThisRead;
        return peer == ReplyPeer::Gateway && isGatewayException(got.exceptionCode())
                   ? ReplyVerdict::Gateway
                   : ReplyVerdict::Exception;
    }
    if (request.isRead())
        return got.function() == ReadHoldingRegisters &&
                       fitsRead(got.bytes(), request.value, got.framing())
                   ? ReplyVerdict::Answered
                   : ReplyVerdict::NotThisRead;
    // A write is confirmed by its echo: the same function, register and value.
    const qsizetype echoSize = request.frame.size() - checkBytes(Framing::Rtu);
    // Sizes are compared without check bytes: an 8-byte request leaves 6, matched by 8 bytes over
    // RTU or 6 as a unit frame. The comparison starts at byte 1 because a request to station 0 is
    // answered under another address.
    return got.size() - checkBytes(got.framing()) == echoSize &&
                   got.bytes().mid(1, 5) == request.frame.mid(1, 5)
               ? ReplyVerdict::Answered
               : ReplyVerdict::NotThisRead;
}
