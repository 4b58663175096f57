// Frames carry no type field: the length alone picks the decoder.
#include "telemetry/decoder_state.h"
#include "telemetry/frame_layout.h"

namespace nimbra {

void DispatchFrame(DecoderState& state, int frameProperLength) {
    FrameKind kind;
    std::int64_t number;
    switch (frameProperLength) {
        case kBeaconFrameLength:
            DecodeBeacon(state);
            kind = FrameKind::Beacon;
            // DecodeBeacon raises BeaconCount before the count is read, so number is this frame's
            // own count: 1 for the first beacon of a load.
            number = state.Count(Group::Beacon);
            break;
        case kWodFrameLength:
            DecodeWod(state);
            kind = FrameKind::Wod;
            number = state.Count(Group::Wod);
            break;
        case kImageFrameLength:
            DecodeImageFrame(state);
            kind = FrameKind::Image;
            number = state.ImageFrameCount;
            break;
        default:
            // Zero or negative lengths are neither counted nor observed; other unknown lengths
            // reach no decoder and no observer.
            if (frameProperLength > 0) ++state.OtherFrameCount;  // an empty line is no frame
            return;
    }
    // The observer sees the frame-proper bytes from FrameBuffer[1], the same offset KeepOrigin
    // copies from.
    if (state.Frames)
        state.Frames->Frame(kind, number,
                            std::span<const std::uint8_t>(&state.FrameBuffer[1],
                                                          static_cast<size_t>(frameProperLength)));
}

}  // namespace nimbra
