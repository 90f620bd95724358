/*
 * Cuts the steady clock's milliseconds to their low 32 bits.
 */
#include "tickcounter.h"

#include <chrono>

quint32 monotonicTicks()
{
    using namespace std::chrono;
    return quint32(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
