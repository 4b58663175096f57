// Record tables: records in blocks, their frames in each block's arena.
#include "telemetry/record_table.h"

#include <algorithm>
#include <cstring>

#include "telemetry/frame_layout.h"

namespace nimbra {

// Record i of a block has its frame at arena[i * frameLength_]. A WOD block therefore owns one
// arena of 4096 * 96 = 393,216 bytes.
struct RecordTable::Block {
    std::array<TelemetryRecord, kBlock> records;
    std::unique_ptr<std::uint8_t[]> arena;  // the records' frames, one after the other
};

// Both KeepOnly records share one two-frame arena: kept at offset 0, scratch at frameLength_.
struct RecordTable::Spare {
    TelemetryRecord kept, scratch;
    std::unique_ptr<std::uint8_t[]> arena;
};

double RecordValues::Decode(std::size_t parameter) const {
    return ValueInFrame(static_cast<int>(parameter),
                        {static_cast<const std::uint8_t*>(data_), frameLength_});
}

void RecordValues::Row(double* out) const {
    for (int i = 0; i < count_; ++i)
        out[i] = (*this)[static_cast<std::size_t>(first_ + i)];
}

// Compares the values as read, not frames or times. A decoded record and a hand-built one with
// equal values compare equal.
bool operator==(const RecordValues& a, const RecordValues& b) {
    if (a.first_ != b.first_ || a.count_ != b.count_) return false;
    for (int p = a.first_; p < a.first_ + a.count_; ++p)
        if (a[static_cast<std::size_t>(p)] != b[static_cast<std::size_t>(p)]) return false;
    return true;
}

// first_ 0 and count_ kParameterCount make every parameter number read from the zero array. The
// lambda runs once, as part of the static's initialization.
const TelemetryRecord& TelemetryRecord::Empty() {
    static const double zeros[kParameterCount] = {};
    static TelemetryRecord empty;
    [[maybe_unused]] static const bool ready = [] {
        empty.Value.data_ = zeros;
        empty.Value.count_ = kParameterCount;
        empty.Value.byHand_ = true;
        return true;
    }();
    return empty;
}

std::string CountText(const RecordCount& c) {
    return c ? std::to_string(*c) : std::string();
}

// Only block pointers are reserved here; blocks come later from Slot. The default 50,000 records
// reserve 50000 / 4096 + 1 = 13 pointers.
RecordTable::RecordTable(Group group, std::int64_t reserved) : group_(group) {
    const bool beacon = group == Group::Beacon;
    first_ = static_cast<std::uint8_t>(beacon ? kFirstBeaconParameter : kFirstWodParameter);
    count_ = static_cast<std::uint8_t>(beacon ? kLastBeaconParameter - kFirstBeaconParameter + 1
                                              : kLastWodParameter - kFirstWodParameter + 1);
    frameLength_ = static_cast<std::uint8_t>(beacon ? kBeaconFrameLength : kWodFrameLength);
    blocks_.reserve(static_cast<size_t>(reserved / kBlock + 1));
}

RecordTable::~RecordTable() = default;
RecordTable::RecordTable(RecordTable&&) noexcept = default;
RecordTable& RecordTable::operator=(RecordTable&&) noexcept = default;

void RecordTable::Reattach(TelemetryRecord& r, std::uint8_t* frame) const {
    RecordValues& v = r.Value;
    v.data_ = frame;
    v.first_ = first_;
    v.count_ = count_;
    v.frameLength_ = frameLength_;
    v.byHand_ = false;
}

void RecordTable::Attach(TelemetryRecord* records, std::size_t count, std::uint8_t* arena) const {
    for (std::size_t i = 0; i < count; ++i)
        Reattach(records[i], arena + i * frameLength_);
}

// In KeepOnly mode, slot kept_ maps to the kept record and every other n to the one scratch
// record, which each such call overwrites.
TelemetryRecord& RecordTable::Slot(std::int64_t n) {
    if (keepOnly_) {
        filled_ = std::max(filled_, n);
        TelemetryRecord& r = n == kept_ ? spare_->kept : spare_->scratch;
        if (r.Value.byHand_)
            Reattach(r, spare_->arena.get() + (&r == &spare_->kept ? 0 : frameLength_));
        return r;
    }
    const auto block = static_cast<std::size_t>((n - 1) / kBlock);
    // Allocates every missing block up to the needed one, so Slot(10000) on an empty table creates
    // blocks 0..2. Each block's records are pointed at its arena once, here.
    while (blocks_.size() <= block) {
        auto b = std::make_unique<Block>();
        b->arena = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(kBlock) * frameLength_);
        Attach(b->records.data(), b->records.size(), b->arena.get());
        blocks_.push_back(std::move(b));
    }
    filled_ = std::max(filled_, n);
    const auto at = static_cast<std::size_t>((n - 1) % kBlock);
    TelemetryRecord& r = blocks_[block]->records[at];
    // A slot earlier taken by HandSlot or Set is pointed back at its frame. Its hand values stay
    // held in handValues_.
    if (r.Value.byHand_) Reattach(r, blocks_[block]->arena.get() + at * frameLength_);
    return r;
}

TelemetryRecord& RecordTable::HandSlot(std::int64_t n) {
    TelemetryRecord& r = Slot(n);
    auto values = std::make_unique<double[]>(count_);  // all 0
    r.Value.data_ = values.get();
    r.Value.byHand_ = true;
    handValues_.push_back(std::move(values));
    // The slot may still hold an older load's record, so its time and origin are reset.
    r.Time.clear();
    r.TimeFrom = TimeSource::None;
    r.Source = 0;
    r.ReceivedMs = TelemetryRecord::kNoTime;
    r.Position = 0;
    return r;
}

void RecordTable::Set(TelemetryRecord& r, int parameter, double value) {
    const auto i = static_cast<std::size_t>(parameter - first_);
    // A decoded record's values are first copied out of its frame through Row, before the record
    // switches to hand values.
    if (!r.Value.byHand_) {
        auto values = std::make_unique<double[]>(count_);
        r.Value.Row(values.get());
        r.Value.data_ = values.get();
        r.Value.byHand_ = true;
        handValues_.push_back(std::move(values));
    }
    // A parameter of the other group falls outside 0..count_-1, since below first_ the size_t
    // wraps. The write is then skipped, though the record has already become hand-built.
    if (i < count_) static_cast<double*>(const_cast<void*>(r.Value.data_))[i] = value;
}

const TelemetryRecord* RecordTable::Find(std::int64_t n) const {
    // Only the kept slot is found, and only once written. The scratch record never is, and after
    // KeepOnly(0) nothing is.
    if (keepOnly_) return n >= 1 && n == kept_ && n <= filled_ ? &spare_->kept : nullptr;
    if (n < 1 || n > filled_) return nullptr;
    return &blocks_[static_cast<std::size_t>((n - 1) / kBlock)]
                ->records[static_cast<std::size_t>((n - 1) % kBlock)];
}

void RecordTable::KeepOnly(std::int64_t n) {
    keepOnly_ = true;
    kept_ = n;
    if (!spare_) {
        spare_ = std::make_unique<Spare>();
        spare_->arena = std::make_unique<std::uint8_t[]>(2u * frameLength_);
        Attach(&spare_->kept, 1, spare_->arena.get());
        Attach(&spare_->scratch, 1, spare_->arena.get() + frameLength_);
    }
    // Frees every block and its records. The spare is made once and reused by later calls.
    filled_ = 0;
    blocks_.clear();
}

}  // namespace nimbra
