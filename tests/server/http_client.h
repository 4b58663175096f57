// A small HTTP/1.1 client over a loopback socket, for the server's tests and benchmark: one
// request at a time on a kept-alive connection, and event streams read as they come.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace nimbra::test {

// A status of 0 means no reply was read: the send failed, or no header arrived within the wait.
struct HttpReply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

class HttpConnection {
  public:
    explicit HttpConnection(int port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd_);
            fd_ = -1;
        }
        int one = 1;
        if (fd_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~HttpConnection() {
        if (fd_ >= 0) close(fd_);
    }
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;
    bool Ok() const { return fd_ >= 0; }

    // send may write fewer bytes than asked, so it loops until all are out. MSG_NOSIGNAL turns a
    // write to a closed peer into an error return instead of SIGPIPE ending the test process.
    bool SendRaw(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    // One request; the reply is read by its Content-Length (or to the end of the connection).
    HttpReply Request(const std::string& method, const std::string& target,
                      const std::string& body = {}, const std::string& extraHeaders = {},
                      const std::string& type = "application/x-www-form-urlencoded") {
        std::string request =
            method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders;
        // A POST always carries Content-Length, even with an empty body, so the server knows where
        // the request ends.
        if (!body.empty() || method == "POST")
            request += "Content-Type: " + type +
                       "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        request += "\r\n" + body;
        HttpReply reply;
        if (!SendRaw(request)) return reply;
        // A reply to HEAD has headers but no body, so no body is read even when Content-Length is
        // present.
        return ReadReply(method == "HEAD");
    }

    // buffer_ may hold bytes left over from earlier reads. Only this reply's head and body are
    // consumed, and anything after them stays for the next call.
    HttpReply ReadReply(bool headOnly = false) {
        HttpReply reply;
        std::size_t headerEnd;
        while ((headerEnd = buffer_.find("\r\n\r\n")) == std::string::npos)
            if (!Fill(10000)) return reply;
        const std::string head = buffer_.substr(0, headerEnd);
        buffer_.erase(0, headerEnd + 4);
        // "HTTP/1.1 " is nine characters, so the three-digit status code sits at offsets 9 to 11.
        reply.status = std::atoi(head.substr(9, 3).c_str());
        // The first line is the status line and is skipped. Each header line starts just after a
        // "\r\n". A repeated header name keeps its last value.
        std::size_t at = head.find("\r\n");
        while (at != std::string::npos && at + 2 < head.size()) {
            const std::size_t end = head.find("\r\n", at + 2);
            const std::string line =
                head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
            const auto colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                std::string value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ')
                    value.erase(0, 1);
                reply.headers[name] = value;
            }
            at = end;
        }
        if (headOnly) return reply;
        // If the connection goes quiet before Content-Length bytes arrive, the body is whatever
        // came.
        if (auto it = reply.headers.find("content-length"); it != reply.headers.end()) {
            const auto length = static_cast<std::size_t>(std::stoull(it->second));
            while (buffer_.size() < length)
                if (!Fill(10000)) break;
            reply.body = buffer_.substr(0, length);
            buffer_.erase(0, std::min(length, buffer_.size()));
        } else if (reply.headers.count("transfer-encoding") == 0) {
            while (Fill(10000)) {
            }
            reply.body = std::move(buffer_);
            buffer_.clear();
        }
        return reply;
    }

    // Reads until `text` has arrived (true) or `waitMs` passed without it (false); what came
    // is in Received().
    bool WaitFor(std::string_view text, int waitMs = 10000) {
        // The deadline is fixed once on a steady clock, so the total wait stays bounded across
        // many Fill calls.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (buffer_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  until - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0 || !Fill(static_cast<int>(left))) return false;
        }
        return true;
    }
    const std::string& Received() const { return buffer_; }

  private:
    // It returns false on timeout, error or a closed connection. Otherwise it appends the result
    // of one recv of up to 64 KiB.
    bool Fill(int waitMs) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, waitMs) <= 0) return false;
        char chunk[65536];
        const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    std::string buffer_;
};

}  // namespace nimbra::test
