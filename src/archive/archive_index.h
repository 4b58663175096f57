// The archive's receptions and copies held in memory: built from the stored batches' entries
// when the archive is opened, kept up to date as frames are added, and asked for duplicates,
// ranges, sources and counts without touching the file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "archive/duplicate_rule.h"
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
    // Whether its fields lie in their ranges: a type, time source and kind the program knows,
    // and for a reception the kind its length gives.
    bool Plausible() const;
};

// The 64-bit hash the entries keep of a frame's bytes.
std::int64_t FrameHash(std::string_view bytes);

// Frame ids number the entries in the order stored: batch id * kEntriesPerBatch + entry.
inline constexpr std::int64_t kEntriesPerBatch = 4096;

// Memory for the index's large arrays, in 2 MiB-aligned pieces the kernel may back with huge
// pages: an index of a million receptions then costs a few dozen page faults rather than tens
// of thousands, and its random look-ups miss the TLB far less.
struct HugePageMemory {
    static void* Allocate(std::size_t bytes);
    static void Free(void* p);
    struct Deleter {
        void operator()(void* p) const { Free(p); }
    };
};

// Entries kept in blocks that never move: the index grows without copying what it holds, and
// touches each page of memory once. T must be trivially copyable.
template <typename T>
class BlockList {
  public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return Block(i >> kShift)[i & (kBlock - 1)]; }
    const T& operator[](std::size_t i) const {
        return const_cast<BlockList*>(this)->Block(i >> kShift)[i & (kBlock - 1)];
    }
    void push_back(const T& value) {
        if ((size_ >> kShift) == blocks_.size())
            blocks_.emplace_back(HugePageMemory::Allocate(kBlock * sizeof(T)));
        (*this)[size_++] = value;
    }
    void clear() {
        blocks_.clear();
        size_ = 0;
    }

  private:
    static constexpr std::size_t kShift = 16, kBlock = std::size_t{1} << kShift;
    T* Block(std::size_t b) { return static_cast<T*>(blocks_[b].get()); }
    std::vector<std::unique_ptr<void, HugePageMemory::Deleter>> blocks_;
    std::size_t size_ = 0;
};

class ArchiveIndex {
  public:
    static constexpr std::int64_t kNoTime = INT64_MIN;

    struct Reception {
        std::int64_t id;  // the frame id of its reception entry
        std::int64_t hash;
        std::int64_t timeMs;       // the kept time, see KeepsTime (kNoTime: none)
        std::int64_t entryTimeMs;  // the reception entry's own
        std::uint32_t offset, length;
        std::uint32_t sourceId;   // of the reception entry
        std::int32_t firstCopy;   // further copies, newest first (-1: none)
        std::uint32_t copyCount;  // further copies
        TimeSource timeSource;    // the kept time's (see KeepsTime in duplicate_rule.h)
        FrameKind kind;

        std::optional<std::int64_t> Time() const {
            return timeMs == kNoTime ? std::nullopt : std::optional<std::int64_t>(timeMs);
        }
        std::int64_t Batch() const { return id / kEntriesPerBatch; }
    };

    void Clear();
    // Room for `keys` more keys, so that filing them never grows the table on the way.
    void Reserve(std::size_t keys);
    std::size_t Size() const { return receptions_.size(); }
    const Reception& At(std::size_t i) const { return receptions_[i]; }

    // Applies one stored entry (in the order stored); `id` is its frame id. A copy of a frame
    // the index does not hold is ignored.
    void Apply(const BatchEntry& entry, std::int64_t id);

    // The oldest reception `bytes` is a copy of by the duplicate rule (see duplicate_rule.h),
    // or nullptr. `sameBytes(r)` says whether a reception holds these very bytes (the hash
    // only narrows the search).
    template <typename SameBytes>
    const Reception* FindReception(std::int64_t hash, FrameKind kind,
                                   std::optional<std::int64_t> timeMs, SameBytes&& sameBytes) const;

    // Calls `each(sourceId, timeMs)` for every copy of a reception, the reception entry
    // included, newest first.
    template <typename Each>
    void ForEachCopy(const Reception& r, Each&& each) const {
        for (auto c = r.firstCopy; c >= 0;) {
            const Copy& copy = copies_[static_cast<std::size_t>(c)];
            each(copy.sourceId, copy.timeMs);
            c = copy.next;
        }
        each(r.sourceId, r.entryTimeMs);
    }
    // Fetches the slot a look-up of `hash` starts at into the cache: done this many frames
    // ahead, the memory has come by the time the look-up is made.
    static constexpr std::size_t kPrefetchAhead = 8;
    void Prefetch(std::int64_t hash) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[SlotOf(KeyOf(hash, kFirst))]);
    }
    // A reception by frame id (nullptr when unknown).
    const Reception* Find(std::int64_t id) const;
    // Whether a copy from `sourceId` at `timeMs` is already kept for the reception.
    bool HasCopy(const Reception& r, std::uint32_t sourceId,
                 std::optional<std::int64_t> timeMs) const;

  private:
    struct Copy {
        std::int64_t timeMs;  // kNoTime: none
        std::uint32_t sourceId;
        std::int32_t next;  // the next older copy of the same reception, -1 at the end
    };
    // A reception with up to this many further copies is asked for a copy by walking them;
    // the copies of one with more are also kept in a set, so that each copy costs the same
    // however many came before it (a WOD frame heard by many stations, a pass loaded again).
    static constexpr std::uint32_t kFewCopies = 16;
    struct CopyKey {
        std::int64_t receptionId, timeMs;
        std::uint32_t sourceId;
        bool operator==(const CopyKey&) const = default;
    };
    struct CopyKeyHash {
        std::size_t operator()(const CopyKey& k) const;
    };
    void NoteCopy(const Reception& r, std::uint32_t sourceId, std::int64_t timeMs);
    // A reception is found under keys made of its hash and a time bucket: kFirst for the first
    // reception with its hash (most frames are heard once, and cost this one key); the others
    // under the minute of their reception time (one for each time it has had), or kAnyTime for
    // a WOD frame or a frame without a time. A frame then looks in at most five places, however
    // often the same bytes were heard before.
    static constexpr std::int64_t kAnyTime = INT64_MIN, kFirst = INT64_MIN + 1;
    static std::int64_t BucketOf(FrameKind kind, std::int64_t timeMs);
    static std::uint64_t KeyOf(std::int64_t hash, std::int64_t bucket);
    struct Slot {
        std::uint32_t key;   // the key's low half, which also places the slot
        std::int32_t index;  // into receptions_, -1 for a free slot
    };
    std::size_t SlotOf(std::uint64_t key) const {
        return static_cast<std::size_t>(key & 0xffffffffu) & (slots_.size() - 1);
    }
    // Calls `each(reception)` for the receptions filed under `hash` and `bucket` (and a few
    // others whose key shares its low half), until it returns false.
    template <typename Each>
    void ForEachUnder(std::int64_t hash, std::int64_t bucket, Each&& each) const {
        if (slots_.empty()) return;
        const std::uint64_t key = KeyOf(hash, bucket);
        const auto low = static_cast<std::uint32_t>(key);
        for (std::size_t at = SlotOf(key);; at = (at + 1) & (slots_.size() - 1)) {
            const Slot& s = slots_[at];
            if (s.index < 0) return;
            if (s.key != low) continue;
            const Reception& r = receptions_[static_cast<std::size_t>(s.index)];
            if (r.hash == hash && !each(r)) return;
        }
    }
    void File(std::int64_t hash, std::int64_t bucket, std::int32_t index);
    void Place(std::uint32_t key, std::int32_t index);
    void Resize(std::size_t size);
    static bool TooFull(std::size_t keys, std::size_t size) { return keys * 4 > size * 3; }
    std::int64_t IndexOf(std::int64_t id) const;  // in receptions_, -1 when unknown

    BlockList<Reception> receptions_;  // by id
    BlockList<Copy> copies_;
    std::unordered_set<CopyKey, CopyKeyHash> manyCopies_;  // of receptions past kFewCopies
    std::size_t keys_ = 0;                                 // slots taken
    // Open addressing, at most three quarters full: a look-up that misses still reads only a
    // cache line or two of slots, and the table costs 8 to 16 bytes per key.
    std::unique_ptr<void, HugePageMemory::Deleter> slotMemory_;
    std::span<Slot> slots_;
};

template <typename SameBytes>
const ArchiveIndex::Reception* ArchiveIndex::FindReception(std::int64_t hash, FrameKind kind,
                                                           std::optional<std::int64_t> timeMs,
                                                           SameBytes&& sameBytes) const {
    const Reception* found = nullptr;
    auto consider = [&](const Reception& r) {
        if ((!found || r.id < found->id) && SameReception(kind, timeMs, r.Time()) && sameBytes(r))
            found = &r;
        return true;
    };
    // The first reception with this hash is filed under kFirst only; the others under their
    // minutes (or kAnyTime).
    bool collided = false, heard = false;
    ForEachUnder(hash, kFirst, [&](const Reception& r) {
        heard = true;
        if (kind == FrameKind::Wod || !timeMs) {
            // Any reception of these bytes is one with this frame: the first is the oldest.
            if (sameBytes(r)) {
                found = &r;
                return false;
            }
            collided = true;
            return true;
        }
        consider(r);
        return true;
    });
    if (!heard || found) return found;
    if (kind == FrameKind::Wod || !timeMs) {
        if (!collided) return found;
        // The first reception with this hash holds other bytes (a 64-bit collision): every
        // reception is looked at, oldest first.
        for (std::size_t i = 0; i < receptions_.size() && !found; ++i)
            if (receptions_[i].hash == hash) consider(receptions_[i]);
        return found;
    }
    const std::int64_t minute = BucketOf(kind, *timeMs);
    for (std::int64_t bucket : {minute - 1, minute, minute + 1, kAnyTime})
        ForEachUnder(hash, bucket, consider);
    return found;
}

}  // namespace nimbra
