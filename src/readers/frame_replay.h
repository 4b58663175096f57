// Decodes frames that were read before (from the archive, or collected to merge duplicate
// copies) as the KISS reader would: a time frame before each frame that has a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "telemetry/decoder_state.h"

namespace nimbra {

// Sets FrameTime from `timeMs` ("YYYY-MM-DD HH:MM:SS"; empty without a time) and the
// frame's reception time from `timeMs` and `timeSource`, logs the frame with a 00 command byte
// and sends it to its decoder.
void ReplayFrame(DecoderState& state, std::string_view frame, std::optional<std::int64_t> timeMs,
                 TimeSource timeSource = TimeSource::None);

}  // namespace nimbra
