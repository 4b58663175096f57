// Decoded records of one group, numbered from 1. The table is never cleared: a new load
// overwrites from record 1 on, and slots above the new count keep older records, which callers
// must not show as data (the count says which slots are valid).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "telemetry/catalogue.h"
#include "telemetry/record_time.h"
#include "telemetry/time_source.h"

namespace nimbra {

// A record's values, read and written by parameter number; only its own group's parameters are
// kept (23 for a beacon, 42 for a WOD record), in the table's arena. A parameter of the other
// group reads as 0, and what is written to one is dropped.
class RecordValues {
  public:
    double& operator[](std::size_t parameter) {
        const std::size_t i = parameter - first_;
        return i < count_ ? data_[i] : Dropped();
    }
    const double& operator[](std::size_t parameter) const {
        static constexpr double kZero = 0;
        const std::size_t i = parameter - first_;
        return i < count_ ? data_[i] : kZero;
    }
    // The value of the group's first parameter; the others follow it.
    const double* Row() const { return data_; }
    int First() const { return first_; }
    int Count() const { return count_; }
    // The group's values in parameter order.
    const double* begin() const { return data_; }
    const double* end() const { return data_ + count_; }

    friend bool operator==(const RecordValues& a, const RecordValues& b);

  private:
    friend class RecordTable;
    friend struct TelemetryRecord;
    static double& Dropped() {
        thread_local double dropped;
        return dropped;
    }
    double* data_ = nullptr;  // the values, then the frame bytes
    std::uint8_t first_ = 0, count_ = 0, frameLength_ = 0;
};

struct TelemetryRecord {
    static constexpr std::int64_t kNoTime = INT64_MIN;

    TelemetryRecord() = default;
    // A record lives in its table: its values and frame are the table's, not its own.
    TelemetryRecord(const TelemetryRecord&) = delete;
    TelemetryRecord& operator=(const TelemetryRecord&) = delete;

    RecordValues Value;
    RecordTime Time;  // the reception time text (beacon) or the on-board time (WOD), as shown
    TimeSource TimeFrom = TimeSource::None;  // where ReceivedMs came from
    std::uint32_t Source = 0;                // index into the state's source names
    std::int64_t ReceivedMs = kNoTime;       // reception time, ms since 1970 (UTC)
    std::int64_t Position = 0;               // the frame's place among all frames of its load

    std::optional<std::int64_t> Received() const {
        return ReceivedMs == kNoTime ? std::nullopt : std::optional<std::int64_t>(ReceivedMs);
    }
    // The frame the record was decoded from, frame byte 0 first (no KISS command byte).
    std::span<const std::uint8_t> Frame() const {
        return {reinterpret_cast<const std::uint8_t*>(Value.data_ + Value.count_),
                Value.frameLength_};
    }
    std::span<std::uint8_t> FrameBytes() {
        return {reinterpret_cast<std::uint8_t*>(Value.data_ + Value.count_), Value.frameLength_};
    }
    // Every value 0, no time, no frame origin (the frame bytes 0 too).
    void Clear();

    // A record of no group whose every value reads 0, with no time and no frame.
    static const TelemetryRecord& Empty();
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

    // Room for `reserved` records' blocks up front. Records, their values and their frames are
    // kept in blocks that never move, so a growing table copies nothing and its records keep
    // their addresses; no record allocates on its own.
    explicit RecordTable(Group group, std::int64_t reserved = kReserved);
    ~RecordTable();
    RecordTable(RecordTable&&) noexcept;
    RecordTable& operator=(RecordTable&&) noexcept;

    Group GroupOfRecords() const { return group_; }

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
    struct Block;
    struct Spare;
    // Points `count` records at consecutive places of `arena`.
    void Attach(TelemetryRecord* records, std::size_t count, std::byte* arena) const;

    Group group_;
    std::uint8_t first_, count_, frameLength_;
    std::size_t stride_;  // arena bytes per record: its values, then its frame
    std::vector<std::unique_ptr<Block>> blocks_;  // slot n at blocks_[(n-1)/kBlock][(n-1)%kBlock]
    bool keepOnly_ = false;
    std::int64_t kept_ = 0, filled_ = 0;
    std::unique_ptr<Spare> spare_;  // the kept slot and the scratch record of KeepOnly
};

}  // namespace nimbra
