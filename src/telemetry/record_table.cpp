#include "telemetry/record_table.h"

#include <algorithm>

namespace nimbra {

std::string CountText(const RecordCount& c) {
    return c ? std::to_string(*c) : std::string();
}

TelemetryRecord& RecordTable::Slot(std::int64_t n) {
    if (keepOnly_) {
        filled_ = std::max(filled_, n);
        return n == kept_ ? keptRecord_ : scratch_;
    }
    const auto block = static_cast<std::size_t>((n - 1) / kBlock);
    while (blocks_.size() <= block)
        blocks_.push_back(std::make_unique<Block>());
    filled_ = std::max(filled_, n);
    return (*blocks_[block])[static_cast<std::size_t>((n - 1) % kBlock)];
}

const TelemetryRecord* RecordTable::Find(std::int64_t n) const {
    if (keepOnly_) return n >= 1 && n == kept_ && n <= filled_ ? &keptRecord_ : nullptr;
    if (n < 1 || n > filled_) return nullptr;
    return &(*blocks_[static_cast<std::size_t>((n - 1) / kBlock)])[static_cast<std::size_t>(
        (n - 1) % kBlock)];
}

void RecordTable::KeepOnly(std::int64_t n) {
    keepOnly_ = true;
    kept_ = n;
    filled_ = 0;
    blocks_.clear();
}

}  // namespace nimbra
