#include "monitorlines.h"

namespace {

const char HexDigits[] = "0123456789ABCDEF";

void appendHex(QString &text, quint8 value)
{
    text += QLatin1Char(HexDigits[value >> 4]);
    text += QLatin1Char(HexDigits[value & 0x0F]);
}

// `head`, then each of the `count` bytes at `bytes` as two digits and `separator`, then the line
// end: written into a string of its final size, one pass, no growing.
QString hexLine(QStringView head, const char *bytes, qsizetype count, char separator)
{
    QString text(head.size() + 3 * count + LineEnd.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const QChar c : head)
        *out++ = c;
    for (qsizetype i = 0; i < count; ++i) {
        const quint8 value = quint8(bytes[i]);
        *out++ = QLatin1Char(HexDigits[value >> 4]);
        *out++ = QLatin1Char(HexDigits[value & 0x0F]);
        *out++ = QLatin1Char(separator);
    }
    for (const QChar c : LineEnd)
        *out++ = c;
    return text;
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
    return hexLine(u"发送:\t", frame.constData(), count, '\t');
}

QString receiveLineText(const QByteArray &bytes)
{
    return hexLine(u"接收: ", bytes.constData(), bytes.size(), ' ');
}

QString searchLineText(qint32 rate)
{
    return QStringLiteral("使用%1波特率连接\t").arg(rate) + LineEnd;
}
