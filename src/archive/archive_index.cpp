// The in-memory index of the archive's receptions and copies, and the stored entries' layout.
#include "archive/archive_index.h"

#include <algorithm>
#include <cstring>

#include "archive/duplicate_rule.h"

namespace nimbra {
namespace {

void Put(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint64_t Get(const char* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
    return value;
}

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
    Put(keys, static_cast<std::uint64_t>(timeMs.value_or(0)), 8);
    Put(keys, static_cast<std::uint64_t>(hashOrFrame), 8);
    Put(keys, offset, 4);
    Put(keys, sourceId, 4);
    Put(keys, length, 4);
    keys.push_back(static_cast<char>(type));
    keys.push_back(static_cast<char>(timeSource));
    keys.push_back(static_cast<char>(kind));
    keys.push_back(timeMs ? 1 : 0);
}

BatchEntry BatchEntry::Read(const char* at) {
    BatchEntry e;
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

std::int64_t FrameHash(std::string_view bytes) {
    // Eight bytes at a time (read little-endian, so the stored hashes do not depend on the
    // machine), each word mixed in with a multiply; the length and a final mix close it.
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8)
        h = (h ^ Mix(Get(bytes.data() + i, 8))) * 0x9e3779b97f4a7c15ull;
    if (i < bytes.size())
        h = (h ^ Mix(Get(bytes.data() + i, static_cast<int>(bytes.size() - i)))) *
            0x9e3779b97f4a7c15ull;
    return static_cast<std::int64_t>(Mix(h));
}

void ArchiveIndex::Clear() {
    receptions_.clear();
    copies_.clear();
    slots_.clear();
}

std::size_t ArchiveIndex::SlotOf(std::int64_t hash) const {
    return static_cast<std::size_t>(hash) & (slots_.size() - 1);
}

void ArchiveIndex::Insert(std::int64_t hash, std::int32_t index) {
    if ((receptions_.size() + 1) * 2 > slots_.size()) {
        std::vector<Slot> old(std::max<std::size_t>(1024, slots_.size() * 2), Slot{0, -1});
        old.swap(slots_);
        for (const Slot& s : old)
            if (s.index >= 0) Insert(s.hash, s.index);
    }
    std::size_t at = SlotOf(hash);
    while (slots_[at].index >= 0)
        at = (at + 1) & (slots_.size() - 1);
    slots_[at] = {hash, index};
}

const ArchiveIndex::Reception* ArchiveIndex::Find(std::int64_t id) const {
    // Receptions are in id order.
    auto at = std::lower_bound(receptions_.begin(), receptions_.end(), id,
                               [](const Reception& r, std::int64_t v) { return r.id < v; });
    return at != receptions_.end() && at->id == id ? &*at : nullptr;
}

bool ArchiveIndex::HasCopy(const Reception& r, std::uint32_t sourceId,
                           std::optional<std::int64_t> timeMs) const {
    for (auto c = r.firstCopy; c >= 0; c = copies_[static_cast<std::size_t>(c)].next) {
        const Copy& copy = copies_[static_cast<std::size_t>(c)];
        if (copy.sourceId == sourceId && copy.timeMs == timeMs) return true;
    }
    return false;
}

void ArchiveIndex::Apply(const BatchEntry& e, std::int64_t id, std::int64_t batch) {
    if (e.type == BatchEntry::Type::Reception) {
        const auto index = static_cast<std::int32_t>(receptions_.size());
        receptions_.push_back({id, e.hashOrFrame, e.timeMs, batch, e.offset, e.length,
                               e.timeSource, e.kind, e.sourceId, -1});
        Insert(e.hashOrFrame, index);
        // The reception entry is its first copy.
        copies_.push_back({e.sourceId, e.timeMs, -1});
        receptions_.back().firstCopy = static_cast<std::int32_t>(copies_.size() - 1);
        return;
    }
    auto it = std::lower_bound(receptions_.begin(), receptions_.end(), e.hashOrFrame,
                               [](const Reception& r, std::int64_t v) { return r.id < v; });
    if (it == receptions_.end() || it->id != e.hashOrFrame) return;
    Reception& r = *it;
    copies_.push_back({e.sourceId, e.timeMs, r.firstCopy});
    r.firstCopy = static_cast<std::int32_t>(copies_.size() - 1);
    if (EarlierTime(e.timeMs, r.timeMs)) {
        r.timeMs = e.timeMs;
        r.timeSource = e.timeSource;
    }
}

}  // namespace nimbra
