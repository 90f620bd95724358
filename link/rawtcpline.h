#pragma once

#include "networkline.h"

// A device server's raw TCP port (socket://): the bytes of the serial line and nothing else. Its
// line settings are the server's, so the rate cannot be set from here.
class RawTcpLine : public NetworkLine
{
    Q_OBJECT

public:
    explicit RawTcpLine(const NetworkAddress &address, QObject *parent = nullptr);

    bool setRate(qint32 rate, LinkFailure &failure) override;
    Timing timing() const override { return Timing::Unknown; }
};
