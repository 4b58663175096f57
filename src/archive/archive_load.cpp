// Decoding stored and merged frames in reception-time order.
#include "archive/archive_load.h"

#include "readers/frame_replay.h"
#include "telemetry/unix_time.h"

namespace nimbra {
namespace {

std::string Day(std::int64_t ms) {
    std::string day = FormatUnixMillis(static_cast<std::uint64_t>(ms < 0 ? 0 : ms));
    return day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2);
}

}  // namespace

void DecodeReceptions(DecoderState& state, const ReceptionMerger& merger) {
    for (const Reception* r : merger.InTimeOrder())
        ReplayFrame(state, r->bytes, r->timeMs, r->timeSource);
}

ArchiveLoadResult LoadArchiveRange(DecoderState& state, Archive& archive,
                                   const ArchiveRange& range) {
    ArchiveLoadResult result;
    result.ok = archive.ForEachFrame(range, [&](const StoredFrame& f) {
        const auto beacons = state.Count(Group::Beacon), wods = state.Count(Group::Wod);
        ReplayFrame(state, f.bytes, f.timeMs, f.timeSource);
        ++result.frames;
        if (state.Count(Group::Beacon) > beacons)
            result.beaconOrigins.push_back({f.id, f.timeSource});
        if (state.Count(Group::Wod) > wods) result.wodOrigins.push_back({f.id, f.timeSource});
        if (f.timeMs) {
            if (!result.firstMs) result.firstMs = f.timeMs;
            result.lastMs = f.timeMs;
        }
    });
    if (!result.ok) result.error = archive.Error();
    return result;
}

std::string ProvenanceText(Archive& archive, const ArchiveLoadResult::Origin& origin) {
    std::string names;
    std::int64_t copies = 0;
    for (const auto& s : archive.SourcesOf(origin.frameId)) {
        const auto slash = s.source.find_last_of('/');
        names += (names.empty() ? "" : ", ") +
                 (slash == std::string::npos ? s.source : s.source.substr(slash + 1));
        copies += s.copies;
    }
    return std::string("time from ") + TimeSourceText(origin.timeSource) + "; " + names + ": " +
           std::to_string(copies) + (copies == 1 ? " copy" : " copies");
}

std::string ArchiveLoadName(const ArchiveRange& range, const ArchiveLoadResult& loaded) {
    const auto first = range.fromMs ? range.fromMs : loaded.firstMs;
    const auto last = range.toMs ? range.toMs : loaded.lastMs;
    if (!first || !last) return "nimbra_archive";
    return "nimbra_archive_" + Day(*first) + "_" + Day(*last);
}

}  // namespace nimbra
