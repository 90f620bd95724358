#include "modbustcpline.h"

#include "networkmessages.h"

bool ModbusTcpLine::setRate(qint32 rate, LinkFailure &failure)
{
    if (rate == this->rate())
        return true;
    failure = {LinkFailure::Kind::RateFixed, NetworkMessages::rateNotOnGateway()};
    return false;
}

void ModbusTcpLine::discardInput()
{
    // What is still on its way answers an earlier transaction and is passed over when it comes;
    // only what was handed up and not taken goes.
    readAll();
}

void ModbusTcpLine::connectionStarted()
{
    m_frames.clear();
    m_requestPending = false;
}

QByteArray ModbusTcpLine::toWire(const QByteArray &frame)
{
    if (frame.size() < 4)
        return {};
    m_sentWire = ModbusTcp::fromRtu(frame, ++m_transaction);
    m_requestPending = true;
    m_pendingUnit = quint8(frame[0]);
    return m_sentWire;
}

QByteArray ModbusTcpLine::fromWire(const QByteArray &received)
{
    QByteArray data;
    m_frames.append(received);
    for (;;) {
        ModbusTcp::HeaderFault fault;
        const QByteArray frame = m_frames.next(fault);
        if (fault.kind == ModbusTcp::HeaderFault::Kind::Protocol) {
            drop({LinkFailure::Kind::ProtocolError,
                  NetworkMessages::notModbusProtocol(fault.value)});
            return {};
        }
        if (fault.isFault()) {
            drop({LinkFailure::Kind::ProtocolError,
                  NetworkMessages::badModbusTcpHeader(fault.value)});
            return {};
        }
        if (frame.isEmpty())
            return data;
        // A reply to an earlier request, or for another unit, is not this request's.
        if (!m_requestPending || ModbusTcp::transaction(frame) != m_transaction ||
            ModbusTcp::unit(frame) != m_pendingUnit)
            continue;
        m_requestPending = false;
        m_receivedWire = frame;
        m_receivedUnit = ModbusTcp::unitFrame(frame);
        data.append(m_receivedUnit);
    }
}

QByteArray ModbusTcpLine::sentOnWire(const QByteArray &) const
{
    return m_sentWire;
}

QByteArray ModbusTcpLine::receivedOnWire(const QByteArray &received) const
{
    return received == m_receivedUnit ? m_receivedWire : received;
}
