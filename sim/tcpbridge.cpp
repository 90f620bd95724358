#include "tcpbridge.h"

#include "simoptions.h"
#include "transmitter.h"

#include <QCoreApplication>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How long the gateway waits for the transmitter before it answers "target did not respond":
// long enough for the slowest rate with --line-timing.
constexpr auto ReplyWait = std::chrono::milliseconds(2000);
constexpr std::uint8_t TargetFailedToRespond = 0x0B;
// The MBAP header: transaction, protocol, length, unit.
constexpr std::size_t HeaderSize = 7;
// Requests a client may have waiting beyond the one on the line; past them the bridge stops
// reading from it until it has answered, and the client's own sends wait (back-pressure).
constexpr std::size_t MostPendingRequests = 16;

// How many whole requests stand at the front of `stream`, counting up to `most`.
std::size_t wholeRequests(const Bytes &stream, std::size_t most)
{
    std::size_t count = 0;
    std::size_t at = 0;
    while (count < most && stream.size() - at >= HeaderSize) {
        const std::size_t length = std::size_t(stream[at + 4]) << 8 | stream[at + 5];
        if (length < 2 || stream.size() - at < HeaderSize - 1 + length)
            break;
        at += HeaderSize - 1 + length;
        ++count;
    }
    return count;
}

bool isLoopback(const sockaddr *address)
{
    if (address->sa_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(address);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(address);
        return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    return false;
}

bool sendAll(int fd, const std::uint8_t *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0)
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

Bytes readSome(int fd, bool &closed)
{
    std::uint8_t buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    closed = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
    return n > 0 ? Bytes(buffer, buffer + n) : Bytes();
}

} // namespace

int listenOn(const std::string &hostPort, bool anyAddress, std::string &error)
{
    const auto colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == hostPort.size()) {
        error = simText(QCoreApplication::translate(
                            "TcpBridge", "takes HOST:PORT, such as 127.0.0.1:5020, not \"%1\""),
                        {hostPort});
        return -1;
    }
    std::string host = hostPort.substr(0, colon);
    const std::string port = hostPort.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const int status = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (status != 0) {
        error = hostPort + ": " + ::gai_strerror(status);
        return -1;
    }
    int fd = -1;
    error = simText(QCoreApplication::translate("TcpBridge", "%1: no address to listen on"),
                    {hostPort});
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        if (!anyAddress && !isLoopback(a->ai_addr)) {
            error = simText(QCoreApplication::translate(
                                "TcpBridge", "%1 is not a loopback address (127.0.0.0/8, ::1); "
                                             "give --any-address to serve other hosts too"),
                            {hostPort});
            continue;
        }
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            continue;
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 4) != 0) {
            error = hostPort + ": " + std::strerror(errno);
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

std::string listeningAddress(int fd)
{
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    char host[INET6_ADDRSTRLEN] = {};
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return {};
    if (address.ss_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(&address);
        ::inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
        return "[" + std::string(host) + "]:" + std::to_string(ntohs(in6->sin6_port));
    }
    const auto *in = reinterpret_cast<const sockaddr_in *>(&address);
    ::inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(in->sin_port));
}

TcpBridge::TcpBridge(Mode mode, int listenFd, std::string slavePath)
    : m_mode(mode), m_listen(listenFd), m_slavePath(std::move(slavePath))
{
}

TcpBridge::~TcpBridge()
{
    if (m_thread.joinable()) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_stop[1], &byte, 1);
        m_thread.join();
    }
    for (int fd : {m_stop[0], m_stop[1], m_slave, m_listen}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool TcpBridge::start(std::string &error)
{
    if (::access(m_slavePath.c_str(), R_OK | W_OK) != 0 ||
        ::pipe2(m_stop, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = m_slavePath + ": " + std::strerror(errno);
        return false;
    }
    m_thread = std::thread([this] { run(); });
    return true;
}

void TcpBridge::run()
{
    int client = -1;
    Bytes fromClient;          // Modbus TCP: requests not yet passed on
    Bytes fromLine;            // Modbus TCP: the reply being collected
    Bytes header;              // Modbus TCP: the header of the request in flight; empty when none
    std::uint8_t function = 0; // of the request in flight
    Clock::time_point replyDue{};
    const auto dropClient = [&] {
        if (client >= 0)
            ::close(client);
        client = -1;
        if (m_slave >= 0)
            ::close(m_slave);
        m_slave = -1;
        fromClient.clear();
        fromLine.clear();
        header.clear();
    };
    const auto answer = [&](const Bytes &pdu) {
        Bytes frame = header;
        const std::size_t length = pdu.size() + 1;
        frame[4] = std::uint8_t(length >> 8);
        frame[5] = std::uint8_t(length);
        frame.insert(frame.end(), pdu.begin(), pdu.end());
        header.clear();
        fromLine.clear();
        if (!sendAll(client, frame.data(), frame.size()))
            dropClient();
    };
    // The next whole request goes on the line once the one before has been answered.
    const auto passOn = [&] {
        while (client >= 0 && header.empty() && fromClient.size() >= HeaderSize) {
            const std::size_t length = std::size_t(fromClient[4]) << 8 | fromClient[5];
            const bool protocolOk = fromClient[2] == 0 && fromClient[3] == 0;
            if (!protocolOk || length < 2 || length > 254) {
                dropClient(); // no way to find the next frame in the stream
                return;
            }
            if (fromClient.size() < HeaderSize - 1 + length)
                return;
            header.assign(fromClient.begin(), fromClient.begin() + HeaderSize);
            Bytes rtu(fromClient.begin() + HeaderSize - 1, fromClient.begin() + 6 + length);
            fromClient.erase(fromClient.begin(), fromClient.begin() + 6 + length);
            function = rtu[1];
            appendFrameCrc(rtu);
            fromLine.clear();
            [[maybe_unused]] const ssize_t n = ::write(m_slave, rtu.data(), rtu.size());
            replyDue = Clock::now() + ReplyWait;
        }
    };

    for (;;) {
        // A client that sends faster than the line answers is not read from until it has been
        // answered: what it sends waits in its own socket, not in this program's memory.
        const bool clientWaits =
            client >= 0 && m_mode == Mode::ModbusTcp &&
            wholeRequests(fromClient, MostPendingRequests) >= MostPendingRequests;
        pollfd fds[3] = {{m_stop[0], POLLIN, 0},
                         {m_slave, POLLIN, 0},
                         {clientWaits   ? -1
                          : client >= 0 ? client
                                        : m_listen,
                          POLLIN, 0}};
        int timeout = -1;
        if (!header.empty()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(replyDue - Clock::now());
            timeout = int(std::max<long long>(left.count(), 0));
        }
        if (::poll(fds, 3, timeout) < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            bool closed = false;
            const Bytes bytes = readSome(m_slave, closed);
            if (client >= 0 && m_mode == Mode::Raw) {
                if (!sendAll(client, bytes.data(), bytes.size()))
                    dropClient();
            } else if (client >= 0 && !header.empty()) {
                fromLine.insert(fromLine.end(), bytes.begin(), bytes.end());
                if (fromLine.size() >= 4 && crcMatches(fromLine))
                    answer(Bytes(fromLine.begin() + 1, fromLine.end() - 2));
                else if (fromLine.size() > 256)
                    fromLine.clear();
            }
            // Between requests, what the line carries goes nowhere.
        }
        if (fds[2].revents) {
            if (client < 0) {
                client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                // The terminal is open only while a client is there, as a device server holds
                // its port: the transmitter sees the line in use or not, and a listener without
                // a client takes none of the replies meant for the other's.
                if (client >= 0)
                    m_slave =
                        ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
                if (client >= 0 && m_slave < 0) {
                    dropClient();
                } else if (client >= 0) {
                    const int on = 1;
                    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    ::tcflush(m_slave, TCIFLUSH);
                }
            } else {
                bool closed = false;
                const Bytes bytes = readSome(client, closed);
                if (closed) {
                    dropClient();
                } else if (m_mode == Mode::Raw) {
                    [[maybe_unused]] const ssize_t n = ::write(m_slave, bytes.data(), bytes.size());
                } else {
                    fromClient.insert(fromClient.end(), bytes.begin(), bytes.end());
                }
            }
        }
        if (m_mode == Mode::ModbusTcp && client >= 0) {
            if (!header.empty() && Clock::now() >= replyDue)
                answer({std::uint8_t(0x80 | function), TargetFailedToRespond});
            passOn();
        }
    }
    dropClient();
}
