// Passes: the archive's receptions cut into runs with no gap between neighbouring reception
// times longer than the pass gap (10 minutes unless chosen), each with its first and last
// reception, its frames per kind and the sources that heard it. The archive dialog and
// nimbra-cli --passes list them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace nimbra {

inline constexpr std::int64_t kDefaultPassGapMs = 10 * 60 * 1000;

struct Pass {
    std::int64_t firstMs = 0, lastMs = 0;  // reception times, ms since 1970 (UTC)
    std::int64_t framesByKind[4] = {};     // indexed by FrameKind
    std::vector<SourceCount> sources;      // by name: receptions and copies from each

    std::int64_t Frames() const {
        return framesByKind[0] + framesByKind[1] + framesByKind[2] + framesByKind[3];
    }
    // The range that loads this pass from the archive.
    ArchiveRange Range() const {
        ArchiveRange r;
        r.fromMs = firstMs;
        r.toMs = lastMs;
        return r;
    }
};

// Cuts the timed receptions (in any order) into passes, newest first: a pass ends where the
// next reception comes more than `gapMs` after the one before.
std::vector<Pass> CutIntoPasses(TimedReceptions receptions, std::int64_t gapMs);

// The passes of `archive` whose receptions lie within `range`'s times (receptions without a
// time belong to none), newest first; no value when the archive could not be read (see
// Archive::Error()).
std::optional<std::vector<Pass>> ListPasses(Archive& archive, const ArchiveRange& range,
                                            std::int64_t gapMs = kDefaultPassGapMs);

}  // namespace nimbra
