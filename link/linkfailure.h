#pragma once

#include <QString>
#include <QtGlobal>

// Why a line could not be opened, set or kept: what went wrong, for the program to act on, beside
// the text that tells the operator (the device or address first, then the reason).
struct LinkFailure
{
    enum class Kind : quint8
    {
        None,
        NoSuchDevice,      // nothing there: no device, no entry, a port number that maps to none
        BadPortText,       // a port text or network address that names nothing
        NoPermission,      // this user may not use the device, or not reach it
        InUse,             // another program holds the device
        NotATerminal,      // a file or device that carries no serial line
        SettingsRefused,   // the rate or the line settings were not taken
        RateFixed,         // the line's rate is set at its far end, not here
        Busy,              // open, or still connecting: the port cannot be changed now
        Lost,              // an open line went away
        ConnectionRefused, // no service listens at the address
        HostNotFound,      // the name was not found
        Unreachable,       // the network does not lead to the host
        TimedOut,          // no connection, or no answer, in time
        ClosedByServer,    // the server closed the connection before the line was ready
        NotRfc2217,        // the server does not speak the COM-PORT-OPTION
        ProtocolError,     // the far end sent what its protocol does not allow
        Cancelled,         // the attempt was ended by the program (closed, or the program ends)
        Other,             // only the system's own words say what
    };

    Kind kind = Kind::None;
    QString text;

    bool failed() const { return kind != Kind::None; }
};
