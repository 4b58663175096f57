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

// The frame behind each record of such a load: entry n - 1 for record n of the group.
struct RecordOrigins {
    struct Origin {
        std::int64_t frameId;  // the archive's frame id, or the merger's reception index
        TimeSource timeSource;
    };
    std::vector<Origin> beacon, wod;

    // Record n of a group, if the load made it.
    const Origin* Find(Group group, std::int64_t n) const {
        const auto& origins = group == Group::Beacon ? beacon : wod;
        return n >= 1 && n <= static_cast<std::int64_t>(origins.size())
                   ? &origins[static_cast<std::size_t>(n - 1)]
                   : nullptr;
    }
};

// Decodes the merger's receptions in reception-time order; the origins name the reception
// behind each record.
RecordOrigins DecodeReceptions(DecoderState& state, const ReceptionMerger& merger);

// The outcome of a load from the archive.
struct ArchiveLoadResult {
    bool ok = true;
    std::string error;
    std::int64_t frames = 0;
    std::optional<std::int64_t> firstMs, lastMs;  // of the frames loaded
    RecordOrigins origins;
};

// Decodes the frames of `range` (see ArchiveRange). Without `keepOrigins` the result holds no
// entry per record, so a load streamed to its outputs does not grow with the range.
ArchiveLoadResult LoadArchiveRange(DecoderState& state, Archive& archive,
                                   const ArchiveRange& range, bool keepOrigins = true);

// Where a record came from: "time from KISS time frame; station-a.csv, station-b.csv: 2 copies"
// (the sources by file name), from the archive or from the receptions of a merging load.
std::string ProvenanceText(Archive& archive, const RecordOrigins::Origin& origin);
std::string ProvenanceText(const ReceptionMerger& merger, const RecordOrigins::Origin& origin);
// The same for a frame of one source, heard once.
std::string ProvenanceText(TimeSource timeSource, const std::string& source);

// What a range that holds no frame says instead of a blank load: "no frames between
// 2024-03-21 00:00:00 and 2024-03-21 23:59:59" (UTC), "no frames from … on", "no frames up to …"
// or "no frames in the archive", with " from the chosen sources" when sources were chosen.
std::string EmptyRangeText(const ArchiveRange& range);

// "nimbra_archive_YYYYMMDD_YYYYMMDD": the range's first and last day, each end taken from the
// frames loaded where the range leaves it open ("nimbra_archive" without any time).
std::string ArchiveLoadName(const ArchiveRange& range, const ArchiveLoadResult& loaded);
// The same from the range's span, before anything is loaded (Archive::SpanOf).
std::string ArchiveLoadName(const ArchiveRange& range, const TimeSpan& found);

}  // namespace nimbra
