#pragma once

#include "numbers.h"

#include <QCoreApplication>
#include <QString>

// What the operator is told of a number field left empty, filled with what is no number, or with
// a number outside what it takes; `text` is what the field holds, shown cut short.
namespace NumberMessages {

inline QString numberMissing()
{
    return QCoreApplication::translate("NumberMessages", "not filled in");
}

inline QString notANumber(const QString &text)
{
    return QCoreApplication::translate("NumberMessages", "\"%1\" is not a number")
        .arg(shownInput(text));
}

inline QString numberOutOfRange(const QString &text)
{
    return QCoreApplication::translate("NumberMessages", "\"%1\" is out of range")
        .arg(shownInput(text.trimmed()));
}

inline QString invalidNumber(const QString &field, const QString &reason, qint64 min, qint64 max)
{
    return QCoreApplication::translate(
               "NumberMessages", "%1: wrong input: %2\r\nEnter a decimal number from %3 to %4")
        .arg(field, reason)
        .arg(min)
        .arg(max);
}

} // namespace NumberMessages
