#pragma once

#include "numbers.h"

#include <QString>

// Operator-facing texts of the serial link. The port text is the operator's own typing, cut
// short like any typed text in a message box.
namespace LinkMessages {

inline QString openFailed(const QString &portText, const QString &description)
{
    return QStringLiteral("打开串口出错\r\n串口号：") + shownInput(portText) +
           QStringLiteral("\r\n\r\n") + description;
}

inline QString closeFailed()
{
    return QStringLiteral("关闭串口出错");
}

inline QString deviceLost(const QString &portText, const QString &description)
{
    return QStringLiteral("串口已断开\r\n串口号：") + shownInput(portText) +
           QStringLiteral("\r\n\r\n") + description;
}

inline QString portNumberOutOfRange(const QString &portText)
{
    // The text names the numbers that can work; 0 and below are refused later, naming no port.
    return QStringLiteral("%1: 串口号超出范围（1 到 32767）").arg(shownInput(portText));
}

} // namespace LinkMessages
