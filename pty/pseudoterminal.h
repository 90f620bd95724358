#pragma once

#include <cstdint>
#include <string>

// Pseudo-terminals as the virtual transmitter and the tests use them: the master side plays the
// far end of a serial line, the program under test opens the slave side as its port. The
// kernel's own termios2 carries any rate exactly (43000, 56000), which <termios.h> cannot.

// A new pseudo-terminal's master side, non-blocking and closed on exec, with the path of its
// slave side in `slavePath`; -1 when the system refuses, errno saying why.
int openPtyMaster(std::string &slavePath);

// Sets the terminal `fd` raw at `rate`, 8 data bits, no parity, one stop bit: nothing is echoed,
// translated or taken for a signal, and a read returns what has come. False when it is refused.
bool setRawLine(int fd, std::uint32_t rate);

// A terminal's line settings. Read on the master side they are those of the slave side, as the
// program there set them.
struct LineSettings
{
    std::uint32_t rate = 0;
    bool eightBits = false;
    bool parity = false;
    bool twoStopBits = false;
};

// False when `fd` is no terminal.
bool readLineSettings(int fd, LineSettings &settings);
