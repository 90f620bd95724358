#include "monitorlines.h"

namespace {

const char HexDigits[] = "0123456789ABCDEF";

void appendHex(QString &text, quint8 value)
{
    text += QLatin1Char(HexDigits[value >> 4]);
    text += QLatin1Char(HexDigits[value & 0x0F]);
}

} // namespace

QString byteHex(quint8 value)
{
    QString text;
    appendHex(text, value);
    return text;
}

QString sendLineText(const QByteArray &frame, qsizetype count)
{
    Q_ASSERT(count >= 0 && count <= frame.size());
    QString text = QStringLiteral("发送:\t");
    text.reserve(text.size() + count * 3 + 2);
    for (qsizetype i = 0; i < count; ++i) {
        appendHex(text, quint8(frame[i]));
        text += QLatin1Char('\t');
    }
    return text + LineEnd;
}

QString receiveLineText(const QByteArray &bytes)
{
    QString text = QStringLiteral("接收: ");
    text.reserve(text.size() + bytes.size() * 3 + 2);
    for (const char byte : bytes) {
        appendHex(text, quint8(byte));
        text += QLatin1Char(' ');
    }
    return text + LineEnd;
}

QString searchLineText(qint32 rate)
{
    return QStringLiteral("使用%1波特率连接\t").arg(rate) + LineEnd;
}
