// Record tables: records in blocks, their values and frames in each block's arena.
#include "telemetry/record_table.h"

#include <algorithm>
#include <cstring>

#include "telemetry/frame_layout.h"

namespace nimbra {

struct RecordTable::Block {
    std::array<TelemetryRecord, kBlock> records;
    std::unique_ptr<std::byte[]> arena;
};

struct RecordTable::Spare {
    TelemetryRecord kept, scratch;
    std::unique_ptr<std::byte[]> arena;
};

bool operator==(const RecordValues& a, const RecordValues& b) {
    return a.first_ == b.first_ && a.count_ == b.count_ &&
           std::equal(a.data_, a.data_ + a.count_, b.data_);
}

void TelemetryRecord::Clear() {
    std::fill(Value.data_, Value.data_ + Value.count_, 0.0);
    const auto frame = FrameBytes();
    std::fill(frame.begin(), frame.end(), std::uint8_t{0});
    Time.clear();
    TimeFrom = TimeSource::None;
    Source = 0;
    ReceivedMs = kNoTime;
    Position = 0;
}

const TelemetryRecord& TelemetryRecord::Empty() {
    static double zeros[kParameterCount] = {};
    static TelemetryRecord empty;
    [[maybe_unused]] static const bool ready = [] {
        empty.Value.data_ = zeros;
        empty.Value.count_ = kParameterCount;
        return true;
    }();
    return empty;
}

std::string CountText(const RecordCount& c) {
    return c ? std::to_string(*c) : std::string();
}

RecordTable::RecordTable(Group group, std::int64_t reserved) : group_(group) {
    const bool beacon = group == Group::Beacon;
    first_ = static_cast<std::uint8_t>(beacon ? kFirstBeaconParameter : kFirstWodParameter);
    count_ = static_cast<std::uint8_t>(beacon ? kLastBeaconParameter - kFirstBeaconParameter + 1
                                              : kLastWodParameter - kFirstWodParameter + 1);
    frameLength_ = static_cast<std::uint8_t>(beacon ? kBeaconFrameLength : kWodFrameLength);
    // Rounded up so that every record's values stay aligned.
    stride_ = (count_ * sizeof(double) + frameLength_ + sizeof(double) - 1) / sizeof(double) *
              sizeof(double);
    blocks_.reserve(static_cast<size_t>(reserved / kBlock + 1));
}

RecordTable::~RecordTable() = default;
RecordTable::RecordTable(RecordTable&&) noexcept = default;
RecordTable& RecordTable::operator=(RecordTable&&) noexcept = default;

void RecordTable::Attach(TelemetryRecord* records, std::size_t count, std::byte* arena) const {
    for (std::size_t i = 0; i < count; ++i) {
        RecordValues& v = records[i].Value;
        v.data_ = reinterpret_cast<double*>(arena + i * stride_);
        v.first_ = first_;
        v.count_ = count_;
        v.frameLength_ = frameLength_;
    }
}

TelemetryRecord& RecordTable::Slot(std::int64_t n) {
    if (keepOnly_) {
        filled_ = std::max(filled_, n);
        return n == kept_ ? spare_->kept : spare_->scratch;
    }
    const auto block = static_cast<std::size_t>((n - 1) / kBlock);
    while (blocks_.size() <= block) {
        auto b = std::make_unique<Block>();
        b->arena = std::make_unique<std::byte[]>(static_cast<std::size_t>(kBlock) * stride_);
        Attach(b->records.data(), b->records.size(), b->arena.get());
        blocks_.push_back(std::move(b));
    }
    filled_ = std::max(filled_, n);
    return blocks_[block]->records[static_cast<std::size_t>((n - 1) % kBlock)];
}

const TelemetryRecord* RecordTable::Find(std::int64_t n) const {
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
        spare_->arena = std::make_unique<std::byte[]>(2 * stride_);
        Attach(&spare_->kept, 1, spare_->arena.get());
        Attach(&spare_->scratch, 1, spare_->arena.get() + stride_);
    }
    filled_ = 0;
    blocks_.clear();
}

}  // namespace nimbra
