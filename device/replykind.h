#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <functional>

class SerialLink;

// What the reply awaited is, named by the request that asks for it. The link keeps it as
// RequestKind, a plain byte that it dispatches on without knowing what it means; the functions
// below are where a kind becomes that byte and back.
enum class ReplyKind : quint8
{
    None = 0, // after every write, and at start: no reply is decoded
    Probe = 1,
    LiveTemperatures = 2,
    UpdateInterval = 3,
    StationAddress = 9,
    BaudRateCode = 10,
    AutoSendState = 11,
    ProtocolCode = 12,
    AutoSendInterval = 13,
};

void setRequestKind(SerialLink &link, ReplyKind kind);
ReplyKind replyKindInForce(const SerialLink &link);
// The decoder for replies that pass the check while `kind` is in force; None has none.
void registerDecoder(SerialLink &link, ReplyKind kind,
                     std::function<void(const QByteArray &reply)> decoder);
