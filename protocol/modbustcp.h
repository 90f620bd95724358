#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QtGlobal>

// Modbus TCP framing: the same request as on the serial line, with the header (transaction,
// protocol 0, length, unit) in front instead of the CRC behind. Pure value code over bytes.
namespace ModbusTcp {

constexpr qsizetype HeaderSize = 7;
// The length field counts the unit and the function's bytes: at least a function code and one
// more byte, at most the 253 bytes of a Modbus PDU and the unit.
constexpr int ShortestLength = 2;
constexpr int LongestLength = 254;

// `rtu` (station, function, data, CRC) as a Modbus TCP frame with `transaction`.
QByteArray fromRtu(const QByteArray &rtu, quint16 transaction);

// A Modbus TCP frame's unit, function and data: the reply as the link reads it, framed by the
// header and so with no CRC.
QByteArray unitFrame(const QByteArray &frame);

quint16 transaction(const QByteArray &frame);
quint8 unit(const QByteArray &frame);

// A header that cannot start a Modbus frame: after it, the stream cannot be read any further.
struct HeaderFault
{
    enum class Kind
    {
        None,
        Protocol, // a protocol id other than 0, Modbus's
        Length,   // a length outside what a frame can have
    };
    Kind kind = Kind::None;
    int value = 0; // the protocol id or the length, as the header gives it

    bool isFault() const { return kind != Kind::None; }
};

// Takes whole frames from the front of a received stream, one at a time.
class Splitter
{
public:
    // Copied in, never shared: the caller's buffer (a line's read piece, kept from read to read)
    // stays its own after a frame handed over whole has gone on to be kept.
    void append(const QByteArray &bytes) { m_data.append(QByteArrayView(bytes)); }
    // The next whole frame, or an empty array when it has not all come or the header is one
    // that `fault` then names.
    QByteArray next(HeaderFault &fault);
    void clear() { m_data.clear(); }

private:
    QByteArray m_data;
};

} // namespace ModbusTcp
