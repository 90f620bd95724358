#pragma once

#include "pseudoterminal.h"
#include "transmitter.h"

#include <cstdint>
#include <string>

// The transmitter's end of the line: the master side of a pseudo-terminal. The tool opens the
// slave side as its serial port.
class PtyLine
{
public:
    PtyLine() = default;
    ~PtyLine();
    PtyLine(const PtyLine &) = delete;
    PtyLine &operator=(const PtyLine &) = delete;

    // Makes the terminal, raw at `rate`, 8N1. False with `error` set when the system refuses.
    bool open(std::uint32_t rate, std::string &error);
    const std::string &slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; }

    // What the tool last set on its side; all defaults (rate 0) when it cannot be read.
    LineSettings settings() const;

    // Everything received now, without blocking; empty when there is nothing.
    Bytes read();
    // Hands the bytes over without blocking; returns how many went (fewer when nobody reads
    // and the terminal's buffer is full).
    std::size_t write(const Bytes &bytes);

    // Who else has the slave open, seen through open and close notifications. -1 from
    // `watchFd` when the system gives none; then the line counts as always in use.
    int watchFd() const { return m_watch; }
    void takeWatchEvents();
    bool inUse() const { return m_watch < 0 || m_openers > 0; }

private:
    int m_master = -1;
    // The transmitter's own hold on the slave: without it the master reports a hang-up over and
    // over whenever the tool has its port closed, and the settings could be lost.
    int m_slaveHold = -1;
    int m_watch = -1;
    int m_openers = 0;
    std::string m_slavePath;
};
