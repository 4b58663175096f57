// The 96-byte whole-orbit-data frame: the satellite's own time at FrameBuffer 5..8 and 42 signed
// 16-bit values from index 9 on. The record is stamped with the on-board time.
#include "telemetry/decoder_state.h"
#include "telemetry/frame_layout.h"
#include "telemetry/unix_time.h"

namespace nimbra {

void DecodeWod(DecoderState& s) {
    const auto& f = s.FrameBuffer;
    const std::int64_t position = s.FrameCount() + 1;
    s.WodCount = CountOf(s.WodCount) + 1;
    TelemetryRecord& r = s.WodRecords.Slot(*s.WodCount);

    // A time of 2^31 s or more does not fit the reader; the values are still stored. The slot's
    // time is then emptied rather than left holding an older record's time.
    r.Time.clear();
    if (auto seconds = ReadUInt32BE(f, kWodTimePosition))
        if (auto date = UnixTimeToDate(*seconds)) {
            char text[19];
            FormatDateTimeInto(text, *date);
            r.Time.assign(std::string_view(text, sizeof text));
        }

    s.KeepOrigin(r, position);  // its values are decoded from the kept frame when asked for
    if (s.Sink) s.Sink->Record(Group::Wod, r);
}

}  // namespace nimbra
