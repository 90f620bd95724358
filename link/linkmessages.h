#pragma once

#include "numbers.h"
#include "quotedtext.h"

#include <QString>

// Operator-facing texts of the serial link. Port texts and paths, which may come from a command
// line or a port map's link, are shown escaped and cut short (quotedText), so that none can forge
// a line or drive a terminal, and a pasted screenful still fits a message box.
namespace LinkMessages {

// Port texts are cut as the typed numbers are.
constexpr qsizetype LongestPortText = 32;
// A path is cut only where it is longer than any real device's name.
constexpr qsizetype LongestPath = 200;

// A failure of the serial component: the device (or the port, where it maps to none) and why.
inline QString onDevice(const QString &device, const QString &reason)
{
    return quotedText(device, LongestPath) + QStringLiteral(": ") + reason;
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
    return QStringLiteral("打开串口出错\r\n串口号：") + quotedText(portText, LongestPortText) +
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

// The device's group may use it and this user is not in that group.
inline QString notInGroup(const QString &group)
{
    return QStringLiteral("没有权限使用该串口（请把当前用户加入 %1 组：sudo adduser $USER %1，"
                          "然后重新登录）")
        .arg(quotedText(group, 32));
}

// Neither the device's group nor everyone may use it: only its owner, or a new rule.
inline QString ownedByAnother(const QString &owner, const QString &group, uint mode)
{
    return QStringLiteral("没有权限使用该串口（设备属于用户 %1，组 %2，权限 %3；请以用户 %1 "
                          "使用，或请管理员用 udev 规则给它一个可读写的组，如 "
                          "GROUP=\"dialout\", MODE=\"0660\"）")
        .arg(quotedText(owner, 32), quotedText(group, 32))
        .arg(mode, 4, 8, QLatin1Char('0'));
}

// A directory on the way to the device may not be searched by this user.
inline QString noPermissionOnPath()
{
    return QStringLiteral("没有权限访问该路径（路径上的目录不允许当前用户访问）");
}

// A chain of links that comes back on itself, or is longer than the system follows.
inline QString linkLoop()
{
    return QStringLiteral(
        "符号链接构成循环或层数过多，找不到设备（请用 ls -l 检查并改正这些链接）");
}

inline QString noSuchDevice()
{
    return QStringLiteral("没有这个串口设备");
}

inline QString notASerialDevice()
{
    return QStringLiteral("不是串口设备");
}

// A device node that is no terminal (/dev/urandom, a disk): it cannot carry a serial line.
inline QString notATerminal()
{
    return QStringLiteral("不是串口设备：该设备不是终端设备，不能设置波特率（请选择 /dev/ttyS*、"
                          "/dev/ttyUSB* 或 /dev/ttyACM* 之类的串口）");
}

// The system's own words behind a reason, where they add something.
inline QString withSystemText(const QString &reason, const QString &systemText)
{
    return reason + QStringLiteral("（") + systemText + QStringLiteral("）");
}

inline QString deviceLost(const QString &portText, const QString &description)
{
    return QStringLiteral("串口已断开\r\n串口号：") + quotedText(portText, LongestPortText) +
           QStringLiteral("\r\n\r\n") + description;
}

inline QString portNumberOutOfRange(const QString &portText)
{
    // The text names the numbers that can work; 0 and below are refused later, naming no port.
    return quotedText(portText, LongestPortText) + QStringLiteral(": 串口号超出范围（1 到 32767）");
}

} // namespace LinkMessages
