#pragma once

#include <QtGlobal>

// Time on the serial line: 10 bits a byte (start bit, 8 data bits, stop bit), no parity.
namespace LineTiming {

// How long `bytes` take on the line at `rate`, in whole milliseconds rounded up.
constexpr qint64 bytesMs(qint64 bytes, qint32 rate)
{
    return (bytes * 10 * 1000 + rate - 1) / rate;
}

// What a reply may take beyond the bytes themselves: the transmitter's turn-around and a USB
// adapter's latency timer (16 ms by default on common adapters), with room to spare.
inline constexpr qint64 ReplyMarginMs = 40;

// The time to wait for a reply: the request and the reply on the line, then the margin.
constexpr qint64 replyWindowMs(qint32 rate, qint64 requestBytes, qint64 replyBytes,
                               qint64 marginMs = ReplyMarginMs)
{
    return bytesMs(requestBytes + replyBytes, rate) + marginMs;
}

// The silence that ends a frame for a receiver at `rate`: three and a half characters, and
// 1.75 ms at the rates above 19200, rounded up to whole milliseconds.
constexpr qint64 frameGapMs(qint32 rate)
{
    return rate > 19200 ? 2 : (35 * 1000 + rate - 1) / rate;
}

} // namespace LineTiming
