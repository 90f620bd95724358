#pragma once

#include "framing.h"
#include "linkfailure.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <optional>

// One way to the transmitter's line, behind the serial component: a local serial port, a Windows
// COM port, a device server's raw TCP port or its RFC 2217 port, or a Modbus TCP gateway. What
// goes in is a request as the serial line carries it, CRC and all; what comes out is what came
// back, framed as framing() says. Failures carry their kind beside the reason's text (the device
// or address in front of it is the serial component's to add).
class Line : public QObject
{
    Q_OBJECT

public:
    // How the line's timing shows in what comes back, as far as the program can know.
    enum class Timing
    {
        Unknown, // a raw network port (the rate is the device server's), Modbus TCP (replies are
                 // matched by transaction)
        Wire,    // a serial port: bytes cross the wire at the rate set
        Virtual, // a pseudo-terminal, an RFC 2217 line or a Windows port: the rate set holds,
                 // but the far end may be a program that answers at once
    };

    using QObject::QObject;

    // Takes the line at `rate`, 8 data bits, no parity, 1 stop bit. A line that connects keeps
    // the event loop running meanwhile.
    virtual bool open(qint32 rate, LinkFailure &failure) = 0;
    // Lets the line go; an open under way ends with it. No failure when it is not open.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // An open is under way (a connection being made).
    virtual bool isOpening() const { return false; }
    // The rate of an open line, the line kept; a closed line takes it at the next open.
    virtual bool setRate(qint32 rate, LinkFailure &failure) = 0;
    // Whether setRate keeps the line open where the program could also close and open it again
    // at the new rate: true where opening costs a new connection.
    virtual bool keepsLineForNewRate() const { return false; }

    // Hands the request over; the bytes need not be gone when it returns. False when the line is
    // closed or went away (then lost has been emitted).
    virtual bool write(const QByteArray &frame) = 0;
    // Everything received and not yet taken.
    virtual QByteArray readAll() = 0;
    // Drops what has been received and not yet taken, in the driver too, and where the far end
    // holds received bytes of its own (a device server), there as well, just ahead of the next
    // request.
    virtual void discardInput() = 0;

    virtual Timing timing() const = 0;
    virtual Framing framing() const { return Framing::Rtu; }
    // The bytes as they crossed: for the request `frame` last written, and for what readAll()
    // handed up as `received`.
    virtual QByteArray sentOnWire(const QByteArray &frame) const { return frame; }
    virtual QByteArray receivedOnWire(const QByteArray &received) const { return received; }
    // The network's round trip as measured on this connection (the least seen), in milliseconds;
    // none on a local line, or before a network line has opened.
    virtual std::optional<double> roundTripMs() const { return std::nullopt; }
    // The device's lock was left by a program that no longer runs when this open took it over.
    virtual bool lockWasLeftBehind() const { return false; }

    // The read notification: called whenever received bytes are waiting. A call rather than a
    // signal, since it comes for every piece that arrives and the serial component passes it on
    // as a signal of its own.
    void setReceiveHandler(std::function<void()> handler) { m_receiveHandler = std::move(handler); }

signals:
    // The line went away while open (unplugged, hung up, disconnected) and is closed already.
    void lost(const LinkFailure &reason);

protected:
    void announceReceived()
    {
        if (m_receiveHandler)
            m_receiveHandler();
    }

private:
    std::function<void()> m_receiveHandler;
};
