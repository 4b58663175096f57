// Sends one target's waiting frames, oldest first, one request at a time on a kept-alive
// connection: a 2xx marks the frame sent, another 4xx (but 429) marks it rejected with the
// server's answer and goes on with the next; no answer, a timeout, a 5xx or a 429 leaves the
// frame waiting and the target waits before it tries again (Retry-After when the server gives
// one, else a delay doubling from a second up to a ceiling of a few minutes).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "share/http_client.h"
#include "share/outbox.h"

namespace nimbra::share {

struct RetryPolicy {
    std::chrono::milliseconds first{1'000};
    std::chrono::milliseconds ceiling{180'000};
};

class TargetSender {
  public:
    TargetSender(Outbox& outbox, HttpClient& http, std::int64_t target, std::string url,
                 RetryPolicy retry = {});

    enum class Outcome { Sent, Rejected, Failed, Idle };
    struct Step {
        Outcome outcome = Outcome::Idle;
        std::string note;  // Rejected and Failed: the status and answer, or why no answer came
        std::chrono::milliseconds wait{0};  // Failed: how long to wait before the next try
    };
    // Sends the oldest waiting frame; Idle when none waits.
    Step SendOne();

    const std::string& Url() const { return url_; }

  private:
    Outbox& outbox_;
    HttpClient& http_;
    std::int64_t target_;
    std::string url_;
    RetryPolicy retry_;
    std::chrono::milliseconds backoff_{0};  // 0: the last try went through
    std::deque<WaitingFrame> next_;         // the next few waiting frames, read together
    bool errorNoted_ = false;
};

// The delay after `previous` (0 for the first failure), doubled up to the ceiling.
std::chrono::milliseconds NextBackoff(std::chrono::milliseconds previous, const RetryPolicy& retry);

}  // namespace nimbra::share
