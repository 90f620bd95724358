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
    // Each register stands behind station, function and byte count, high byte first.
    for (int i = 0; i < row->value; ++i) {
        const quint16 reg = quint16(row->reg + i);
        const quint8 high = quint8(reply.at(3 + 2 * i));
        const quint8 low = quint8(reply.at(4 + 2 * i));
        const quint16 word = quint16(high * 256 + low);
        if (reg == TemperatureRegister)
            reading.temperatures[0] = Temperature{qint16(word)};
        else if (reg >= LiveTemperaturesRegister &&
                 reg < LiveTemperaturesRegister + LiveTemperatureCount)
            reading.temperatures[std::size_t(reg - LiveTemperaturesRegister)] =
                Temperature{qint16(word)};
        else if (const SettingRow *setting = settingAtRegister(reg))
            // A byte-wide setting is read from the low byte alone.
            reading.settings[settingIndex(*setting)] = setting->width == Width::Word ? word : low;
    }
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
    // rather than printed from a float: from the last digit backwards into a buffer that any
    // of them fits (-3276.8), then made a string once.
    const int tenths = temperature.tenths;
    int magnitude = tenths < 0 ? -tenths : tenths;
    char digits[8];
    char *at = digits + sizeof digits;
    if (magnitude % 10 != 0) {
        *--at = char('0' + magnitude % 10);
        *--at = '.';
    }
    magnitude /= 10;
    do {
        *--at = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (tenths < 0)
        *--at = '-';
    return QString::fromLatin1(at, digits + sizeof digits - at);
}

QString temperatureText(quint8 high, quint8 low, const QString &errorText, float &ReplyValue)
{
    byte_to_Integer(ReplyValue, high, low);
    return temperatureText(Temperature{qint16(ReplyValue)}, errorText);
}
