/*
 * Turns the ways a network line can fail, wait or drop into translated sentences. Each function
 * looks its English text up in the context "NetworkMessages" when it is called, so the translation
 * in force at that moment decides the result, and then fills in numbers or names with arg(). The
 * English text is also the key of the lookup: rewording it detaches the translations made for it.
 * Nothing is stored here and no function calls another; the caller picks the one that fits.
 */
#pragma once

#include <QCoreApplication>
#include <QString>

// Why a line over the network could not be opened or went away, after its address in the
// window's boxes and the command line's messages.
namespace NetworkMessages {

inline QString badAddress()
{
    return QCoreApplication::translate(
        "NetworkMessages",
        "a line over the network is written rfc2217://HOST:PORT, socket://HOST:PORT or "
        "modbus-tcp://HOST:PORT (an IPv6 address in brackets, a port from 1 to 65535)");
}

inline QString unknownScheme()
{
    return QCoreApplication::translate(
        "NetworkMessages",
        "unknown kind of network line; rfc2217://, socket:// or modbus-tcp:// can be used");
}

inline QString refused()
{
    return QCoreApplication::translate(
        "NetworkMessages", "connection refused (no service listens on this port of the host)");
}

// The host goes in after the lookup, so one translation serves all hosts. A host box7 gives: host
// "box7" not found.
inline QString unresolved(const QString &host)
{
    return QCoreApplication::translate("NetworkMessages", "host \"%1\" not found").arg(host);
}

// Only the frame is translated here; systemText is shown in whatever language the caller got it.
inline QString unreachable(const QString &systemText)
{
    return QCoreApplication::translate("NetworkMessages", "the host cannot be reached (%1)")
        .arg(systemText);
}

// The limit comes from the caller, in whole seconds, so the text holds no copy of a timeout that
// could drift from the one in force.
inline QString connectTimedOut(int seconds)
{
    return QCoreApplication::translate("NetworkMessages", "not connected within %1 s").arg(seconds);
}

// A closed connection carries no reason with it, so the busy line is offered as a possibility and
// not as a fact.
inline QString closedWhileOpening()
{
    return QCoreApplication::translate("NetworkMessages",
                                       "the server closed the connection right after accepting it "
                                       "(another program may already be connected to this line)");
}

inline QString cancelled()
{
    return QCoreApplication::translate("NetworkMessages", "closed before the connection was made");
}

inline QString stillConnecting()
{
    return QCoreApplication::translate("NetworkMessages", "connecting to this line");
}

inline QString noRfc2217()
{
    return QCoreApplication::translate("NetworkMessages",
                                       "the server does not support RFC 2217, so the remote port "
                                       "cannot be set; for data only, use socket://");
}

inline QString settingsNotConfirmed(int seconds)
{
    return QCoreApplication::translate("NetworkMessages",
                                       "the server did not confirm the port settings within %1 s "
                                       "(not an RFC 2217 port server?)")
        .arg(seconds);
}

// A server that took the connection and said nothing at all, not even Telnet: one that serves a
// client at a time may still be busy with the one before.
inline QString noAnswer(int seconds)
{
    return QCoreApplication::translate("NetworkMessages",
                                       "the server took the connection but did not answer within "
                                       "%1 s (it may still be serving another client)")
        .arg(seconds);
}

inline QString rateNotConfirmed(int seconds)
{
    return QCoreApplication::translate(
               "NetworkMessages", "the port server did not confirm the new baud rate within %1 s")
        .arg(seconds);
}

inline QString flowControlNotOff()
{
    return QCoreApplication::translate("NetworkMessages",
                                       "the port server did not turn the flow control off");
}

// arg() fills the lowest numbered marker left, so the order of the two calls matters: asked 115200
// and set 9600 read "did not take baud rate 115200 but set 9600". set is unsigned, so an answer
// above 2147483647 does not show as negative.
inline QString rateNotTaken(qint32 asked, quint32 set)
{
    return QCoreApplication::translate("NetworkMessages",
                                       "the port server did not take baud rate %1 but set %2")
        .arg(asked)
        .arg(set);
}

inline QString settingNotTaken()
{
    return QCoreApplication::translate(
        "NetworkMessages", "the port server did not take 8 data bits, no parity, 1 stop bit");
}

// An open line that went away.
inline QString dropped()
{
    return QCoreApplication::translate("NetworkMessages",
                                       "the network connection went away (the server closed it)");
}

// For a loss the system gives a reason for; dropped() has none to show and names the server's
// close.
inline QString droppedBecause(const QString &systemText)
{
    return QCoreApplication::translate("NetworkMessages", "the network connection went away (%1)")
        .arg(systemText);
}

// A server that floods the line with Telnet commands instead of answering them.
inline QString telnetFlood()
{
    return QCoreApplication::translate(
        "NetworkMessages", "the server keeps sending Telnet negotiation commands: disconnected");
}

// The length field counts the unit number and the Modbus message after it: 1 + 1 bytes at the
// least (a function code alone), 1 + 253 at the most, hence 2 to 254.
inline QString badModbusTcpHeader(int length)
{
    return QCoreApplication::translate("NetworkMessages",
                                       "the gateway sent a Modbus TCP frame of length %1 (it "
                                       "should be 2 to 254): disconnected")
        .arg(length);
}

inline QString notModbusProtocol(int protocol)
{
    return QCoreApplication::translate("NetworkMessages",
                                       "the gateway sent a frame of protocol %1, not Modbus "
                                       "(protocol 0): disconnected")
        .arg(protocol);
}

// socket:// carries bytes only: the device server sets the line's rate.
inline QString rateFixedOnServer()
{
    return QCoreApplication::translate(
        "NetworkMessages",
        "the baud rate of a socket:// line is set on the device server and cannot be changed or "
        "searched here; to set the baud rate from here, use rfc2217://");
}

inline QString rateNotOnGateway()
{
    return QCoreApplication::translate("NetworkMessages",
                                       "the serial baud rate of a modbus-tcp:// gateway is set on "
                                       "the gateway and cannot be changed or searched here");
}

} // namespace NetworkMessages
