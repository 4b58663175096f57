// Alerts reach the webhook: posted as JSON, and retried while the receiver is down until it
// takes them.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "server/webhook.h"

namespace nimbra::server {
namespace {

// A receiver on a port of its own that refuses connections until Listen().
class Receiver {
  public:
    // It binds to port 0 on loopback so the system picks a free port, then reads that port back
    // with getsockname. Until listen is called, connections to it are refused, which stands for a
    // receiver that is down.
    Receiver() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~Receiver() { close(fd_); }
    int Port() const { return port_; }
    void Listen() { listen(fd_, 4); }
    // The next request's text, answered with 200.
    std::string Take() {
        // It waits up to 10 s for a connection and returns an empty string if none comes.
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) return {};
        const int c = accept(fd_, nullptr, nullptr);
        std::string request;
        char buf[4096];
        // It keeps reading until the blank line ending the headers has arrived, plus as many body
        // bytes as Content-Length gives (0 without one).
        while (request.find("\r\n\r\n") == std::string::npos ||
               request.size() < request.find("\r\n\r\n") + 4 + Length(request)) {
            pollfd q{c, POLLIN, 0};
            if (poll(&q, 1, 10000) <= 0) break;
            const ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        // The reply closes the connection, so the sender sees one complete answer.
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(c);
        return request;
    }

  private:
    static std::size_t Length(const std::string& request) {
        const auto at = request.find("Content-Length: ");
        // 16 is the length of "Content-Length: ". stoul stops at the following "\r".
        return at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
    }
    int fd_ = -1;
    int port_ = 0;
};

TEST(Webhook, RetriesWhileTheReceiverIsDownAndDeliversOnce) {
    Receiver receiver;
    Webhook hook("http://127.0.0.1:" + std::to_string(receiver.Port()) + "/hook", 20);
    hook.Send(R"({"kind":"red","parameter":34})");
    // Refused a few times meanwhile; nothing is delivered yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(hook.Delivered(), 0);
    receiver.Listen();
    const std::string request = receiver.Take();
    EXPECT_TRUE(request.starts_with("POST /hook HTTP/1.1\r\n")) << request;
    EXPECT_NE(request.find("Content-Type: application/json"), std::string::npos);
    EXPECT_TRUE(request.ends_with(R"({"kind":"red","parameter":34})")) << request;
    // Delivered() can lag behind the receiver's answer, so the test polls for up to 500 × 10 ms =
    // 5 s.
    for (int i = 0; i < 500 && hook.Delivered() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Exactly one: the refused attempts are not counted, and nothing is delivered twice.
    EXPECT_EQ(hook.Delivered(), 1);
}

}  // namespace
}  // namespace nimbra::server
