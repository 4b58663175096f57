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
    if (n > Filled()) slots_.resize(static_cast<size_t>(n));
    return slots_[static_cast<size_t>(n - 1)];
}

const TelemetryRecord* RecordTable::Find(std::int64_t n) const {
    if (keepOnly_) return n >= 1 && n == kept_ && n <= filled_ ? &keptRecord_ : nullptr;
    if (n < 1 || n > Filled()) return nullptr;
    return &slots_[static_cast<size_t>(n - 1)];
}

void RecordTable::KeepOnly(std::int64_t n) {
    keepOnly_ = true;
    kept_ = n;
    filled_ = 0;
    std::vector<TelemetryRecord>().swap(slots_);
}

}  // namespace nimbra
