// A plain TCP client for KISS servers (POSIX sockets, no Qt): connect with a time limit, then
// wait for bytes a little at a time so the caller stays responsive to signals and deadlines.
#pragma once

#include <optional>
#include <string>

namespace nimbra {

struct ServerAddress {
    std::string host;
    int port = 0;
    // "HOST:PORT", with brackets around an IPv6 address.
    std::string Text() const;
};

// "HOST:PORT" or "[IPv6]:PORT" with a port of 1..65535; no value otherwise.
std::optional<ServerAddress> ParseServerAddress(const std::string& text);

// A server that vanishes without closing (power cut, lost route) is noticed by TCP keepalive:
// after this many seconds without bytes the connection is probed, and it is given up when
// kKeepAliveProbes probes kKeepAliveIntervalSeconds apart go unanswered (about 35 s in all).
inline constexpr int kKeepAliveIdleSeconds = 20;
inline constexpr int kKeepAliveIntervalSeconds = 5;
inline constexpr int kKeepAliveProbes = 3;
// Turns keepalive on for a connected TCP socket with the times above; false when refused.
bool EnableKeepAlive(int fd);

class TcpClient {
  public:
    TcpClient() = default;
    ~TcpClient() { Close(); }
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // False with the reason ("Connection refused", "Name or service not known", ...).
    bool Connect(const ServerAddress& server, int timeoutMs, std::string& error);

    enum class Got { Data, Nothing, Closed };
    // Waits up to `timeoutMs` for bytes and puts them in `bytes` (Data). Nothing: none came in
    // time, or a signal arrived. Closed: the server ended the connection, or it stopped answering
    // (`error` says why when it was not an orderly close).
    Got Receive(std::string& bytes, int timeoutMs, std::string& error);

    void Close();
    bool Connected() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }

  private:
    int fd_ = -1;
};

}  // namespace nimbra
