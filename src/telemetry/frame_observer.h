// Who wants the bytes of each decoded frame (records keep their own; the frame view keeps the
// image frames).
#pragma once

#include <cstdint>
#include <span>

#include "telemetry/frame_kind.h"

namespace nimbra {

class FrameObserver {
  public:
    virtual ~FrameObserver() = default;
    // A frame just decoded: its kind, its number in the load (the record number of a beacon or
    // WOD frame, the image frame count of an image frame) and its bytes, frame byte 0 first.
    virtual void Frame(FrameKind kind, std::int64_t number, std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace nimbra
