// Frames carry no type field: the length alone picks the decoder.
#include "telemetry/decoder_state.h"

namespace nimbra {

void DispatchFrame(DecoderState& state, int frameProperLength) {
    switch (frameProperLength) {
        case 38:
            DecodeBeacon(state);
            break;
        case 96:
            DecodeWod(state);
            break;
        case 138:
            DecodeImageFrame(state);
            break;
        default:
            if (frameProperLength > 0) ++state.OtherFrameCount;  // an empty line is no frame
            break;
    }
}

}  // namespace nimbra
