// The 38-byte beacon: 23 parameters from frame bytes 4..29 (FrameBuffer 5..30). The record is
// stamped with the reception time, since the beacon carries no time of its own.
#include "telemetry/decoder_state.h"

namespace nimbra {

void DecodeBeacon(DecoderState& s) {
    const auto& f = s.FrameBuffer;
    // Products and differences are 16-bit integers, then divided as doubles: b(27) = 3 must give
    // exactly 18 / 10 = 1.8, which 3 * 0.6 would not.
    auto b = [&](int i) { return static_cast<std::int16_t>(f[static_cast<size_t>(i)]); };
    auto scaled = [&](int i, int factor, double divisor) {
        return static_cast<double>(static_cast<std::int16_t>(b(i) * factor)) / divisor;
    };
    auto offset = [&](int i) { return static_cast<double>(b(i) - 100); };

    s.BeaconCount = CountOf(s.BeaconCount) + 1;
    TelemetryRecord& r = s.BeaconRecords.Slot(*s.BeaconCount);
    r.Time = s.FrameTime;
    auto& v = r.Value;
    v[0] = ReadUInt16BE(f, 5);
    v[1] = scaled(7, 16, 1000);
    v[2] = scaled(8, 16, 1000);
    v[3] = scaled(9, 16, 1000);
    v[4] = offset(10);
    v[5] = offset(11);
    v[6] = offset(12);
    v[7] = offset(13);
    v[8] = b(14);
    v[9] = b(15);
    v[10] = b(16) * 10;
    v[11] = b(17) * 16;
    v[12] = scaled(18, 34, 1000);
    v[13] = offset(19);
    v[14] = ReadUInt16BE(f, 20);
    v[15] = ReadUInt16BE(f, 22);
    v[16] = offset(24);
    v[17] = offset(25);
    v[18] = b(26);
    v[19] = scaled(27, 6, 10);
    v[20] = scaled(28, 6, 10);
    v[21] = scaled(29, 6, 10);
    v[22] = b(30);
    if (s.Sink) s.Sink->Record(Group::Beacon, r);
}

}  // namespace nimbra
