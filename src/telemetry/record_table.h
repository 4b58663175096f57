// Decoded records of one group, numbered from 1. The table is never cleared: a new load
// overwrites from record 1 on, and slots above the new count keep older records, which callers
// must not show as data (the count says which slots are valid).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "telemetry/catalogue.h"

namespace nimbra {

struct TelemetryRecord {
    std::string Time;
    std::array<double, kParameterCount> Value{};
};

// A record counter that reads as empty text until the first load sets it.
using RecordCount = std::optional<std::int64_t>;
inline std::int64_t CountOf(const RecordCount& c) {
    return c.value_or(0);
}
std::string CountText(const RecordCount& c);

class RecordTable {
  public:
    static constexpr std::int64_t kReserved = 50000;

    // Room for `reserved` records' blocks up front. Records are kept in blocks that never
    // move, so a growing table copies no record and its records keep their addresses.
    explicit RecordTable(std::int64_t reserved = kReserved) {
        blocks_.reserve(static_cast<size_t>(reserved / kBlock + 1));
    }

    // Slot n (n >= 1) for writing; the table grows as needed, so no decoded frame is ever lost.
    TelemetryRecord& Slot(std::int64_t n);
    // Slot n for reading, or nullptr if it was never filled.
    const TelemetryRecord* Find(std::int64_t n) const;
    // Slots ever filled (the high-water mark across loads).
    std::int64_t Filled() const { return filled_; }

    // For a load streamed to its outputs: from now on only slot `n` is kept (none for 0); every
    // other slot is written into one scratch record, so the table does not grow with the load.
    void KeepOnly(std::int64_t n);

  private:
    static constexpr std::int64_t kBlock = 4096;
    using Block = std::array<TelemetryRecord, kBlock>;
    std::vector<std::unique_ptr<Block>> blocks_;  // slot n at blocks_[(n-1)/kBlock][(n-1)%kBlock]
    bool keepOnly_ = false;
    std::int64_t kept_ = 0, filled_ = 0;
    TelemetryRecord keptRecord_, scratch_;
};

}  // namespace nimbra
