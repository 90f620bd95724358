#pragma once

#include "deviceview.h"
#include "replykind.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <array>

class SerialLink;

// Two register bytes, high first, as a signed 16-bit number.
void byte_to_Integer(float &Nums, quint8 a, quint8 B);

// The text a temperature box shows for register bytes `high` and `low` (tenths of a degree):
// the value in degrees with at most one decimal, or `errorText` for the transmitter's error
// value -2048. Leaves the value read in `ReplyValue`.
QString temperatureText(quint8 high, quint8 low, const QString &errorText, float &ReplyValue);

inline QString temperatureErrorText()
{
    return QStringLiteral("错误");
}

// How one kind of reply is shown. Only a reply that fits the read of its kind (fitsRead, with
// the register count of that read's button) is decoded: an exception reply, a short one or a
// late answer to a read of another size changes nothing. A late answer to a read of the same
// size fits: a one-register reply to an earlier read lands in the field of the read in force.
struct DecoderRow
{
    ReplyKind kind;
    void (*decode)(const QByteArray &reply, DeviceView &view, float &ReplyValue);
};

const std::array<DecoderRow, 7> &deviceDecoders();

// Decodes `reply` as kind `kind` into the view; kinds without a decoder change nothing.
void decodeReply(ReplyKind kind, const QByteArray &reply, DeviceView &view, float &ReplyValue);

// Puts every decoder of the table into the link's dispatch. The view and ReplyValue must
// outlive the link's use of them.
void registerDeviceDecoders(SerialLink &link, DeviceView &view, float &ReplyValue);
