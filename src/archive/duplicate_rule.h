// When two frames with identical bytes are copies of one reception.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "readers/received_frame.h"

namespace nimbra {

// Copies of one reception lie at most this far apart in reception time.
inline constexpr std::int64_t kSameReceptionMs = 60'000;

// For two frames whose bytes are identical: one reception when their times lie at most 60 s
// apart or one has no time. WOD frames carry the satellite's own time, so identical WOD bytes
// are one reception at any time.
inline bool SameReception(FrameKind kind, std::optional<std::int64_t> a,
                          std::optional<std::int64_t> b) {
    if (kind == FrameKind::Wod || !a || !b) return true;
    return (*a > *b ? *a - *b : *b - *a) <= kSameReceptionMs;
}

// The earlier of two reception times, a known time before none.
inline bool EarlierTime(std::optional<std::int64_t> candidate, std::optional<std::int64_t> kept) {
    return candidate && (!kept || *candidate < *kept);
}

}  // namespace nimbra
