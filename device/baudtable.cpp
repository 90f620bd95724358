#include "baudtable.h"

#include "numbers.h"

#include <QStringList>
#include <limits>

QList<qint32> BaudTable;

QList<qint32> initArr_Long(const QString &sArr)
{
    QList<qint32> values;
    const QStringList pieces = sArr.split(QLatin1Char(','));
    values.reserve(pieces.size());
    for (const QString &piece : pieces) {
        // Only ever given the fixed list; a piece that is no number would count as 0.
        const NumberReading number = readRoundedNumber(piece, std::numeric_limits<qint32>::min(),
                                                       std::numeric_limits<qint32>::max());
        values.append(number.ok() ? qint32(number.value) : 0);
    }
    return values;
}
