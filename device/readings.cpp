#include "readings.h"

#include "commands.h"
#include "framecodec.h"

std::optional<Reading> readReply(ReplyKind kind, const QByteArray &reply, Framing framing)
{
    const CommandRow *row = readCommand(kind);
    if (!row || !fitsRead(reply, row->value, framing))
        return std::nullopt;
    Reading reading;
    reading.kind = kind;
    row->decode(reply, reading);
    return reading;
}

void byte_to_Integer(float &Nums, quint8 a, quint8 B)
{
    qint32 v = qint32(a) * 256 + B;
    if (v > 32767)
        v -= 65536;
    Nums = float(v);
}

QString temperatureText(Temperature temperature, const QString &errorText)
{
    if (temperature.isError())
        return errorText;
    // Tenths of a 16-bit value are exact in decimal, so the text is built from the digits
    // rather than printed from a float.
    const int tenths = temperature.tenths;
    const int magnitude = tenths < 0 ? -tenths : tenths;
    QString text = tenths < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 10);
    if (magnitude % 10 != 0)
        text += QLatin1Char('.') + QString::number(magnitude % 10);
    return text;
}

QString temperatureText(quint8 high, quint8 low, const QString &errorText, float &ReplyValue)
{
    byte_to_Integer(ReplyValue, high, low);
    return temperatureText(Temperature{qint16(ReplyValue)}, errorText);
}
