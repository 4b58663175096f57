// A small HTTP/1.1 server on a loopback port of its own (port 0) for the sharing and fetching
// tests: it keeps connections alive, hands each request to the test's handler and answers as
// told, or misbehaves as told (closes at once, closes mid-reply, never answers).
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nimbra::test {

struct HttpRequest {
    std::string method, target, body;
    std::map<std::string, std::string> headers;  // names in lower case
};

struct HttpAnswer {
    enum class Act { Answer, Close, CloseMidReply, Hang };
    int status = 200;
    std::string body;
    std::vector<std::string> headers;  // extra lines, "Retry-After: 2"
    Act act = Act::Answer;
};

class HttpTestServer {
  public:
    using Handler = std::function<HttpAnswer(const HttpRequest&)>;
    // The server listens from construction until destruction. Each accepted connection gets its
    // own thread running Serve, which loops over requests on that socket until the peer closes or
    // an answer ends the connection.
    explicit HttpTestServer(Handler handler) : handler_(std::move(handler)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel choose a free port, and getsockname below reads back the one it
        // chose, so several servers can run at once without clashing.
        addr.sin_port = 0;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 64);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // The accept thread starts only after port_ is set, so Port and Url give the real port as
        // soon as the constructor returns.
        accept_ = std::thread([this] { AcceptLoop(); });
    }
    // The order matters. Shutting and closing the listening socket makes the blocked accept fail,
    // so AcceptLoop returns and can be joined. Only then does connections_ stop growing. Shutting
    // every still-open connection then wakes any Serve blocked in recv, including one in a Hang,
    // so its thread can be joined.
    ~HttpTestServer() {
        stop_ = true;
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        accept_.join();
        {
            std::lock_guard lock(mutex_);
            // Entries set to -1 were already closed by Closed and are skipped, since their
            // descriptor numbers may have been reused.
            for (int fd : open_)
                if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : connections_)
            t.join();
    }
    int Port() const { return port_; }
    std::string Url(const std::string& path = "/api/telemetry/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Counts accepted connections, not requests, so a test can tell whether a client kept one
    // connection alive across many requests.
    int Connections() const { return accepted_; }

  private:
    void AcceptLoop() {
        while (!stop_) {
            const int fd = ::accept(listen_, nullptr, nullptr);
            // accept fails once the destructor shuts the listening socket, which ends the loop.
            if (fd < 0) return;
            ++accepted_;
            // Holding the lock keeps open_ and connections_ consistent with the destructor's walk
            // over them and with Closed on other threads.
            std::lock_guard lock(mutex_);
            open_.push_back(fd);
            connections_.emplace_back([this, fd] { Serve(fd); });
        }
    }
    // Loops because send may write only part of the data. MSG_NOSIGNAL makes a write to a vanished
    // peer return an error instead of raising SIGPIPE. Returns false on an error or a zero-byte
    // send.
    static bool SendAll(int fd, const std::string& data) {
        for (std::size_t done = 0; done < data.size();) {
            const auto n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Requests on one connection are served in turn. Bytes received past one request stay in `in`
    // and begin the next, so requests sent back to back are each answered.
    void Serve(int fd) {
        std::string in;
        char buffer[16384];
        for (;;) {
            std::size_t headEnd;
            while ((headEnd = in.find("\r\n\r\n")) == std::string::npos) {
                const auto n = ::recv(fd, buffer, sizeof buffer, 0);
                // The peer closing, or an error, before a full head ends the connection. This is
                // also how a kept-alive connection normally ends.
                if (n <= 0) return Closed(fd);
                in.append(buffer, static_cast<std::size_t>(n));
            }
            HttpRequest request;
            const std::string head = in.substr(0, headEnd);
            std::size_t lineEnd = head.find("\r\n");
            const std::string first = head.substr(0, lineEnd);
            // For "POST /api/telemetry/ HTTP/1.1" the method is the text before the first space,
            // and the target is the text between the first and the last space, "/api/telemetry/".
            request.method = first.substr(0, first.find(' '));
            request.target = first.substr(first.find(' ') + 1);
            request.target = request.target.substr(0, request.target.rfind(' '));
            // Walks the header lines after the request line. lineEnd points at the "\r\n" before
            // each line, and the last line runs to the end of head, because head stops before the
            // blank line.
            while (lineEnd != std::string::npos && lineEnd < head.size()) {
                const std::size_t next = head.find("\r\n", lineEnd + 2);
                const std::string line =
                    head.substr(lineEnd + 2,
                                next == std::string::npos ? std::string::npos : next - lineEnd - 2);
                const auto colon = line.find(':');
                if (colon != std::string::npos) {
                    std::string name = line.substr(0, colon);
                    for (auto& c : name)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
                }
                lineEnd = next;
            }
            // Without a content-length header the body is taken as empty.
            const std::size_t length = request.headers.count("content-length")
                                           ? std::stoul(request.headers["content-length"])
                                           : 0;
            // headEnd + 4 skips the "\r\n\r\n". The loop reads until the whole announced body is
            // buffered.
            while (in.size() < headEnd + 4 + length) {
                const auto n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) return Closed(fd);
                in.append(buffer, static_cast<std::size_t>(n));
            }
            request.body = in.substr(headEnd + 4, length);
            // Erases only this request, keeping any following bytes for the next pass of the loop.
            in.erase(0, headEnd + 4 + length);

            const HttpAnswer answer = handler_(request);
            // Close drops the connection without sending any reply.
            if (answer.act == HttpAnswer::Act::Close) return Closed(fd);
            if (answer.act == HttpAnswer::Act::Hang) {
                // Hang never replies. It reads and discards until the client gives up and closes,
                // or until the destructor shuts the socket.
                while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
                }
                return Closed(fd);
            }
            // The reason phrase is always "X", so only the status number carries meaning.
            std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " X\r\n";
            for (const auto& h : answer.headers)
                out += h + "\r\n";
            // Closing mid-reply: the length promises more than comes.
            const bool cut = answer.act == HttpAnswer::Act::CloseMidReply;
            // For CloseMidReply, Content-Length announces the body size plus 100. An empty body is
            // announced as 100 bytes, none follow, and the connection is then closed, so the
            // client sees a truncated reply.
            out += "Content-Length: " + std::to_string(answer.body.size() + (cut ? 100 : 0)) +
                   "\r\n\r\n" + answer.body;
            if (!SendAll(fd, out) || answer.act == HttpAnswer::Act::CloseMidReply)
                return Closed(fd);
        }
    }
    // Marks the descriptor as -1 in open_ before closing it, so the destructor will not shut down
    // a number that may later belong to another socket.
    void Closed(int fd) {
        std::lock_guard lock(mutex_);
        for (auto& open : open_)
            if (open == fd) open = -1;
        ::close(fd);
    }

    Handler handler_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread accept_;
    std::mutex mutex_;
    std::vector<int> open_;
    std::vector<std::thread> connections_;
};

}  // namespace nimbra::test
