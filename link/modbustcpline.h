#pragma once

#include "modbustcp.h"
#include "networkline.h"

// A Modbus TCP gateway (modbus-tcp://): each request goes out with the header (transaction,
// protocol, length, unit) in place of its CRC, and the reply to it, matched by transaction and
// unit, comes up whole as its unit, function and data: the header frames it, and no CRC crossed.
// The serial rate behind the gateway is the gateway's.
class ModbusTcpLine : public NetworkLine
{
    Q_OBJECT

public:
    using NetworkLine::NetworkLine;

    bool setRate(qint32 rate, LinkFailure &failure) override;
    void discardInput() override;
    Timing timing() const override { return Timing::Unknown; }
    Framing framing() const override { return Framing::Unit; }
    QByteArray sentOnWire(const QByteArray &frame) const override;
    QByteArray receivedOnWire(const QByteArray &received) const override;

protected:
    void connectionStarted() override;
    QByteArray toWire(const QByteArray &frame) override;
    QByteArray fromWire(const QByteArray &received) override;

private:
    ModbusTcp::Splitter m_frames;
    quint16 m_transaction = 0;
    bool m_requestPending = false;
    quint8 m_pendingUnit = 0;
    QByteArray m_sentWire;
    QByteArray m_receivedWire;
    QByteArray m_receivedUnit;
};
