// Loads that go through the decoders from something other than a capture file: the receptions
// a merging load kept, or a range of the archive. Both decode each frame once, in reception-time
// order, as the KISS reader would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/reception_merger.h"
#include "telemetry/decoder_state.h"

namespace nimbra {

// Decodes the merger's receptions in reception-time order.
void DecodeReceptions(DecoderState& state, const ReceptionMerger& merger);

// The outcome of a load from the archive.
struct ArchiveLoadResult {
    bool ok = true;
    std::string error;
    std::int64_t frames = 0;
    std::optional<std::int64_t> firstMs, lastMs;  // of the frames loaded
    std::vector<std::int64_t> frameIds;           // in the order decoded
};

// Decodes the frames of `range` (see ArchiveRange).
ArchiveLoadResult LoadArchiveRange(DecoderState& state, Archive& archive,
                                   const ArchiveRange& range);

// "nimbra_archive_YYYYMMDD_YYYYMMDD": the range's first and last day, each end taken from the
// frames loaded where the range leaves it open ("nimbra_archive" without any time).
std::string ArchiveLoadName(const ArchiveRange& range, const ArchiveLoadResult& loaded);

}  // namespace nimbra
