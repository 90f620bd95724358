#include "replykind.h"

#include "seriallink.h"

void setRequestKind(SerialLink &link, ReplyKind kind)
{
    link.setRequestKind(quint8(kind));
}

ReplyKind replyKindInForce(const SerialLink &link)
{
    return ReplyKind(link.RequestKind());
}

void registerDecoder(SerialLink &link, ReplyKind kind,
                     std::function<void(const QByteArray &reply)> decoder)
{
    link.registerDecoder(quint8(kind), std::move(decoder));
}
