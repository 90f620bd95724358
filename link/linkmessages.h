#pragma once

#include "numbers.h"
#include "quotedtext.h"

#include <QString>

// Operator-facing texts of the serial link and of the numbers the operator types. Typed text is
// shown cut short (shownInput), so that a pasted screenful still fits a message box.
namespace LinkMessages {

// A failure of the serial component: the device (or the port, where it maps to none) and why.
inline QString onDevice(const QString &device, const QString &reason)
{
    return device + QStringLiteral(": ") + reason;
}

inline QString portAlreadyOpen()
{
    return QStringLiteral("串口已打开");
}

inline QString portNumberWhileOpen()
{
    return QStringLiteral("串口已打开，不能更换串口号");
}

// A port number below 1: it maps to no device.
inline QString noSuchPortNumber()
{
    return QStringLiteral("没有这个串口号（从 1 起）");
}

inline QString unsupportedSettings(const QString &settings)
{
    return QStringLiteral("不支持的设置 %1").arg(settings);
}

// A device that went away while open: unplugged, or the far end hung up.
inline QString deviceGone()
{
    return QStringLiteral("设备已断开或不再响应");
}

inline QString openFailed(const QString &portText, const QString &description)
{
    return QStringLiteral("打开串口出错\r\n串口号：") + shownInput(portText) +
           QStringLiteral("\r\n\r\n") + description;
}

inline QString closeFailed()
{
    return QStringLiteral("关闭串口出错");
}

// Why a device could not be opened, after its path in the open-failure box.
inline QString portInUse()
{
    return QStringLiteral("串口已被其他程序占用");
}

inline QString heldByProcess(qint64 pid, const QString &program)
{
    if (program.isEmpty())
        return QStringLiteral("（进程号 %1）").arg(pid);
    return QStringLiteral("（进程号 %1，程序 %2）").arg(pid).arg(quotedText(program, 32));
}

// A lock file whose process has ended, but which this user may not remove.
inline QString leftByEndedProcess(const QString &lockFile, qint64 pid)
{
    return QStringLiteral("（锁文件 %1，进程号 %2 已不在运行）").arg(lockFile).arg(pid);
}

inline QString noPermission()
{
    return QStringLiteral("没有权限使用该串口（请把当前用户加入 dialout 组，然后重新登录）");
}

inline QString noSuchDevice()
{
    return QStringLiteral("没有这个串口设备");
}

inline QString notASerialDevice()
{
    return QStringLiteral("不是串口设备");
}

// The system's own words behind a reason, where they add something.
inline QString withSystemText(const QString &reason, const QString &systemText)
{
    return reason + QStringLiteral("（") + systemText + QStringLiteral("）");
}

inline QString deviceLost(const QString &portText, const QString &description)
{
    return QStringLiteral("串口已断开\r\n串口号：") + shownInput(portText) +
           QStringLiteral("\r\n\r\n") + description;
}

inline QString portNumberOutOfRange(const QString &portText)
{
    // The text names the numbers that can work; 0 and below are refused later, naming no port.
    return onDevice(shownInput(portText), QStringLiteral("串口号超出范围（1 到 32767）"));
}

// A number field the operator left empty, filled with what is no number, or with a number
// outside what it takes; `text` is what the field holds.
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

} // namespace LinkMessages
