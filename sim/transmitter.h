#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Appends the CRC of the frame, low byte first, as the frame codec writes it.
void appendFrameCrc(Bytes &frame);
// True when the last two bytes are the CRC of the bytes before them.
bool crcMatches(const Bytes &frame);

// The transmitter's register map and its answers to Modbus RTU requests, without any line.
class Transmitter
{
public:
    static constexpr std::uint16_t RegTemperature = 0x0000;
    static constexpr std::uint16_t RegAddress = 0x0001;
    static constexpr std::uint16_t RegUpdateInterval = 0x0002;
    static constexpr std::uint16_t RegBaudCode = 0x0003;
    static constexpr std::uint16_t RegAutoSend = 0x0004;
    static constexpr std::uint16_t RegAutoInterval = 0x0005;
    static constexpr std::uint16_t RegProtocol = 0x0006;
    static constexpr std::uint16_t RegChannel1 = 0x0028;
    static constexpr std::int16_t ErrorValue = -2048;
    // The station addresses a unit may have; it also answers 0, every unit's.
    static constexpr std::uint8_t FirstAddress = 1;
    static constexpr std::uint8_t LastAddress = 247;

    static constexpr std::array<std::uint32_t, 12> Rates = {
        300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 43000, 56000, 57600, 115200};
    // The baud-rate code of a rate, or -1 for a rate the transmitter does not have.
    static int codeOfRate(std::uint32_t rate);

    struct Setup
    {
        std::uint8_t address = 1;
        std::uint32_t rate = 9600;
        // Fixed temperatures in tenths: channel 0 is register 0x0000, 1 to 3 are 0x0028 to 0x002A.
        std::array<std::optional<std::int16_t>, 4> temperatures;
        std::array<bool, 4> errorChannel{};
        bool autoSend = false;
        std::uint16_t autoInterval = 10;
    };

    // A register write that takes effect once its echo has gone out.
    struct Write
    {
        std::uint16_t reg = 0;
        std::uint16_t value = 0;
    };

    struct Answer
    {
        Bytes reply;
        bool exception = false;
        std::optional<Write> write;
    };

    explicit Transmitter(const Setup &setup);

    // The answer to one frame whose CRC has been checked; nothing when it is addressed to another
    // station. `seconds` is the time since start, for the temperatures' slow drift.
    std::optional<Answer> answer(const Bytes &frame, double seconds) const;
    void commit(const Write &write);

    // What the transmitter sends on its own while automatic send is on: its three live
    // temperatures in the layout of a read reply.
    Bytes autoSendFrame(double seconds) const;

    std::uint8_t address() const { return std::uint8_t(m_registers[RegAddress]); }
    std::uint32_t rate() const { return Rates[m_registers[RegBaudCode]]; }
    bool autoSendOn() const { return m_registers[RegAutoSend] == 1; }
    unsigned autoSendInterval() const { return m_registers[RegAutoInterval]; }

    // Register value, or nothing for an unmapped register.
    std::optional<std::uint16_t> readRegister(std::uint16_t reg, double seconds) const;

private:
    std::int16_t temperature(int channel, double seconds) const;
    Bytes exceptionReply(std::uint8_t function, std::uint8_t code) const;

    Setup m_setup;
    std::array<std::uint16_t, 7> m_registers{};
};
