#include "telemetry/record_table.h"

namespace nimbra {

std::string CountText(const RecordCount& c) {
    return c ? std::to_string(*c) : std::string();
}

TelemetryRecord& RecordTable::Slot(std::int64_t n) {
    if (n > Filled()) slots_.resize(static_cast<size_t>(n));
    return slots_[static_cast<size_t>(n - 1)];
}

const TelemetryRecord* RecordTable::Find(std::int64_t n) const {
    if (n < 1 || n > Filled()) return nullptr;
    return &slots_[static_cast<size_t>(n - 1)];
}

}  // namespace nimbra
