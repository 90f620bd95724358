#pragma once

#include <cstdint>
#include <string>
#include <thread>

// The transmitter's line reached over TCP, one client at a time: raw RTU bytes, as a serial
// device server's raw port carries them, or Modbus TCP, as a gateway in front of the line
// speaks it. It sits on the terminal as a program on the other side would, so the transmitter
// and its line behave exactly as they do for a serial port.
class TcpBridge
{
public:
    enum class Mode
    {
        Raw,
        ModbusTcp,
    };

    TcpBridge(Mode mode, int listenFd, std::string slavePath);
    ~TcpBridge();
    TcpBridge(const TcpBridge &) = delete;
    TcpBridge &operator=(const TcpBridge &) = delete;

    // Starts serving; false with `error` set when the terminal cannot be used. The terminal is
    // opened for each client and closed when it goes.
    bool start(std::string &error);

private:
    void run();

    Mode m_mode;
    int m_listen;
    std::string m_slavePath;
    int m_slave = -1;
    int m_stop[2] = {-1, -1};
    std::thread m_thread;
};

// A listening socket on HOST:PORT ("127.0.0.1:5020", "[::1]:5020", "localhost:5020"). Only
// loopback addresses unless `anyAddress`; -1 with `error` set when refused or it fails.
int listenOn(const std::string &hostPort, bool anyAddress, std::string &error);

// The address a listening socket has, port included ("127.0.0.1:40123").
std::string listeningAddress(int fd);
