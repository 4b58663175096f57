// When two frames with identical bytes are copies of one reception, and which copy's time
// the reception keeps.
#pragma once

#include <algorithm>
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

// How finely a time of this source is given, in ms: SatNOGS lines and text time lines give
// whole seconds, KISS time frames and arrival times milliseconds.
inline std::int64_t TimeResolutionMs(TimeSource source) {
    return source == TimeSource::SatnogsLine || source == TimeSource::TextTimeLine ? 1000 : 1;
}

// Whether a reception keeps a copy's time (`candidate`, from `candidateSource`) in place of
// the time it keeps: a known time before none; of two times that agree within the coarser
// one's resolution (a SatNOGS line's whole second and a KISS time frame's milliseconds in
// it), the finer; otherwise the earlier.
inline bool KeepsTime(std::optional<std::int64_t> candidate, TimeSource candidateSource,
                      std::optional<std::int64_t> kept, TimeSource keptSource) {
    if (!candidate) return false;
    if (!kept) return true;
    const std::int64_t c = TimeResolutionMs(candidateSource), k = TimeResolutionMs(keptSource);
    const std::int64_t apart = *candidate > *kept ? *candidate - *kept : *kept - *candidate;
    if (c != k && apart < std::max(c, k)) return c < k;
    return *candidate < *kept;
}

}  // namespace nimbra
