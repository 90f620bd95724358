#include "simulator.h"

#include "statsfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace std::chrono;

namespace {

constexpr std::size_t RequestSize = 8;
// No Modbus RTU frame is longer; anything longer is noise.
constexpr std::size_t MaxFrameSize = 256;
constexpr std::size_t MaxGarbage = 64;

} // namespace

std::string SimStats::text(const Bus *bus) const
{
    std::string out;
    auto line = [&](const char *key, std::uint64_t value) {
        out += key;
        out += '=';
        out += std::to_string(value);
        out += '\n';
    };
    line("requests", requests);
    line("other_station", otherStation);
    line("replies", replies);
    line("exceptions", exceptions);
    line("bad_crc", badCrc);
    line("writes", writes);
    line("wrong_rate_bytes", wrongRateBytes);
    line("discarded_bytes", discardedBytes);
    line("wrong_rate_frames", wrongRateFrames);
    line("garbage_bytes", garbageBytes);
    line("auto_frames", autoFrames);
    line("noise_bytes", noiseBytes);
    line("unheard_frames", unheardFrames);
    line("ignored_bytes", ignoredBytes);
    line("ignored_writes", ignoredWrites);
    line("unit_swaps", unitSwaps);
    if (!bus || bus->stations().size() < 2)
        return out;
    line("collisions", collisions);
    for (const Bus::Station &station : bus->stations()) {
        const std::string prefix =
            "station_" + std::to_string(station.setup.transmitter.address) + "_";
        const StationStats &s = station.stats;
        line((prefix + "requests").c_str(), s.requests);
        line((prefix + "replies").c_str(), s.replies);
        line((prefix + "exceptions").c_str(), s.exceptions);
        line((prefix + "bad_crc").c_str(), s.badCrc);
        line((prefix + "writes").c_str(), s.writes);
        line((prefix + "unheard").c_str(), s.unheard);
    }
    return out;
}

Simulator::Simulator(const SimOptions &options, PtyLine &line)
    : m_options(options), m_line(line), m_bus(options.stations), m_random(options.seed),
      m_start(Clock::now()), m_lastByte(m_start), m_unusedSince(m_start)
{
}

double Simulator::elapsed(Clock::time_point t) const
{
    return duration<double>(t - m_start).count();
}

nanoseconds Simulator::charTime(unsigned count, std::uint32_t rate) const
{
    // start bit, 8 data bits, stop bit
    return nanoseconds(std::int64_t(count) * 10 * 1000000000LL / std::max<std::uint32_t>(rate, 1));
}

nanoseconds Simulator::silenceGap() const
{
    // 3.5 character times end a frame; above 19200 baud the fixed 1.75 ms applies.
    const std::uint32_t rate = m_line.settings().rate;
    const auto gap = charTime(35, m_bus.anyAt(rate) ? rate : m_bus.firstRate()) / 10;
    return std::max<nanoseconds>(gap, microseconds(1750));
}

bool Simulator::lineReadable() const
{
    // The stop bits do not matter to a receiver.
    const LineSettings line = m_line.settings();
    return m_bus.anyAt(line.rate) && line.eightBits && !line.parity;
}

void Simulator::log(const char *what, const Bytes &bytes) const
{
    if (!m_options.verbose)
        return;
    std::string text;
    char hex[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, " %02X", b);
        text += hex;
    }
    std::fprintf(stderr, "taven9-sim %9.3f %s%s\n", elapsed(Clock::now()), what, text.c_str());
}

Bytes Simulator::garbage(std::size_t count)
{
    Bytes bytes(std::clamp<std::size_t>(count, 1, MaxGarbage));
    for (auto &b : bytes)
        b = std::uint8_t(m_random() & 0xFF);
    // Garbage must never pass for a frame by chance.
    if (crcMatches(bytes))
        bytes.back() ^= 0x01;
    return bytes;
}

void Simulator::sendMismatched(std::size_t count)
{
    if (!m_options.mismatchNoise)
        return;
    // About as many bytes as a receiver at the other rate makes of `count` bytes at this one.
    const double ratio =
        double(m_line.settings().rate) / double(std::max<std::uint32_t>(m_bus.firstRate(), 1));
    const Bytes noise = garbage(std::size_t(double(count) * ratio + 0.5));
    m_stats.garbageBytes += noise.size();
    log("tx garbage", noise);
    m_line.write(noise);
}

void Simulator::receive(const Bytes &bytes, Clock::time_point now)
{
    if (bytes.empty())
        return;
    m_unusedSince = now;
    // The adapter echoes whatever is sent, whether or not the transmitter hears it.
    if (m_options.echo)
        m_line.write(bytes);
    if (m_options.silent || m_off) {
        m_stats.ignoredBytes += bytes.size();
        return;
    }
    log("rx", bytes);
    if (!lineReadable()) {
        // At another rate a receiver sees framing errors, never a request.
        m_stats.wrongRateBytes += bytes.size();
        m_stats.discardedBytes += m_received.size();
        m_received.clear();
        sendMismatched(bytes.size());
        return;
    }
    if (!m_received.empty() && now - m_lastByte >= silenceGap())
        endOfFrame(now);
    m_received.insert(m_received.end(), bytes.begin(), bytes.end());
    m_lastByte = now;
    // Both functions it knows take an 8-byte request: answer as soon as one is complete.
    while (m_received.size() >= RequestSize) {
        const Bytes frame(m_received.begin(), m_received.begin() + RequestSize);
        if (!crcMatches(frame))
            break;
        m_received.erase(m_received.begin(), m_received.begin() + RequestSize);
        handleFrame(frame, now);
    }
    if (m_received.size() > MaxFrameSize) {
        m_stats.discardedBytes += m_received.size();
        m_received.clear();
    }
}

void Simulator::endOfFrame(Clock::time_point now)
{
    // The silence ends the frame: a whole frame of another length still gets its answer (an
    // exception), anything else was noise.
    if (m_received.size() >= 4 && crcMatches(m_received))
        handleFrame(m_received, now);
    else
        m_stats.discardedBytes += m_received.size();
    m_received.clear();
}

void Simulator::handleFrame(const Bytes &frame, Clock::time_point now)
{
    const std::uint32_t rate = m_line.settings().rate;
    auto answer = m_bus.answer(frame, rate, elapsed(now));
    if (!answer) {
        ++m_stats.otherStation;
        return;
    }
    ++m_stats.requests;
    if (answer->collision)
        ++m_stats.collisions;
    m_stats.badCrc = 0;
    for (const Bus::Station &station : m_bus.stations())
        m_stats.badCrc += station.stats.badCrc;
    nanoseconds wait = answer->delay;
    // On a real line the reply is complete only once the request and the reply have crossed it;
    // here the request arrived at once, so the whole of both is waited for.
    if (m_options.lineTiming)
        wait += charTime(unsigned(frame.size() + answer->reply.size()), rate);
    Pending pending;
    pending.due = now + wait;
    pending.bytes = std::move(answer->reply);
    pending.reply = true;
    pending.exception = answer->exception;
    pending.rate = rate;
    pending.stations = std::move(answer->stations);
    pending.writes = std::move(answer->writes);
    schedule(std::move(pending));
}

void Simulator::schedule(Pending pending)
{
    // One line, one sender: nothing overtakes what is already waiting to go out.
    if (!m_pending.empty())
        pending.due = std::max(pending.due, m_pending.back().due);
    m_pending.push_back(std::move(pending));
}

void Simulator::transmit(const Pending &pending)
{
    const Bytes &bytes = pending.bytes;
    const bool reply = pending.reply;
    const bool exception = pending.exception;
    // What the transmitter sends on its own is lost while no port is open, as on a real line; a
    // reply always has a listener, the one who asked.
    if (!reply && !m_line.inUse()) {
        ++m_stats.unheardFrames;
        return;
    }
    const LineSettings line = m_line.settings();
    const bool readable =
        reply ? line.rate == pending.rate && line.eightBits && !line.parity : lineReadable();
    if (!readable) {
        // The tool changed its rate while this was on its way: it can read none of it.
        ++m_stats.wrongRateFrames;
        sendMismatched(bytes.size());
        return;
    }
    log("tx", bytes);
    if (m_line.write(bytes) < bytes.size()) {
        ++m_stats.unheardFrames;
        return;
    }
    if (reply) {
        ++m_stats.replies;
        if (exception)
            ++m_stats.exceptions;
        for (std::size_t i : pending.stations) {
            ++m_bus.stations()[i].stats.replies;
            if (exception)
                ++m_bus.stations()[i].stats.exceptions;
        }
    } else {
        ++m_stats.autoFrames;
    }
}

void Simulator::sendDue(Clock::time_point now)
{
    while (!m_pending.empty() && m_pending.front().due <= now) {
        Pending pending = std::move(m_pending.front());
        m_pending.pop_front();
        transmit(pending);
        // A new address or rate applies once the echo has gone out, heard or not.
        for (const auto &[station, write] : pending.writes) {
            if (m_options.ignoreWrites) {
                ++m_stats.ignoredWrites;
            } else {
                m_bus.stations()[station].transmitter.commit(write);
                ++m_bus.stations()[station].stats.writes;
                ++m_stats.writes;
            }
        }
        if (!pending.writes.empty() && m_options.silentAfterWrite) {
            m_off = true;
            m_pending.clear();
            return;
        }
    }
}

void Simulator::sendUnsolicited(Clock::time_point now)
{
    // On a bus only the first station sends on its own: more would talk over each other.
    const Transmitter &sender = m_bus.stations().front().transmitter;
    if (sender.autoSendOn() && !m_options.silent && !m_off) {
        const seconds interval(sender.autoSendInterval());
        if (!m_nextAuto)
            m_nextAuto = now + interval;
        if (*m_nextAuto <= now) {
            Pending pending;
            pending.due = now;
            pending.bytes = sender.autoSendFrame(elapsed(now));
            schedule(std::move(pending));
            m_nextAuto = std::max(*m_nextAuto + interval, now);
        }
    } else {
        m_nextAuto.reset();
    }
    if (m_options.noiseEveryMs > 0) {
        const milliseconds every(m_options.noiseEveryMs);
        if (!m_nextNoise)
            m_nextNoise = m_start + every;
        if (*m_nextNoise <= now) {
            if (m_line.inUse()) {
                const Bytes noise = garbage(1 + m_random() % 4);
                log("tx noise", noise);
                m_stats.noiseBytes += m_line.write(noise);
            }
            m_nextNoise = std::max(*m_nextNoise + every, now);
        }
    }
}

void Simulator::writeStats() const
{
    if (m_options.statsPath.empty())
        return;
    std::string error;
    if (!writeStatsFile(m_options.statsPath, m_stats.text(&m_bus), error))
        std::fprintf(stderr, "taven9-sim: %s\n", error.c_str());
}

void Simulator::swapUnit()
{
    m_off = !m_off;
    ++m_stats.unitSwaps;
    m_received.clear();
    m_pending.clear();
    m_nextAuto.reset();
    if (!m_off)
        m_bus.freshUnits();
}

void Simulator::run(int stopFd, int statsFd)
{
    Clock::time_point hangUpUntil = m_start;
    for (;;) {
        Clock::time_point now = Clock::now();
        if (!m_received.empty() && now - m_lastByte >= silenceGap())
            endOfFrame(now);
        sendDue(now);
        sendUnsolicited(now);
        sendDue(now);

        std::optional<Clock::time_point> deadline;
        auto consider = [&](Clock::time_point t) {
            if (!deadline || t < *deadline)
                deadline = t;
        };
        if (!m_received.empty())
            consider(m_lastByte + silenceGap());
        if (!m_pending.empty())
            consider(m_pending.front().due);
        if (m_nextAuto)
            consider(*m_nextAuto);
        if (m_nextNoise)
            consider(*m_nextNoise);
        if (m_options.exitWhenUnusedSeconds && m_line.watchFd() >= 0 && !m_line.inUse()) {
            const auto limit = m_unusedSince + seconds(*m_options.exitWhenUnusedSeconds);
            if (limit <= now) {
                std::fprintf(stderr, "taven9-sim: nobody has used the line for %u s, exiting\n",
                             *m_options.exitWhenUnusedSeconds);
                return;
            }
            consider(limit);
        }
        if (now < hangUpUntil)
            consider(hangUpUntil);

        pollfd fds[4] = {{stopFd, POLLIN, 0},
                         {statsFd, POLLIN, 0},
                         {now < hangUpUntil ? -1 : m_line.masterFd(), POLLIN, 0},
                         {m_line.watchFd(), POLLIN, 0}};
        timespec timeout{};
        timespec *timeoutPointer = nullptr;
        if (deadline) {
            const auto left = std::max<nanoseconds>(*deadline - now, nanoseconds(0));
            timeout.tv_sec = time_t(left.count() / 1000000000);
            timeout.tv_nsec = long(left.count() % 1000000000);
            timeoutPointer = &timeout;
        }
        const int ready = ppoll(fds, 4, timeoutPointer, nullptr);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            std::perror("taven9-sim: poll");
            return;
        }
        if (fds[0].revents)
            return;
        if (fds[1].revents & POLLIN) {
            // One byte a signal: 2 swaps the unit, anything else asks for the counters.
            char drain[64];
            bool stats = false;
            for (ssize_t n; (n = ::read(statsFd, drain, sizeof drain)) > 0;)
                for (ssize_t i = 0; i < n; ++i)
                    if (drain[i] == SwapUnitByte)
                        swapUnit();
                    else
                        stats = true;
            if (stats)
                writeStats();
        }
        if (fds[3].revents & POLLIN) {
            const bool wasInUse = m_line.inUse();
            m_line.takeWatchEvents();
            if (wasInUse && !m_line.inUse())
                m_unusedSince = Clock::now();
        }
        if (fds[2].revents & POLLIN) {
            receive(m_line.read(), Clock::now());
        } else if (fds[2].revents & (POLLHUP | POLLERR)) {
            // Should not happen while the slave is held open; never spin on it if it does.
            hangUpUntil = Clock::now() + milliseconds(50);
        }
    }
}
