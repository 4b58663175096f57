// The archive's receptions and copies held in memory: built from the stored batches' entries
// when the archive is opened, kept up to date as frames are added, and asked for duplicates,
// ranges, sources and counts without touching the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readers/received_frame.h"

namespace nimbra {

// One entry of a stored batch, 32 bytes little-endian in the batch's keys blob: a reception
// (a frame heard for the first time, its bytes in the batch's bytes blob) or a further copy of
// one stored earlier.
struct BatchEntry {
    enum class Type : std::uint8_t { Reception = 0, Copy = 1 };
    static constexpr std::size_t kSize = 32;

    std::optional<std::int64_t> timeMs;
    std::int64_t hashOrFrame = 0;  // a reception's hash, the frame id a copy belongs to
    std::uint32_t offset = 0;      // a reception's bytes in the batch's bytes blob
    std::uint32_t sourceId = 0;
    std::uint32_t length = 0;
    Type type = Type::Reception;
    TimeSource timeSource = TimeSource::None;
    FrameKind kind = FrameKind::Other;

    void AppendTo(std::string& keys) const;
    static BatchEntry Read(const char* at);
};

// The 64-bit hash the entries keep of a frame's bytes.
std::int64_t FrameHash(std::string_view bytes);

// Frame ids number the entries in the order stored: batch id * kEntriesPerBatch + entry.
inline constexpr std::int64_t kEntriesPerBatch = 4096;

class ArchiveIndex {
  public:
    struct Reception {
        std::int64_t id;  // the frame id of its reception entry
        std::int64_t hash;
        std::optional<std::int64_t> timeMs;  // the earliest copy's
        std::int64_t batch;
        std::uint32_t offset;
        std::uint32_t length;
        TimeSource timeSource;  // the earliest copy's
        FrameKind kind;
        std::uint32_t sourceId;      // of the reception entry
        std::int32_t firstCopy = -1;  // into copies, newest first
    };
    struct Copy {
        std::uint32_t sourceId;
        std::optional<std::int64_t> timeMs;
        std::int32_t next;  // the next older copy of the same reception, -1 at the end
    };

    void Clear();
    std::size_t Size() const { return receptions_.size(); }
    const std::vector<Reception>& Receptions() const { return receptions_; }
    const std::vector<Copy>& Copies() const { return copies_; }

    // Applies one stored entry (in the order stored). `id` is the entry's frame id, `batch` its
    // batch. A copy of a frame the index does not hold is ignored.
    void Apply(const BatchEntry& entry, std::int64_t id, std::int64_t batch);

    // The receptions with this hash, oldest first.
    template <typename Each>
    void ForEachWithHash(std::int64_t hash, Each&& each) const {
        if (slots_.empty()) return;
        for (std::size_t at = SlotOf(hash);; at = (at + 1) & (slots_.size() - 1)) {
            const Slot& s = slots_[at];
            if (s.index < 0) return;
            if (s.hash == hash && !each(receptions_[static_cast<std::size_t>(s.index)])) return;
        }
    }
    // A reception by frame id (nullptr when unknown).
    const Reception* Find(std::int64_t id) const;
    // Whether a copy from `sourceId` at `timeMs` is already kept for the reception.
    bool HasCopy(const Reception& r, std::uint32_t sourceId,
                 std::optional<std::int64_t> timeMs) const;

  private:
    struct Slot {
        std::int64_t hash;
        std::int32_t index;  // into receptions_, -1 for a free slot
    };
    std::size_t SlotOf(std::int64_t hash) const;
    void Insert(std::int64_t hash, std::int32_t index);

    std::vector<Reception> receptions_;  // by id
    std::vector<Copy> copies_;
    std::vector<Slot> slots_;  // open addressing, at most half full
};

}  // namespace nimbra
