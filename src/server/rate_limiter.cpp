// The per-station token buckets.
#include "server/rate_limiter.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace nimbra::server {

// The burst is raised to at least 1 so that a full bucket always allows one post. Without a clock,
// steady milliseconds are used, which do not jump when the wall clock is set.
RateLimiter::RateLimiter(double perSecond, double burst, Clock clock)
    : perSecond_(perSecond), burst_(std::max(burst, 1.0)), clock_(std::move(clock)) {
    if (!clock_) {
        clock_ = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
}

std::int64_t RateLimiter::Take(const std::string& station) {
    if (perSecond_ <= 0) return 0;
    const std::int64_t now = clock_();
    std::lock_guard lock(mutex_);
    // Clearing the map gives every station, including one that was waiting, a full bucket again.
    if (buckets_.size() > 100000) buckets_.clear();  // names are the sender's choice: stay bounded
    // A station seen for the first time starts with a full bucket of `burst_` tokens.
    auto [it, fresh] = buckets_.try_emplace(station, Bucket{burst_, now});
    Bucket& b = it->second;
    b.tokens =
        std::min(burst_, b.tokens + static_cast<double>(now - b.lastMs) / 1000.0 * perSecond_);
    b.lastMs = now;
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return 0;
    }
    // The wait is the time needed to refill to one token, rounded up and at least one second. For
    // example, at 0.5 a second with 0.2 tokens left, 0.8 / 0.5 = 1.6 gives 2.
    return std::max<std::int64_t>(
        1, static_cast<std::int64_t>(std::ceil((1.0 - b.tokens) / perSecond_)));
}

}  // namespace nimbra::server
