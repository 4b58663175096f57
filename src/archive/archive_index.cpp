// The in-memory index of the archive's receptions and copies, and the stored entries' layout.
#include "archive/archive_index.h"

#include <algorithm>
#include <bit>
#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "archive/duplicate_rule.h"

namespace nimbra {
namespace {

// Little-endian fields, whatever the machine.
void Put(char* at, std::uint64_t value, int bytes) {
    // Writes the least significant byte first, so 0x0102 with two bytes stores 0x02 then 0x01;
    // bits above 8 * bytes are dropped.
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Reverses Put: bytes are read least significant first and widened from unsigned char, so a
// four-byte field comes back as its unsigned value with the high bits zero.
std::uint64_t Get(const char* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
    return value;
}

// On a little-endian machine the stored order already matches memory, so one memcpy gives the same
// value as the byte loop in Get.
std::uint64_t Get8(const char* at) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t value;
        std::memcpy(&value, at, 8);
        return value;
    }
    return Get(at, 8);
}

// Each xor-shift and odd multiply spreads every input bit over the whole word, so inputs that
// differ in a few low bits give unrelated results; word hashes, slot keys and copy keys all go
// through it.
std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

}  // namespace

// Layout: time (8), hash or frame id (8), offset (4), source id (4), length (4), type (1),
// time source (1), kind (1), has time (1).
void BatchEntry::AppendTo(std::string& keys) const {
    // A missing time is written as 0 with the has-time byte at 0, so Read can tell it apart from a
    // real time of 0.
    char entry[kSize];
    Put(entry, static_cast<std::uint64_t>(timeMs.value_or(0)), 8);
    Put(entry + 8, static_cast<std::uint64_t>(hashOrFrame), 8);
    Put(entry + 16, offset, 4);
    Put(entry + 20, sourceId, 4);
    Put(entry + 24, length, 4);
    entry[28] = static_cast<char>(type);
    entry[29] = static_cast<char>(timeSource);
    entry[30] = static_cast<char>(kind);
    entry[31] = timeMs ? 1 : 0;
    keys.append(entry, kSize);
}

BatchEntry BatchEntry::Read(const char* at) {
    BatchEntry e;
    // The time is set only when the flag byte is non-zero; the hash was stored as an unsigned
    // word, and the cast back restores a negative hash.
    if (at[31]) e.timeMs = static_cast<std::int64_t>(Get(at, 8));
    e.hashOrFrame = static_cast<std::int64_t>(Get(at + 8, 8));
    e.offset = static_cast<std::uint32_t>(Get(at + 16, 4));
    e.sourceId = static_cast<std::uint32_t>(Get(at + 20, 4));
    e.length = static_cast<std::uint32_t>(Get(at + 24, 4));
    e.type = static_cast<Type>(at[28]);
    e.timeSource = static_cast<TimeSource>(at[29]);
    e.kind = static_cast<FrameKind>(at[30]);
    return e;
}

// Entries read back from a damaged file fail here: type above 1, time source above 4 or kind above
// 3. Only a reception's kind is checked against KindOfLength of its length.
bool BatchEntry::Plausible() const {
    if (static_cast<int>(type) > 1 || static_cast<int>(timeSource) > 4 ||
        static_cast<int>(kind) > 3)
        return false;
    return type == Type::Copy || kind == KindOfLength(length);
}

std::int64_t FrameHash(std::string_view bytes) {
    // Eight bytes at a time (read little-endian, so the stored hashes do not depend on the
    // machine), each word mixed in with a multiply; the length and a final mix close it.
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8)
        h = (h ^ Mix(Get8(bytes.data() + i))) * 0x9e3779b97f4a7c15ull;
    // The last 1 to 7 bytes are read as one little-endian word; 13 bytes, for example, give one
    // full word and then a 5-byte tail.
    if (i < bytes.size())
        h = (h ^ Mix(Get(bytes.data() + i, static_cast<int>(bytes.size() - i)))) *
            0x9e3779b97f4a7c15ull;
    return static_cast<std::int64_t>(Mix(h));
}

void* HugePageMemory::Allocate(std::size_t bytes) {
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    // Requests under 2 MiB are plain malloc; larger ones become huge-page candidates.
    if (bytes < kHuge) {
        void* p = std::malloc(bytes);
        if (!p) throw std::bad_alloc();
        return p;
    }
    // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded up: 3
    // MiB becomes 4 MiB.
    bytes = (bytes + kHuge - 1) / kHuge * kHuge;
    void* p = std::aligned_alloc(kHuge, bytes);
    if (!p) throw std::bad_alloc();
    ::madvise(p, bytes, MADV_HUGEPAGE);  // a hint: without huge pages all works as before
    return p;
}

void HugePageMemory::Free(void* p) {
    // Both paths of Allocate are released with free, so one deleter serves both.
    std::free(p);
}

void ArchiveIndex::Clear() {
    receptions_.clear();
    copies_.clear();
    manyCopies_.clear();
    slots_ = {};
    // The span is emptied first, so it never points into the freed table.
    slotMemory_.reset();
    keys_ = 0;
}

std::int64_t ArchiveIndex::BucketOf(FrameKind kind, std::int64_t timeMs) {
    if (kind == FrameKind::Wod || timeMs == kNoTime) return kAnyTime;
    const std::int64_t minute = timeMs / kSameReceptionMs;
    // C++ division truncates toward zero, so a negative time that is not a whole bucket would land
    // one bucket too high. With a bucket width w, a time of -1 gives 0 and is corrected to -1.
    return timeMs < 0 && timeMs % kSameReceptionMs != 0 ? minute - 1 : minute;  // floor
}

std::uint64_t ArchiveIndex::KeyOf(std::int64_t hash, std::int64_t bucket) {
    // The bucket is multiplied by the odd constant before the xor, so neighbouring minutes of one
    // hash give unrelated keys after Mix.
    return Mix(static_cast<std::uint64_t>(hash) ^
               (static_cast<std::uint64_t>(bucket) * 0x9e3779b97f4a7c15ull));
}

void ArchiveIndex::File(std::int64_t hash, std::int64_t bucket, std::int32_t index) {
    // A reception already filed there need not be filed twice.
    bool filed = false;
    ForEachUnder(hash, bucket, [&](const Reception& r) {
        // Only receptions with this hash reach here; the walk stops at the first one with the same
        // id.
        filed = r.id == receptions_[static_cast<std::size_t>(index)].id;
        return !filed;
    });
    // Only the key's low 32 bits are kept in the slot.
    if (!filed) Place(static_cast<std::uint32_t>(KeyOf(hash, bucket)), index);
}

void ArchiveIndex::Reserve(std::size_t keys) {
    // The size stays a power of two, as the masking needs. On an empty table, Reserve(1000) tries
    // 1024 (4000 > 3072, too full) and then settles on 2048 (4000 ≤ 6144).
    std::size_t size = std::max<std::size_t>(1024, slots_.size());
    while (TooFull(keys_ + keys, size))
        size *= 2;
    if (size > slots_.size()) Resize(size);
}

void ArchiveIndex::Resize(std::size_t size) {
    std::unique_ptr<void, HugePageMemory::Deleter> memory(
        HugePageMemory::Allocate(size * sizeof(Slot)));
    const std::span<Slot> old = slots_;
    slots_ = {static_cast<Slot*>(memory.get()), size};
    std::fill(slots_.begin(), slots_.end(), Slot{0, -1});
    memory.swap(slotMemory_);  // the old table goes when `memory` does, after the moves
    // Place recounts keys_ as each old slot is filed again; the new size leaves room, so these
    // moves do not resize again.
    keys_ = 0;
    for (const Slot& s : old)
        if (s.index >= 0) Place(s.key, s.index);
}

void ArchiveIndex::Place(std::uint32_t key, std::int32_t index) {
    // The table grows before the insert, so at least a quarter of it stays free and the linear
    // probe always reaches an empty slot.
    if (TooFull(keys_ + 1, slots_.size())) Resize(std::max<std::size_t>(1024, slots_.size() * 2));
    std::size_t at = key & (slots_.size() - 1);
    while (slots_[at].index >= 0)
        at = (at + 1) & (slots_.size() - 1);
    slots_[at] = {key, index};
    ++keys_;
}

// A lower-bound binary search: it holds because Apply appends receptions in stored order, which is
// increasing id order.
std::int64_t ArchiveIndex::IndexOf(std::int64_t id) const {
    // Receptions are in id order.
    std::size_t low = 0, high = receptions_.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (receptions_[mid].id < id)
            low = mid + 1;
        else
            high = mid;
    }
    return low < receptions_.size() && receptions_[low].id == id ? static_cast<std::int64_t>(low)
                                                                 : -1;
}

const ArchiveIndex::Reception* ArchiveIndex::Find(std::int64_t id) const {
    const auto at = IndexOf(id);
    return at < 0 ? nullptr : &receptions_[static_cast<std::size_t>(at)];
}

std::size_t ArchiveIndex::CopyKeyHash::operator()(const CopyKey& k) const {
    return static_cast<std::size_t>(
        Mix(static_cast<std::uint64_t>(k.receptionId) * 0x9e3779b97f4a7c15ull ^
            Mix(static_cast<std::uint64_t>(k.timeMs)) ^ k.sourceId));
}

void ArchiveIndex::NoteCopy(const Reception& r, std::uint32_t sourceId, std::int64_t timeMs) {
    // Called after copyCount has been raised. Below kFewCopies nothing is kept. At exactly
    // kFewCopies, all earlier copies plus the reception entry go into the set, which is 17 entries
    // for 16 further copies; after that, only the new copy goes in.
    if (r.copyCount < kFewCopies) return;
    if (r.copyCount == kFewCopies)  // the set takes over: every copy so far goes in
        ForEachCopy(r, [&](std::uint32_t s, std::int64_t t) { manyCopies_.insert({r.id, t, s}); });
    else
        manyCopies_.insert({r.id, timeMs, sourceId});
}

bool ArchiveIndex::HasCopy(const Reception& r, std::uint32_t sourceId,
                           std::optional<std::int64_t> timeMs) const {
    // An absent time matches only copies stored without one, since both sides become kNoTime.
    const std::int64_t time = timeMs.value_or(kNoTime);
    if (r.copyCount >= kFewCopies) return manyCopies_.contains({r.id, time, sourceId});
    bool found = false;
    ForEachCopy(r, [&](std::uint32_t s, std::int64_t t) {
        found = found || (s == sourceId && t == time);
    });
    return found;
}

void ArchiveIndex::Apply(const BatchEntry& e, std::int64_t id) {
    const std::int64_t time = e.timeMs.value_or(kNoTime);
    if (e.type == BatchEntry::Type::Reception) {
        const auto index = static_cast<std::int32_t>(receptions_.size());
        receptions_.push_back({id, e.hashOrFrame, time, time, e.offset, e.length, e.sourceId,
                               -1, 0, e.timeSource, e.kind});
        bool first = true;
        // Returning false stops the walk at the first match: one reception with this hash is
        // enough to know this one is not the first.
        ForEachUnder(e.hashOrFrame, kFirst, [&](const Reception&) { return first = false; });
        if (first)
            Place(static_cast<std::uint32_t>(KeyOf(e.hashOrFrame, kFirst)), index);
        else
            File(e.hashOrFrame, BucketOf(e.kind, time), index);
        return;
    }
    // For a copy, hashOrFrame is the id of its reception.
    const auto at = IndexOf(e.hashOrFrame);
    if (at < 0) return;
    Reception* r = &receptions_[static_cast<std::size_t>(at)];
    // The new copy is linked in front, which keeps the list newest first for ForEachCopy.
    copies_.push_back({time, e.sourceId, r->firstCopy});
    r->firstCopy = static_cast<std::int32_t>(copies_.size() - 1);
    ++r->copyCount;
    NoteCopy(*r, e.sourceId, time);
    if (KeepsTime(e.timeMs, e.timeSource, r->Time(), r->timeSource)) {
        r->timeMs = time;
        r->timeSource = e.timeSource;
        // Later copies are matched against the new time: it is filed under its minute too.
        File(r->hash, BucketOf(r->kind, time), static_cast<std::int32_t>(at));
    }
}

}  // namespace nimbra
