#pragma once

#include <QString>

// Operator-facing texts of the serial link.
namespace LinkMessages {

inline QString openFailed(const QString &portText, const QString &description)
{
    return QStringLiteral("打开串口出错\r\n串口号：") + portText + QStringLiteral("\r\n\r\n") +
           description;
}

inline QString closeFailed()
{
    return QStringLiteral("关闭串口出错");
}

inline QString deviceLost(const QString &portText, const QString &description)
{
    return QStringLiteral("串口已断开\r\n串口号：") + portText + QStringLiteral("\r\n\r\n") +
           description;
}

inline QString portNumberOutOfRange(const QString &portText)
{
    return QStringLiteral("%1: 串口号超出范围（-32768 到 32767）").arg(portText);
}

} // namespace LinkMessages
