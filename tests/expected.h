#pragma once

#include <QString>
#include <QStringList>

// What several suites expect to see, written out once.

// The monitor's text at start: three notes for the operator.
inline const QString Notes =
    QStringLiteral("本软件不支持43000波特率\r\n"
                   "自动查找功能只能接一个设备\r\n"
                   "站地址为0时为广播地址操作，需指定设备操作时请输入站号\r\n");

// The port controls as WindowDriver::portControls() shows them.
inline const QString ClosedPort = QStringLiteral("ComboPort E open E close -");
inline const QString OpenedPort = QStringLiteral("ComboPort - open - close E");

// The search's probe in the monitor, and the transmitter's reply to it at 9600 baud: 25.0 on
// register 0x0000, station 1, update interval 10, baud-rate code 5, automatic send off.
inline const QString ProbeLine = QStringLiteral("发送:\t00\t03\t00\t00\t00\t05\t84\t18\t\r\n");
inline const QString ProbeReplyLine =
    QStringLiteral("接收: 01 03 0A 00 FA 00 01 00 0A 00 05 00 00 C6 D2 \r\n");

// The virtual transmitter's fixed temperatures: 25.0 on register 0x0000, then 25.1, -0.5 and the
// error value on 0x0028 to 0x002A.
inline const QStringList FixedTemps = {QStringLiteral("--temps"),
                                       QStringLiteral("25.0,25.1,-0.5,-204.8")};
