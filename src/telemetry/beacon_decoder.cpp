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
    s.KeepOrigin(r, position);  // its values are decoded from the kept frame when asked for
    if (s.Sink) s.Sink->Record(Group::Beacon, r);
}

}  // namespace nimbra
