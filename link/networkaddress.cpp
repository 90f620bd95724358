#include "networkaddress.h"

#include "networkmessages.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {

struct Scheme
{
    const char *prefix;
    NetworkAddress::Kind kind;
};

constexpr Scheme Schemes[] = {
    {"rfc2217://", NetworkAddress::Kind::Rfc2217},
    {"socket://", NetworkAddress::Kind::Socket},
    {"modbus-tcp://", NetworkAddress::Kind::ModbusTcp},
};

} // namespace

bool looksLikeNetworkAddress(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return form.match(text).hasMatch();
}

NetworkAddress parseNetworkAddress(const QString &text)
{
    NetworkAddress address;
    if (!looksLikeNetworkAddress(text))
        return address;
    QString rest;
    for (const Scheme &scheme : Schemes) {
        const QLatin1String prefix(scheme.prefix);
        if (text.startsWith(prefix, Qt::CaseInsensitive)) {
            address.kind = scheme.kind;
            rest = text.mid(prefix.size());
        }
    }
    if (address.kind == NetworkAddress::Kind::None) {
        // An unknown scheme is still meant as a network line: say which ones there are.
        address.kind = NetworkAddress::Kind::Socket;
        address.error = NetworkMessages::unknownScheme();
        return address;
    }
    // A name or IPv4 address, or an IPv6 address in brackets; then the port, and nothing
    // behind it, not even a line end ($ would let one through). Options after a slash or a
    // question mark, as other tools write them, are not taken.
    static const QRegularExpression form(
        QStringLiteral("\\A(?:\\[([0-9A-Fa-f:.]+)\\]|([A-Za-z0-9._-]+)):([0-9]{1,5})\\z"));
    const QRegularExpressionMatch match = form.match(rest);
    const uint port = match.hasMatch() ? match.captured(3).toUInt() : 0;
    // Brackets stand round an IPv6 address only.
    const bool bracketsOk =
        !match.hasMatch() || match.captured(1).isEmpty() ||
        QHostAddress(match.captured(1)).protocol() == QAbstractSocket::IPv6Protocol;
    if (!match.hasMatch() || !bracketsOk || port < 1 || port > 65535) {
        address.error = NetworkMessages::badAddress();
        return address;
    }
    address.host = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
    address.port = quint16(port);
    return address;
}
