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

// A record's values by parameter number, decoded from its frame when asked for (each the very
// double the decoder would have stored). A parameter of the other group reads as 0. Records
// built by hand rather than decoded hold values of their own instead (RecordTable::Set).
class RecordValues {
  public:
    double operator[](std::size_t parameter) const {
        const std::size_t i = parameter - first_;
        if (i >= count_) return 0;
        return byHand_ ? reinterpret_cast<const double*>(data_)[i] : Decode(parameter);
    }
    // The group's Count() values in parameter order, into `out`.
    void Row(double* out) const;
    int First() const { return first_; }
    int Count() const { return count_; }

    friend bool operator==(const RecordValues& a, const RecordValues& b);

  private:
    friend class RecordTable;
    friend struct TelemetryRecord;
    double Decode(std::size_t parameter) const;
    // The frame in the table's arena, or the values set by hand.
    const void* data_ = nullptr;
    std::uint8_t first_ = 0, count_ = 0, frameLength_ = 0;
    bool byHand_ = false;
};

struct TelemetryRecord {
    static constexpr std::int64_t kNoTime = INT64_MIN;

    TelemetryRecord() = default;
    // A record lives in its table: its frame is the table's, not its own.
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
    // The frame the record was decoded from, frame byte 0 first (no KISS command byte); empty
    // for a record built by hand.
    std::span<const std::uint8_t> Frame() const {
        if (Value.byHand_ || !Value.data_) return {};
        return {static_cast<const std::uint8_t*>(Value.data_), Value.frameLength_};
    }
    // The frame's place in the arena, for the decoder to fill (the record's slot from Slot()).
    std::span<std::uint8_t> FrameBytes() {
        return {static_cast<std::uint8_t*>(const_cast<void*>(Value.data_)), Value.frameLength_};
    }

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

    // Slot n (n >= 1) for a decoder to write: its values are those of the frame it puts in
    // FrameBytes(). The table grows as needed, so no decoded frame is ever lost.
    TelemetryRecord& Slot(std::int64_t n);
    // Slot n for a record built by hand: no frame, no time, no origin, every value 0 until Set.
    TelemetryRecord& HandSlot(std::int64_t n);
    // Sets a value of a record of this table; a decoded record keeps its other values.
    void Set(TelemetryRecord& record, int parameter, double value);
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
    // Points `count` records at consecutive frames of `arena`.
    void Attach(TelemetryRecord* records, std::size_t count, std::uint8_t* arena) const;
    // Points a record back at its frame in the arena.
    void Reattach(TelemetryRecord& r, std::uint8_t* frame) const;

    Group group_;
    std::uint8_t first_, count_, frameLength_;
    std::vector<std::unique_ptr<Block>> blocks_;  // slot n at blocks_[(n-1)/kBlock][(n-1)%kBlock]
    bool keepOnly_ = false;
    std::int64_t kept_ = 0, filled_ = 0;
    std::unique_ptr<Spare> spare_;  // the kept slot and the scratch record of KeepOnly
    std::vector<std::unique_ptr<double[]>> handValues_;  // values of records built by hand
};

}  // namespace nimbra
