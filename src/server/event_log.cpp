// The ring of recent events.
#include "server/event_log.h"

#include <algorithm>

namespace nimbra::server {

// A capacity of 0 is raised to 1. The first Publish returns firstId + 1.
EventLog::EventLog(std::int64_t firstId, std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)), lastId_(firstId) {}

void EventLog::StartAfter(std::int64_t id) {
    std::lock_guard lock(mutex_);
    lastId_ = id;
}

// The id is assigned and the oldest event dropped under the lock. The wake hook runs after the
// lock is released, so a hook that calls Since or LastId cannot deadlock.
std::int64_t EventLog::Publish(std::string type, std::string data) {
    std::int64_t id;
    {
        std::lock_guard lock(mutex_);
        id = ++lastId_;
        ring_.push_back({id, std::move(type), std::move(data)});
        if (ring_.size() > capacity_) ring_.pop_front();
    }
    if (wake_) wake_();
    return id;
}

std::int64_t EventLog::LastId() const {
    std::lock_guard lock(mutex_);
    return lastId_;
}

std::vector<Event> EventLog::Since(std::int64_t lastId, std::size_t max, bool& gap) const {
    std::lock_guard lock(mutex_);
    std::vector<Event> out;
    gap = false;
    if (lastId >= lastId_) return out;
    // Example: the ring holds ids 101 to 110. lastId 105 starts at index 5 (id 106) with no gap.
    // lastId 90 sets gap, because 91 to 100 are gone, and starts at 101.
    if (ring_.empty() || lastId + 1 < ring_.front().id) gap = true;
    // Ids in the ring are consecutive: the first one wanted is found by arithmetic.
    std::size_t at = 0;
    if (!ring_.empty() && lastId >= ring_.front().id)
        at = static_cast<std::size_t>(lastId - ring_.front().id + 1);
    for (; at < ring_.size() && out.size() < max; ++at)
        out.push_back(ring_[at]);
    return out;
}

}  // namespace nimbra::server
