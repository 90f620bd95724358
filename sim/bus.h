#pragma once

#include "transmitter.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One transmitter on the line, as it is set up when the simulator starts.
struct StationSetup
{
    Transmitter::Setup transmitter;
    unsigned delayMs = 0;
    unsigned badCrcEvery = 0;
    // Seconds after start during which it hears nothing, as one switched off for a while.
    std::optional<std::pair<double, double>> outage;
};

// What one station heard and sent.
struct StationStats
{
    std::uint64_t requests = 0;
    std::uint64_t replies = 0;
    std::uint64_t exceptions = 0;
    std::uint64_t badCrc = 0;
    std::uint64_t writes = 0;
    std::uint64_t unheard = 0; // requests to it that came during an outage
};

// The transmitters that share one line. A request reaches every station that runs at the line's
// rate; each answers what is addressed to it or to station 0. Several answers to one request go
// out at the same time, so on the wire they collide.
class Bus
{
public:
    struct Station
    {
        Transmitter transmitter;
        StationSetup setup;
        StationStats stats;
        std::uint64_t replyCount = 0;
    };

    // What the line carries in answer to one request.
    struct Answer
    {
        Bytes reply;
        bool exception = false;
        bool collision = false;
        std::chrono::milliseconds delay{0};
        std::uint32_t rate = 0;
        std::vector<std::size_t> stations; // who answered
        std::vector<std::pair<std::size_t, Transmitter::Write>> writes;
    };

    explicit Bus(const std::vector<StationSetup> &stations);

    // The answer to one frame whose CRC has been checked and that came at `lineRate`; nothing
    // when no station answers it. `seconds` is the time since start.
    std::optional<Answer> answer(const Bytes &frame, std::uint32_t lineRate, double seconds);

    // Whether some station runs at `rate`; the rate the line is measured against otherwise.
    bool anyAt(std::uint32_t rate) const;
    std::uint32_t firstRate() const { return m_stations.front().transmitter.rate(); }

    // Every station as it started: its registers and settings, its fault counters; what it has
    // heard and sent still counts.
    void freshUnits();

    std::vector<Station> &stations() { return m_stations; }
    const std::vector<Station> &stations() const { return m_stations; }

    // What the receiver sees when several stations drive the line at once: the bytes of all the
    // replies laid over each other. Never passes for a frame.
    static Bytes collide(const std::vector<Bytes> &replies);

private:
    std::vector<Station> m_stations;
};
