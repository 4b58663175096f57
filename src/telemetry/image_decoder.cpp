// The 138-byte image frame: chunk number at FrameBuffer 5..6, 128 JPEG bytes at 7..134.
#include <string_view>

#include "telemetry/decoder_state.h"

namespace nimbra {

void DecodeImageFrame(DecoderState& s) {
    const int chunk = ReadUInt16BE(s.FrameBuffer, 5);
    ++s.ImageFrameCount;
    s.Images.AddChunk(chunk, &s.FrameBuffer[7]);
    s.Pictures.AddChunk(chunk,
                        std::string_view(reinterpret_cast<const char*>(&s.FrameBuffer[7]), 128),
                        s.FrameTime);
}

}  // namespace nimbra
