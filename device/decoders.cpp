#include "decoders.h"

#include "commands.h"
#include "framecodec.h"

namespace {

quint8 at(const QByteArray &reply, int position)
{
    return quint8(reply.at(position));
}

quint32 word(const QByteArray &reply, int position)
{
    return quint32(at(reply, position)) * 256 + at(reply, position + 1);
}

// A setting that fits a byte (a code, the switch, the automatic-send interval) is read from the
// register's low byte alone; the high byte is not looked at.
quint8 lowByte(const QByteArray &reply)
{
    return at(reply, 4);
}

void liveTemperatures(const QByteArray &reply, DeviceView &view, float &ReplyValue)
{
    const TextField boxes[] = {TextField::TC, TextField::TC2, TextField::TC3};
    int position = 3;
    for (TextField box : boxes) {
        view.setText(box, temperatureText(at(reply, position), at(reply, position + 1),
                                          temperatureErrorText(), ReplyValue));
        position += 2;
    }
}

void updateInterval(const QByteArray &reply, DeviceView &view, float &)
{
    view.setText(TextField::zhsj, QString::number(word(reply, 3)));
}

void stationAddress(const QByteArray &reply, DeviceView &view, float &)
{
    view.setText(TextField::fhGPRSaddr, QString::number(word(reply, 3)));
}

void baudRateCode(const QByteArray &reply, DeviceView &view, float &)
{
    // An unknown code selects nothing and shows the number, so the operator sees it.
    view.select(ChoiceField::bt, lowByte(reply));
}

void automaticSend(const QByteArray &reply, DeviceView &view, float &)
{
    // 1 (on) gives red, 0 (off) black, as 0x00BBGGRR
    view.setLampColor(quint32(lowByte(reply)) * 255);
}

void protocolCode(const QByteArray &reply, DeviceView &view, float &)
{
    view.select(ChoiceField::protocol, lowByte(reply));
}

void sendInterval(const QByteArray &reply, DeviceView &view, float &)
{
    view.setText(TextField::SNEDTIME, QString::number(lowByte(reply)));
}

void decodeRow(const DecoderRow &row, const QByteArray &reply, DeviceView &view, float &ReplyValue)
{
    if (fitsRead(reply, registersRead(row.kind)))
        row.decode(reply, view, ReplyValue);
}

} // namespace

void byte_to_Integer(float &Nums, quint8 a, quint8 B)
{
    qint32 v = qint32(a) * 256 + B;
    if (v > 32767)
        v -= 65536;
    Nums = float(v);
}

QString temperatureText(quint8 high, quint8 low, const QString &errorText, float &ReplyValue)
{
    byte_to_Integer(ReplyValue, high, low);
    if (ReplyValue == -2048.0f)
        return errorText;
    // Tenths of a 16-bit value are exact in decimal, so the text is built from the digits
    // rather than printed from a float.
    const int tenths = int(ReplyValue);
    const int magnitude = tenths < 0 ? -tenths : tenths;
    QString text = tenths < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 10);
    if (magnitude % 10 != 0)
        text += QLatin1Char('.') + QString::number(magnitude % 10);
    return text;
}

const std::array<DecoderRow, 7> &deviceDecoders()
{
    static const std::array<DecoderRow, 7> rows = {{
        {ReplyKind::LiveTemperatures, liveTemperatures},
        {ReplyKind::UpdateInterval, updateInterval},
        {ReplyKind::StationAddress, stationAddress},
        {ReplyKind::BaudRateCode, baudRateCode},
        {ReplyKind::AutoSendState, automaticSend},
        {ReplyKind::ProtocolCode, protocolCode},
        {ReplyKind::AutoSendInterval, sendInterval},
    }};
    return rows;
}

void decodeReply(ReplyKind kind, const QByteArray &reply, DeviceView &view, float &ReplyValue)
{
    for (const DecoderRow &row : deviceDecoders()) {
        if (row.kind == kind)
            return decodeRow(row, reply, view, ReplyValue);
    }
}

void registerDeviceDecoders(SerialLink &link, DeviceView &view, float &ReplyValue)
{
    for (const DecoderRow &row : deviceDecoders())
        registerDecoder(link, row.kind, [&row, &view, &ReplyValue](const QByteArray &reply) {
            decodeRow(row, reply, view, ReplyValue);
        });
}
