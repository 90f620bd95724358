#include "rawtcpline.h"

#include "networkmessages.h"

bool RawTcpLine::setRate(qint32 rate, LinkFailure &failure)
{
    if (rate == this->rate())
        return true;
    failure = {LinkFailure::Kind::RateFixed, NetworkMessages::rateFixedOnServer()};
    return false;
}
