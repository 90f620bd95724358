#pragma once

#include <QByteArray>
#include <QString>

// The lines the traffic monitor shows. Every line ends with CR LF.

// Two upper-case hexadecimal digits with a leading zero: 0 -> "00", 171 -> "AB".
QString byteHex(quint8 value);

// "发送:" TAB, then each of the first `count` bytes followed by a TAB.
QString sendLineText(const QByteArray &frame, qsizetype count);

// "接收: ", then each byte followed by one space.
QString receiveLineText(const QByteArray &bytes);

// "使用" rate "波特率连接" TAB.
QString searchLineText(qint32 rate);

inline const QString LineEnd = QStringLiteral("\r\n");
