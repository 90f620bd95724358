#pragma once

#include "numbers.h"

#include <QString>

// What the operator is told of a number field left empty, filled with what is no number, or with
// a number outside what it takes; `text` is what the field holds, shown cut short.
namespace NumberMessages {

inline QString numberMissing()
{
    return QStringLiteral("未填写");
}

inline QString notANumber(const QString &text)
{
    return QStringLiteral("“%1”不是数字").arg(shownInput(text));
}

inline QString numberOutOfRange(const QString &text)
{
    return QStringLiteral("“%1”超出范围").arg(shownInput(text.trimmed()));
}

inline QString invalidNumber(const QString &field, const QString &reason, qint64 min, qint64 max)
{
    return QStringLiteral("%1输入有误：%2\r\n请输入 %3 到 %4 之间的十进制数")
        .arg(field, reason)
        .arg(min)
        .arg(max);
}

} // namespace NumberMessages
