// Alerts to a webhook: each alert's JSON is POSTed to the URL on a thread of its own, retried
// with growing pauses while the receiver is down, so the server never waits for it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace nimbra::server {

class Webhook {
  public:
    // Alerts waiting beyond this many are dropped, oldest first (the log keeps them).
    static constexpr std::size_t kMaxQueued = 1000;

    explicit Webhook(std::string url, std::int64_t firstRetryMs = 1000);
    ~Webhook();  // stops; alerts still waiting are dropped
    Webhook(const Webhook&) = delete;
    Webhook& operator=(const Webhook&) = delete;

    void Send(std::string json);
    std::int64_t Delivered() const;

  private:
    void Work();
    bool Post(const std::string& json);  // true when the receiver answered 2xx

    std::string url_;
    std::int64_t firstRetryMs_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    bool stop_ = false;
    std::int64_t delivered_ = 0;
    std::thread worker_;
};

}  // namespace nimbra::server
