/*
 * Simulates several transmitters on one line. answer() offers a frame to each station at the
 * line's rate, applies that station's outage and CRC faults, and gathers the replies. One reply
 * goes out as it is, while several are merged by collide(). Stations are identified by their index
 * in m_stations, which the answer's station and write lists refer to.
 */
#include "bus.h"

#include <algorithm>

Bus::Bus(const std::vector<StationSetup> &stations)
{
    m_stations.reserve(stations.size());
    for (const StationSetup &setup : stations)
        m_stations.push_back(Station{Transmitter(setup.transmitter), setup, {}, 0});
}

void Bus::freshUnits()
{
    for (Station &station : m_stations) {
        // The stored setup is the source for the rebuild, and a zero replyCount starts the bad CRC
        // cycle over.
        station.transmitter = Transmitter(station.setup.transmitter);
        station.replyCount = 0;
    }
}

bool Bus::anyAt(std::uint32_t rate) const
{
    return std::any_of(m_stations.begin(), m_stations.end(),
                       [rate](const Station &s) { return s.transmitter.rate() == rate; });
}

Bytes Bus::collide(const std::vector<Bytes> &replies)
{
    // A driver pulling a bit low wins over one leaving it high (the line's idle state), and the
    // replies never start at quite the same instant: the later one is a bit behind.
    std::size_t size = 0;
    for (const Bytes &reply : replies)
        size = std::max(size, reply.size());
    // 0xFF leaves the other operand of an AND unchanged, so past the end of a shorter reply the
    // longer one stands alone.
    Bytes line(size, 0xFF);
    for (std::size_t r = 0; r < replies.size(); ++r) {
        for (std::size_t i = 0; i < replies[r].size(); ++i) {
            const std::uint8_t b = replies[r][i];
            // Every reply but the first is moved one bit up with a 1 filled in: 0x06 becomes 0x0D,
            // and over a first reply of 0x06 the line reads 0x04.
            line[i] &= r == 0 ? b : std::uint8_t(b << 1 | 1);
        }
    }
    // The overlay can still match its CRC by chance; flipping one bit of the last byte breaks the
    // match.
    if (crcMatches(line))
        line.back() ^= 0x01;
    return line;
}

std::optional<Bus::Answer> Bus::answer(const Bytes &frame, std::uint32_t lineRate, double seconds)
{
    Answer answer;
    answer.rate = lineRate;
    std::vector<Bytes> replies;
    for (std::size_t i = 0; i < m_stations.size(); ++i) {
        Station &station = m_stations[i];
        if (station.transmitter.rate() != lineRate)
            continue;
        auto one = station.transmitter.answer(frame, seconds);
        if (!one)
            continue;
        const auto &outage = station.setup.outage;
        // The end is exclusive: with an outage from 10 to 20, a request at 20 is answered again.
        if (outage && seconds >= outage->first && seconds < outage->second) {
            ++station.stats.unheard;
            continue;
        }
        ++station.stats.requests;
        // With badCrcEvery at 3, replies 3, 6 and 9 are damaged; 0 turns this off and leaves the
        // counter alone.
        if (station.setup.badCrcEvery > 0 &&
            ++station.replyCount % station.setup.badCrcEvery == 0) {
            one->reply.back() ^= 0xFF;
            ++station.stats.badCrc;
        }
        answer.exception = answer.exception || one->exception;
        // The slowest answering station sets the delay: 20 and 50 ms give 50.
        answer.delay = std::max(answer.delay, std::chrono::milliseconds(station.setup.delayMs));
        answer.stations.push_back(i);
        // A write is recorded even when its reply is damaged or lost in a collision.
        if (one->write)
            answer.writes.emplace_back(i, *one->write);
        replies.push_back(std::move(one->reply));
    }
    if (replies.empty())
        return std::nullopt;
    answer.collision = replies.size() > 1;
    answer.reply = answer.collision ? collide(replies) : std::move(replies.front());
    return answer;
}
