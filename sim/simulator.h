#pragma once

#include "bus.h"
#include "ptyline.h"
#include "simoptions.h"
#include "transmitter.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>

// The byte that SIGUSR2 puts into the pipe of the counters' requests: swap the unit.
inline constexpr char SwapUnitByte = 2;

// What the transmitter heard and sent, for tests and benchmarks that count.
struct SimStats
{
    std::uint64_t requests = 0;     // frames addressed to it (own address or 0)
    std::uint64_t otherStation = 0; // good frames for another station
    std::uint64_t replies = 0;      // replies sent, exceptions included
    std::uint64_t exceptions = 0;
    std::uint64_t badCrc = 0;          // replies sent with a damaged CRC
    std::uint64_t writes = 0;          // register writes that took effect
    std::uint64_t wrongRateBytes = 0;  // bytes heard at a line rate not its own
    std::uint64_t discardedBytes = 0;  // bytes at its rate that formed no good frame
    std::uint64_t wrongRateFrames = 0; // frames due while the line ran at another rate
    std::uint64_t garbageBytes = 0;    // garbage sent because of a rate mismatch
    std::uint64_t autoFrames = 0;
    std::uint64_t noiseBytes = 0;
    std::uint64_t unheardFrames = 0; // frames not sent because nobody had the line open
    std::uint64_t ignoredBytes = 0;  // bytes not even heard, with --silent
    std::uint64_t collisions = 0;    // requests that several stations answered at once
    std::uint64_t ignoredWrites = 0; // writes echoed and not taken, with --ignore-writes
    std::uint64_t unitSwaps = 0;     // units taken off the line or put on it (SIGUSR2)

    // With several stations, their own counters follow the totals, keyed by station address.
    std::string text(const Bus *bus = nullptr) const;
};

// The transmitter on its line: frames requests out of the bytes received, answers them at the
// right time and emulates the line rate. Single-threaded; it sleeps in poll between events.
class Simulator
{
public:
    using Clock = std::chrono::steady_clock;

    Simulator(const SimOptions &options, PtyLine &line);

    // Runs until `stopFd` becomes readable or the line has been unused long enough (with
    // --exit-when-unused). `statsFd` readable asks for the counters to be written now.
    void run(int stopFd, int statsFd);
    const SimStats &stats() const { return m_stats; }
    std::string statsText() const { return m_stats.text(&m_bus); }
    void writeStats() const;
    // The operator takes the unit off the line, or puts a fresh one (at the starting settings)
    // on it.
    void swapUnit();

private:
    struct Pending
    {
        Clock::time_point due;
        Bytes bytes;
        bool reply = false;
        bool exception = false;
        std::uint32_t rate = 0; // the line's rate when the request came
        std::vector<std::size_t> stations;
        std::vector<std::pair<std::size_t, Transmitter::Write>> writes;
    };

    double elapsed(Clock::time_point t) const;
    std::chrono::nanoseconds charTime(unsigned count, std::uint32_t rate) const;
    std::chrono::nanoseconds silenceGap() const;

    void receive(const Bytes &bytes, Clock::time_point now);
    void endOfFrame(Clock::time_point now);
    void handleFrame(const Bytes &frame, Clock::time_point now);
    void schedule(Pending pending);
    void sendDue(Clock::time_point now);
    void transmit(const Pending &pending);
    void sendUnsolicited(Clock::time_point now);
    bool lineReadable() const;
    // What a line at a rate not the transmitter's carries of `count` bytes sent at its own: with
    // --mismatch noise, garbage; otherwise nothing.
    void sendMismatched(std::size_t count);
    // Random bytes, 1 to 64 of them, never a run that passes for a frame.
    Bytes garbage(std::size_t count);
    void log(const char *what, const Bytes &bytes) const;

    const SimOptions &m_options;
    PtyLine &m_line;
    Bus m_bus;
    SimStats m_stats;
    std::mt19937 m_random;
    Clock::time_point m_start;

    Bytes m_received;
    Clock::time_point m_lastByte;
    std::deque<Pending> m_pending;
    std::optional<Clock::time_point> m_nextAuto;
    std::optional<Clock::time_point> m_nextNoise;
    Clock::time_point m_unusedSince;
    // Off the line (swapped out, or silent after a write): it hears and sends nothing.
    bool m_off = false;
};
