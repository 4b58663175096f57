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

// Where a record's shown time came from, for the operator: a WOD record's time is the
// satellite's own clock, a beacon's its reception time from `source`. "time from the
// satellite's own clock (WOD)", "time from a KISS time frame", "time from a gr-satellites time
// line", "time from a SatNOGS line (whole seconds)", "time of arrival of the live frame", "no
// reception time".
const char* RecordTimeOrigin(bool wod, TimeSource source);

}  // namespace nimbra
