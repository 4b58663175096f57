// The 138-byte image frame: chunk number at FrameBuffer 5..6, 128 JPEG bytes at 7..134.
#include <string_view>

#include "telemetry/decoder_state.h"
#include "telemetry/frame_layout.h"

namespace nimbra {

void DecodeImageFrame(DecoderState& s) {
    const int chunk = ReadUInt16BE(s.FrameBuffer, kImageChunkPosition);
    ++s.ImageFrameCount;
    const std::uint8_t* data = &s.FrameBuffer[kImageDataPosition];
    s.Images.AddChunk(chunk, data);
    s.Pictures.AddChunk(
        chunk, std::string_view(reinterpret_cast<const char*>(data), kImageDataWidth), s.FrameTime);
}

}  // namespace nimbra
