/*
 * Answers Modbus RTU frames from a small register array and computed temperatures. answer() takes
 * the request apart, reads through readRegister() or checks a write with validValue(), and builds
 * a reply or an exception. It changes nothing itself: an accepted write comes back in the Answer,
 * and the register changes once the caller hands that to commit(). The caller also supplies the
 * time and checks the CRC beforehand.
 */
#include "transmitter.h"

#include "framecodec.h"

#include <cmath>

namespace {

constexpr std::uint8_t ReadHolding = 0x03;
constexpr std::uint8_t WriteSingle = 0x06;
constexpr std::uint8_t IllegalFunction = 0x01;
constexpr std::uint8_t IllegalAddress = 0x02;
constexpr std::uint8_t IllegalValue = 0x03;
// A read reply carries at most 250 data bytes.
constexpr std::uint16_t MaxReadCount = 125;

quint16 crcOf(const std::uint8_t *data, std::size_t size)
{
    return crc16Modbus(Crc16Initial, reinterpret_cast<const char *>(data), qsizetype(size));
}

std::uint16_t word(const Bytes &frame, std::size_t at)
{
    return std::uint16_t(frame[at] << 8 | frame[at + 1]);
}

void appendWord(Bytes &frame, std::uint16_t value)
{
    // registers go out high byte first
    frame.push_back(std::uint8_t(value >> 8));
    frame.push_back(std::uint8_t(value & 0xFF));
}

bool validValue(std::uint16_t reg, std::uint16_t value)
{
    switch (reg) {
    case Transmitter::RegAddress:
        return value >= Transmitter::FirstAddress && value <= Transmitter::LastAddress;
    case Transmitter::RegUpdateInterval:
        return value >= 1;
    case Transmitter::RegBaudCode:
        // rate() indexes Rates with this register unchecked, so a code past 11 must not be stored.
        return value < Transmitter::Rates.size();
    case Transmitter::RegAutoSend:
    case Transmitter::RegProtocol:
        return value <= 1;
    case Transmitter::RegAutoInterval:
        return value >= 1 && value <= 255;
    default:
        return false;
    }
}

} // namespace

void appendFrameCrc(Bytes &frame)
{
    const std::size_t size = frame.size();
    // The size is taken before growing, since the CRC covers only the body; data() is read
    // afterwards, since resize may move the buffer.
    frame.resize(size + 2);
    putCrc(reinterpret_cast<char *>(frame.data()), qsizetype(size));
}

bool crcMatches(const Bytes &frame)
{
    if (frame.size() < 3)
        return false;
    const std::size_t body = frame.size() - 2;
    const quint16 crc = crcOf(frame.data(), body);
    return frame[body] == (crc & 0xFF) && frame[body + 1] == (crc >> 8);
}

int Transmitter::codeOfRate(std::uint32_t rate)
{
    for (std::size_t code = 0; code < Rates.size(); ++code) {
        if (Rates[code] == rate)
            return int(code);
    }
    return -1;
}

Transmitter::Transmitter(const Setup &setup) : m_setup(setup)
{
    m_registers[RegAddress] = setup.address;
    m_registers[RegUpdateInterval] = 10;
    const int code = codeOfRate(setup.rate);
    // A rate missing from Rates falls back to code 5, 9600 baud, which keeps the index valid.
    m_registers[RegBaudCode] = std::uint16_t(code < 0 ? 5 : code);
    m_registers[RegAutoSend] = setup.autoSend ? 1 : 0;
    m_registers[RegAutoInterval] = setup.autoInterval;
    m_registers[RegProtocol] = 0;
}

std::int16_t Transmitter::temperature(int channel, double seconds) const
{
    // The error setting wins over a fixed temperature on the same channel.
    if (m_setup.errorChannel[std::size_t(channel)])
        return ErrorValue;
    if (const auto fixed = m_setup.temperatures[std::size_t(channel)])
        return *fixed;
    // A new measurement only every update interval, as the transmitter's own cycle goes.
    const double interval = std::max<std::uint16_t>(m_registers[RegUpdateInterval], 1);
    // Time is rounded down to the start of its interval: with interval 10 and 27.4 seconds, t is
    // 20, so reads from 20 up to 30 give the same value.
    const double t = std::floor(seconds / interval) * interval;
    static constexpr double Base[4] = {25.0, 23.6, 24.3, 22.9};
    static constexpr double Phase[4] = {0.0, 1.7, 3.1, 4.4};
    constexpr double TwoPi = 6.283185307179586;
    const double degrees = Base[channel] + 1.2 * std::sin(TwoPi * t / 900.0 + Phase[channel]) +
                           0.3 * std::sin(TwoPi * t / 130.0 + 2 * Phase[channel]);
    return std::int16_t(std::lround(degrees * 10));
}

std::optional<std::uint16_t> Transmitter::readRegister(std::uint16_t reg, double seconds) const
{
    // Tested before the array, whose slot 0 holds no measurement. The cast keeps the two's
    // complement bits: -5 tenths reads as 0xFFFB.
    if (reg == RegTemperature)
        return std::uint16_t(temperature(0, seconds));
    if (reg < m_registers.size())
        return m_registers[reg];
    if (reg >= RegChannel1 && reg < RegChannel1 + 3)
        return std::uint16_t(temperature(1 + reg - RegChannel1, seconds));
    return std::nullopt;
}

Bytes Transmitter::exceptionReply(std::uint8_t function, std::uint8_t code) const
{
    Bytes reply{address(), std::uint8_t(function | 0x80), code};
    appendFrameCrc(reply);
    return reply;
}

std::optional<Transmitter::Answer> Transmitter::answer(const Bytes &frame, double seconds) const
{
    // No reply to a frame too short for address, function and CRC, or meant for another station.
    // Address 0 is answered too, and a read or exception reply then carries the unit's own
    // address.
    if (frame.size() < 4 || (frame[0] != address() && frame[0] != 0))
        return std::nullopt;
    const std::uint8_t function = frame[1];
    Answer answer;
    auto fail = [&](std::uint8_t code) {
        answer.reply = exceptionReply(function, code);
        answer.exception = true;
        return answer;
    };
    if (function != ReadHolding && function != WriteSingle)
        return fail(IllegalFunction);
    // Both functions take exactly a register and a count or value.
    if (frame.size() != 8)
        return fail(IllegalValue);
    const std::uint16_t reg = word(frame, 2);
    const std::uint16_t operand = word(frame, 4);

    if (function == ReadHolding) {
        if (operand < 1 || operand > MaxReadCount)
            return fail(IllegalValue);
        Bytes reply{address(), ReadHolding, std::uint8_t(2 * operand)};
        for (unsigned n = 0; n < operand; ++n) {
            const auto value = readRegister(std::uint16_t(reg + n), seconds);
            // One unmapped register fails the whole read: two registers from 0x0006 reach 0x0007,
            // and the partly built reply is dropped.
            if (!value || reg + n > 0xFFFF)
                return fail(IllegalAddress);
            appendWord(reply, *value);
        }
        appendFrameCrc(reply);
        answer.reply = std::move(reply);
        return answer;
    }

    if (reg < RegAddress || reg > RegProtocol)
        return fail(IllegalAddress); // unmapped, or a measurement: read only
    if (!validValue(reg, operand))
        return fail(IllegalValue);
    // the echo is the request itself
    answer.reply = frame;
    // Only recorded here, so address() and rate() keep their old values until the caller commits
    // it.
    answer.write = Write{reg, operand};
    return answer;
}

void Transmitter::commit(const Write &write)
{
    // Register 0x0000 passes the size test, but validValue() refuses it, so a measurement is not
    // overwritten.
    if (write.reg < m_registers.size() && validValue(write.reg, write.value))
        m_registers[write.reg] = write.value;
}

Bytes Transmitter::autoSendFrame(double seconds) const
{
    // The byte count 6 stands for three words; with the CRC the frame is 11 bytes.
    Bytes frame{address(), ReadHolding, 6};
    for (int channel = 1; channel <= 3; ++channel)
        appendWord(frame, std::uint16_t(temperature(channel, seconds)));
    appendFrameCrc(frame);
    return frame;
}
