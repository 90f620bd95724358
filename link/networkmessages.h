#pragma once

#include <QString>

// Why a line over the network could not be opened or went away, after its address in the
// window's boxes and the command line's messages.
namespace NetworkMessages {

inline QString badAddress()
{
    return QStringLiteral("网络线路的写法是 rfc2217://主机:端口、socket://主机:端口 或 "
                          "modbus-tcp://主机:端口（IPv6 地址写在方括号里，端口 1 到 65535）");
}

inline QString unknownScheme()
{
    return QStringLiteral("不认识的网络线路类型；可用 rfc2217://、socket:// 或 modbus-tcp://");
}

inline QString refused()
{
    return QStringLiteral("连接被拒绝（该主机的这个端口上没有服务在监听）");
}

inline QString unresolved(const QString &host)
{
    return QStringLiteral("找不到主机“%1”").arg(host);
}

inline QString unreachable(const QString &systemText)
{
    return QStringLiteral("无法到达该主机（%1）").arg(systemText);
}

inline QString connectTimedOut(int seconds)
{
    return QStringLiteral("%1 秒内没有连上").arg(seconds);
}

inline QString closedWhileOpening()
{
    return QStringLiteral("服务器接受连接后立即关闭了它（可能已有别的程序连在这条线路上）");
}

inline QString cancelled()
{
    return QStringLiteral("连接尚未建立就被关闭");
}

inline QString stillConnecting()
{
    return QStringLiteral("正在连接这条线路");
}

inline QString noRfc2217()
{
    return QStringLiteral("服务器不支持 RFC 2217，不能设置远程串口；只传数据请用 socket://");
}

inline QString settingsNotConfirmed(int seconds)
{
    return QStringLiteral("服务器在 %1 秒内没有确认串口设置（不是 RFC 2217 串口服务器？）")
        .arg(seconds);
}

inline QString rateNotTaken(qint32 asked, qint32 set)
{
    return QStringLiteral("串口服务器没有采用波特率 %1，而设为 %2").arg(asked).arg(set);
}

inline QString settingNotTaken()
{
    return QStringLiteral("串口服务器没有采用 8 个数据位、无校验、1 个停止位");
}

// An open line that went away.
inline QString dropped()
{
    return QStringLiteral("网络连接已断开（服务器关闭了连接）");
}

inline QString droppedBecause(const QString &systemText)
{
    return QStringLiteral("网络连接已断开（%1）").arg(systemText);
}

// A server that floods the line with Telnet commands instead of answering them.
inline QString telnetFlood()
{
    return QStringLiteral("服务器不停地发送 Telnet 协商命令，已断开");
}

inline QString badModbusTcpHeader(int length)
{
    return QStringLiteral("网关发来长度为 %1 的 Modbus TCP 帧（应为 2 到 254），已断开")
        .arg(length);
}

// socket:// carries bytes only: the device server sets the line's rate.
inline QString rateFixedOnServer()
{
    return QStringLiteral("socket:// 线路的波特率在设备服务器上设定，这里不能更改或查找；"
                          "要从这里设置波特率，请用 rfc2217://");
}

inline QString rateNotOnGateway()
{
    return QStringLiteral("modbus-tcp:// 网关的串口波特率在网关上设定，这里不能更改或查找");
}

} // namespace NetworkMessages
