// A per-station limit on how fast frames may be posted: a token bucket for each station, so a
// station may send a short burst but not more than the configured rate for long.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace nimbra::server {

class RateLimiter {
  public:
    using Clock = std::function<std::int64_t()>;  // ms, steady
    // `perSecond` posts a second, bursts of up to `burst` (0: no limit at all).
    RateLimiter(double perSecond, double burst, Clock clock = {});

    // 0 when `station` may post now (and the post is counted), else the seconds to wait.
    std::int64_t Take(const std::string& station);

  private:
    struct Bucket {
        double tokens;
        std::int64_t lastMs;
    };
    double perSecond_, burst_;
    Clock clock_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace nimbra::server
