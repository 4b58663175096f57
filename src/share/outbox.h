// The outbox: the frames to share, per target (a SiDS endpoint), kept in the archive's SQLite
// file in a table of each target's own, one row per frame. Queuing adds rows; each answer of
// the server is one UPDATE of that frame's row, so that 100,000 waiting frames cost nothing
// when one is sent, and a process killed at any moment loses no frame: one not yet marked sent
// is sent again.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbra {
namespace sql {
class Database;
class Statement;
}  // namespace sql

namespace share {

// A frame to share. The SiDS report (sids.h) is written from it when it is sent: the station's
// callsign and its locator's position, the NORAD number, the program's version.
struct OutboxFrame {
    std::string station;  // the receiving station's name, "CALL-LOCATOR"
    std::int64_t norad = 0;
    std::string bytes;  // the frame proper
    std::int64_t timeMs = 0;
};

// A waiting frame as read back for sending.
struct WaitingFrame {
    std::int64_t seq = 0;  // its place in the target's queue: oldest first
    std::string body;      // the SiDS POST body
};

struct Rejection {
    std::int64_t seq = 0;
    std::int64_t timeMs = 0;
    long status = 0;
    std::string answer;  // the server's answer
};

struct TargetStatus {
    std::int64_t id = 0;
    std::string url;
    bool enabled = true;
    std::int64_t waiting = 0, sent = 0, rejected = 0;
    std::string lastError;              // the last failed attempt's reason ("" after a success)
    std::vector<Rejection> rejections;  // the latest first, at most as many as asked for
};

class Outbox {
  public:
    // Opens the outbox in the archive at `path` (made an archive first when it is new). No
    // value, and why in `error`, when the file cannot be used.
    static std::unique_ptr<Outbox> Open(const std::string& path, std::string& error);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // The target of `url`, added (enabled) when it is new; its id.
    std::int64_t Target(const std::string& url);
    void SetEnabled(std::int64_t target, bool enabled);
    // Every target, by id.
    std::vector<TargetStatus> Targets(std::size_t rejectionsEach = 0);

    // Queues frames for the targets in one transaction. A frame already queued for a target
    // (the same station, time and bytes) is not queued again. Returns the rows added.
    std::int64_t Queue(const std::vector<std::int64_t>& targets,
                       const std::vector<OutboxFrame>& frames);

    // The oldest waiting frames of a target, at most `count`.
    std::vector<WaitingFrame> Waiting(std::int64_t target, std::size_t count);
    std::int64_t WaitingCount(std::int64_t target);
    void MarkSent(std::int64_t target, std::int64_t seq);
    void MarkRejected(std::int64_t target, std::int64_t seq, long status, std::string_view answer);
    // Notes a failed attempt on the target ("" clears it).
    void NoteError(std::int64_t target, std::string_view error);

    // The newest reception time fetched per satellite and endpoint (SatNOGS DB fetches).
    std::optional<std::int64_t> FetchedUpTo(std::int64_t norad, const std::string& endpoint);
    void SetFetchedUpTo(std::int64_t norad, const std::string& endpoint, std::int64_t timeMs);

  private:
    Outbox() = default;
    struct TargetStatements;
    TargetStatements& StatementsOf(std::int64_t target);

    std::unique_ptr<sql::Database> db_;
    std::vector<std::unique_ptr<TargetStatements>> statements_;  // by target id (none: nullptr)
};

}  // namespace share
}  // namespace nimbra
