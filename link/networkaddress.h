#pragma once

#include <QString>
#include <QtGlobal>

// A line reached over the network, written as a URL in the port box, after --port or as the
// target of a comN entry: rfc2217://HOST:PORT (a serial device server whose line settings follow
// ours), socket://HOST:PORT (raw bytes, the rate set on the server) or modbus-tcp://HOST:PORT (a
// Modbus TCP gateway). HOST is a name, an IPv4 address or an IPv6 address in brackets.
struct NetworkAddress
{
    enum class Kind
    {
        None, // not a network line: a COM number or a device path
        Rfc2217,
        Socket,
        ModbusTcp,
    };

    Kind kind = Kind::None;
    QString host;
    quint16 port = 0;
    // Set when the text starts like a network line but is not a valid one: what is wrong.
    QString error;

    bool isNetwork() const { return kind != Kind::None; }
    bool ok() const { return isNetwork() && error.isEmpty(); }
    // The remote line's rate is set by the program only through RFC 2217.
    bool rateFollowsProgram() const { return kind == Kind::Rfc2217; }
};

// Reads `text` as a network line. A text with no "scheme://" at its start is not one (kind None,
// no error); a known scheme with a bad host or port, or an unknown scheme, gives the error.
NetworkAddress parseNetworkAddress(const QString &text);

// Whether `text` is written as a network line at all, good or bad.
bool looksLikeNetworkAddress(const QString &text);
