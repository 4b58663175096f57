// Where a frame's reception time came from; records, the readers and the archive share it.
#pragma once

#include <cstdint>

namespace nimbra {

// Stored in the archive as these numbers: never renumber.
enum class TimeSource : std::uint8_t {
    None = 0,
    KissTimeFrame = 1,
    TextTimeLine = 2,
    SatnogsLine = 3,
    LiveArrival = 4
};

// "KISS time frame", "text time line", "SatNOGS line", "live arrival", "none".
const char* TimeSourceText(TimeSource source);

}  // namespace nimbra
