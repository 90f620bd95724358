#pragma once

#include "networkline.h"
#include "telnetcodec.h"

// A device server's RFC 2217 port (rfc2217://): Telnet with the COM-PORT-OPTION, so that the
// server's serial line takes the program's settings (rate, 8N1, no flow control), changes its
// rate inside the open connection, and purges what it holds of received bytes before a request.
// Data crosses byte for byte, an IAC doubled.
class Rfc2217Line : public NetworkLine
{
    Q_OBJECT

public:
    explicit Rfc2217Line(const NetworkAddress &address, QObject *parent = nullptr);

    bool setRate(qint32 rate, LinkFailure &failure) override;
    bool keepsLineForNewRate() const override { return true; }
    void discardInput() override;
    Timing timing() const override { return Timing::Virtual; }

protected:
    void connectionStarted() override;
    bool settle(qint32 rate, const QDeadlineTimer &deadline, LinkFailure &failure) override;
    QByteArray toWire(const QByteArray &frame) override;
    QByteArray fromWire(const QByteArray &received) override;

private:
    // The settings the server acknowledged are the ones asked for; else why not.
    bool settingsTaken(qint32 rate, LinkFailure &failure) const;

    TelnetCodec m_telnet;
    // A purge of the server's received bytes goes out in front of the next request.
    bool m_purgeDue = false;
};
