// The 38-byte beacon: 23 parameters from frame bytes 4..29 (FrameBuffer 5..30), as the field
// table lays them out. The record is stamped with the reception time, since the beacon carries
// no time of its own.
#include "telemetry/decoder_state.h"
#include "telemetry/frame_layout.h"

namespace nimbra {

void DecodeBeacon(DecoderState& s) {
    const std::int64_t position = s.FrameCount() + 1;
    s.BeaconCount = CountOf(s.BeaconCount) + 1;
    TelemetryRecord& r = s.BeaconRecords.Slot(*s.BeaconCount);
    r.Time = s.FrameTime;
    for (int n = kFirstBeaconParameter; n <= kLastBeaconParameter; ++n) {
        const FieldLayout& field = LayoutOf(n);
        r.Value[static_cast<size_t>(n)] = Convert(field, RawOf(field, s.FrameBuffer));
    }
    s.KeepOrigin(r, position);
    if (s.Sink) s.Sink->Record(Group::Beacon, r);
}

}  // namespace nimbra
