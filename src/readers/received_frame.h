// One frame as a reader received it: its bytes without the KISS command byte, its reception
// time and where that time came from. The archive and the merging of duplicate copies take it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "telemetry/frame_kind.h"
#include "telemetry/time_source.h"

namespace nimbra {

struct ReceivedFrame {
    std::string_view bytes;              // the frame proper
    std::optional<std::int64_t> timeMs;  // milliseconds since 1970 (UTC); none when unknown
    TimeSource timeSource = TimeSource::None;
};

// The kind the decoders give a frame of this length (38 beacon, 96 WOD, 138 image).
inline FrameKind KindOfLength(std::size_t length) {
    switch (length) {
        case 38:
            return FrameKind::Beacon;
        case 96:
            return FrameKind::Wod;
        case 138:
            return FrameKind::Image;
        default:
            return FrameKind::Other;
    }
}

// "beacon", "WOD", "image", "other".
const char* FrameKindText(FrameKind kind);

}  // namespace nimbra
