/*
 * Writes a message to standard error, framed by line() first.
 */
#include "trendmessages.h"

#include "windowprogram.h"

void TrendMessages::printError(const QString &text)
{
    printText(stderr, line(text));
}
