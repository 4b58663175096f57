// The 96-byte whole-orbit-data frame: the satellite's own time at FrameBuffer 5..8 and 42 signed
// 16-bit values from index 9 on. The record is stamped with the on-board time.
#include <array>

#include "telemetry/decoder_state.h"
#include "telemetry/unix_time.h"

namespace nimbra {
namespace {
// Divisor of each value 23..64; 0 where the raw integer is the value.
constexpr std::array<double, 42> kDivisors = {
    1000, 1000, 1000, 0, 0, 0, 0, 0, 0, 0,  0,  1000, 0,  10, 0,  0, 0, 0, 0, 10, 10,
    100,  100,  100,  0, 0, 0, 0, 0, 0, 10, 10, 10,   10, 10, 10, 0, 0, 0, 0, 0,  0};
}  // namespace

void DecodeWod(DecoderState& s) {
    const auto& f = s.FrameBuffer;
    s.WodCount = CountOf(s.WodCount) + 1;
    TelemetryRecord& r = s.WodRecords.Slot(*s.WodCount);

    // A time of 2^31 s or more does not fit the reader; the values are still stored. The slot's
    // time is then emptied rather than left holding an older record's time.
    r.Time.clear();
    if (auto seconds = ReadUInt32BE(f, 5))
        if (auto date = UnixTimeToDate(*seconds)) FormatDateTimeTo(r.Time, *date);

    for (int n = 23; n <= 64; ++n) {
        double value = ReadInt16BE(f, 9 + 2 * (n - 23));
        double divisor = kDivisors[static_cast<size_t>(n - 23)];
        r.Value[static_cast<size_t>(n)] = divisor != 0 ? value / divisor : value;
    }
    if (s.Sink) s.Sink->Record(Group::Wod, r);
}

}  // namespace nimbra
