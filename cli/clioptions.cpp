#include "clioptions.h"

qint16 CommonOptions::defaultTimeoutMs(qint32 rate)
{
    constexpr qint64 Bits = (8 + 11) * 10;
    // whole milliseconds, rounded up
    return qint16(100 + (2 * Bits * 1000 + rate - 1) / rate);
}
