#include "rawtcpline.h"

#include "networkmessages.h"

RawTcpLine::RawTcpLine(const NetworkAddress &address, QObject *parent)
    : NetworkLine(address, parent)
{
    // A device server sends a reply in pieces as its serial line brings them.
    setAcknowledgesAtOnce();
}

bool RawTcpLine::setRate(qint32 rate, LinkFailure &failure)
{
    if (rate == this->rate())
        return true;
    failure = {LinkFailure::Kind::RateFixed, NetworkMessages::rateFixedOnServer()};
    return false;
}
