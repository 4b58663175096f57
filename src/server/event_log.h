// The server's recent events (new frame, new record, limit crossing, picture progress, alert),
// each with an id that grows, kept in a ring so that an event stream that reconnects with its
// last id gets every event it missed while the ring still holds it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace nimbra::server {

struct Event {
    std::int64_t id = 0;
    std::string type;  // "frame", "record", "limit", "picture", "alert"
    std::string data;  // JSON, one line
};

class EventLog {
  public:
    // Ids start after `firstId` (a time-based start, so a server started again never hands out
    // an id a client has seen before).
    explicit EventLog(std::int64_t firstId = 0, std::size_t capacity = 8192);

    // Ids from now on start after `id` (before any event is published).
    void StartAfter(std::int64_t id);

    std::int64_t Publish(std::string type, std::string data);
    std::int64_t LastId() const;

    // The events after `lastId`, at most `max`. `gap` is set when some of them have left the
    // ring already (the client should read the state afresh).
    std::vector<Event> Since(std::int64_t lastId, std::size_t max, bool& gap) const;

    // Called after each Publish(), outside the log's lock (the HTTP layer wakes its streams).
    void OnPublish(std::function<void()> wake) { wake_ = std::move(wake); }

  private:
    mutable std::mutex mutex_;
    std::deque<Event> ring_;
    std::size_t capacity_;
    std::int64_t lastId_;
    std::function<void()> wake_;
};

}  // namespace nimbra::server
