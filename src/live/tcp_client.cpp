// The POSIX TCP client for KISS servers: connecting with a time limit, reading, closing.
#include "live/tcp_client.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace nimbra {

std::string ServerAddress::Text() const {
    // Any colon in the host marks it as IPv6: "::1" with port 8001 gives "[::1]:8001", which
    // ParseServerAddress reads back.
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<ServerAddress> ParseServerAddress(const std::string& text) {
    // The last colon splits host from port, so "[::1]:8001" gives "[::1]" and "8001"; ":8001" is
    // refused for its empty host.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    else if (host.find(':') != std::string::npos)
        return std::nullopt;  // an IPv6 address needs its brackets
    const std::string port = text.substr(colon + 1);
    int value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars must consume the whole port text. "80x", "+80" and "70000" are refused, as is
    // "[]:80" once its brackets are stripped.
    if (host.empty() || ec != std::errc() || end != port.data() + port.size() || value < 1 ||
        value > 65535)
        return std::nullopt;
    return ServerAddress{host, value};
}

bool EnableKeepAlive(int fd) {
    const int on = 1, idle = kKeepAliveIdleSeconds, interval = kKeepAliveIntervalSeconds,
              probes = kKeepAliveProbes;
    // The && chain stops at the first refused option, so a false result may leave keepalive
    // switched on but without its timings.
    return ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
           ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 &&
           ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0 &&
           ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0;
}

bool TcpClient::Connect(const ServerAddress& server, int timeoutMs, std::string& error) {
    // Any previous connection is closed first, so a failed Connect leaves the client unconnected.
    Close();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(server.port);
    if (const int rc = ::getaddrinfo(server.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        error = ::gai_strerror(rc);
        return false;
    }
    // This text is kept when the resolver gives an empty list. Each failing address overwrites it,
    // so the reason reported is the last address's.
    error = "no address";
    for (addrinfo* a = found; a; a = a->ai_next) {
        // A non-blocking socket makes connect return EINPROGRESS, so poll can bound the wait. The
        // limit applies to each address in turn, so three unreachable addresses may take three
        // times timeoutMs.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                a->ai_protocol);
        if (fd < 0) {
            error = std::strerror(errno);
            continue;
        }
        int err = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            err = errno;
            if (err == EINPROGRESS) {
                pollfd p{fd, POLLOUT, 0};
                const int ready = ::poll(&p, 1, timeoutMs);
                socklen_t len = sizeof err;
                if (ready == 0)
                    err = ETIMEDOUT;
                else if (ready < 0)
                    err = errno;
                else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                    err = errno;
            }
        }
        if (err == 0) {
            EnableKeepAlive(fd);  // without it the session simply waits on
            fd_ = fd;
            break;
        }
        error = std::strerror(err);
        ::close(fd);
    }
    ::freeaddrinfo(found);
    if (fd_ >= 0) error.clear();
    return fd_ >= 0;
}

TcpClient::Got TcpClient::Receive(std::string& bytes, int timeoutMs, std::string& error) {
    if (fd_ < 0) {
        bytes.clear();
        return Got::Closed;
    }
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, timeoutMs);
    if (ready <= 0) {  // time is up, or a signal came
        bytes.clear();
        return Got::Nothing;
    }
    // clear and resize keep the capacity, so the 64 KiB reservation is made only once for a buffer
    // that is passed in again and again.
    if (bytes.capacity() < (1 << 16)) bytes.reserve(1 << 16);
    bytes.resize(bytes.capacity());  // no new zero-filling once the buffer has its size
    const ssize_t n = ::read(fd_, bytes.data(), bytes.size());
    if (n > 0) {
        bytes.resize(static_cast<std::size_t>(n));
        return Got::Data;
    }
    bytes.clear();
    // A read of 0 is the server's orderly close and leaves error empty. A keepalive that gave up
    // shows as a read error such as ETIMEDOUT.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Got::Nothing;
    error = n < 0 ? std::strerror(errno) : "";
    Close();
    return Got::Closed;
}

void TcpClient::Close() {
    // Setting fd_ to -1 makes later calls, the destructor's included, close nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace nimbra
