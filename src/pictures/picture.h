// One picture as the sound assembly holds it: its chunks by number, what is missing, whether it
// is whole, its bytes with gaps zero-filled, and the one-line summary operators read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pictures/reception_time.h"

namespace nimbra {

struct Picture {
    static constexpr int kLastChunk = 1024;
    static constexpr std::size_t kChunkSize = 128;

    std::optional<ReceptionTime> time;        // of its first chunk received; none when unknown
    std::optional<std::int64_t> lastSeconds;  // reception time of its latest chunk placed
    std::map<int, std::string> chunks;        // chunk number -> its 128 bytes
    int copies = 0;                           // chunks received again with the same bytes
    int outOfRange = 0;                       // chunks numbered above 1024: counted, not placed
    std::string fileName;                     // in the pictures folder; empty until first written
    bool written = false;                     // the file holds the picture as it is now

    int Received() const { return static_cast<int>(chunks.size()); }
    // Its largest chunk number received + 1 (0 while it holds none).
    int Expected() const { return chunks.empty() ? 0 : chunks.rbegin()->first + 1; }
    std::vector<int> Missing() const;
    bool HasStart() const;  // chunk 0 begins with FF D8
    bool HasEnd() const;    // the last chunk holds FF D9
    bool Complete() const { return Missing().empty() && HasStart() && HasEnd(); }

    // Chunks 0 to the last, 128 bytes each, a missing one as zeros; a complete picture ends
    // with its end marker, as the JPEG was before it was cut.
    std::string Bytes() const;

    // "2026-12-12 21:04:05", or "unknown time".
    std::string TimeText() const;
    // "45 of 45 chunks, complete", "42 of 45 chunks, missing 3, 17-18" (chunks 3, 17 and 18), with
    // ", end not received" when the last chunk lacks the end marker.
    std::string Summary() const;
};

// Ascending numbers with runs of two or more as "a-b": {3, 17, 18, 19} gives "3, 17-19".
std::string NumberRanges(const std::vector<int>& numbers);

}  // namespace nimbra
