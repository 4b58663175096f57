// The 138-byte image frame: chunk number at FrameBuffer 5..6, 128 JPEG bytes at 7..134.
#include "telemetry/decoder_state.h"
#include "telemetry/frame_layout.h"

namespace nimbra {

void DecodeImageFrame(DecoderState& s) {
    const int chunk = ReadUInt16BE(s.FrameBuffer, kImageChunkPosition);
    ++s.ImageFrameCount;
    s.Images.AddChunk(chunk, &s.FrameBuffer[kImageDataPosition]);
}

}  // namespace nimbra
