// Decoding stored and merged frames in reception-time order.
#include "archive/archive_load.h"

#include "readers/frame_replay.h"
#include "telemetry/unix_time.h"

namespace nimbra {
namespace {

std::string Day(std::int64_t ms) {
    // Times before the epoch are clamped to 0. Characters 0–3, 5–6 and 8–9 of the formatted text
    // are joined, skipping positions 4 and 7.
    std::string day = FormatUnixMillis(static_cast<std::uint64_t>(ms < 0 ? 0 : ms));
    return day.substr(0, 4) + day.substr(5, 2) + day.substr(8, 2);
}

// Notes the origin of the record a frame just made, if it made one.
void NoteOrigin(RecordOrigins& origins, const DecoderState& state, std::int64_t beacons,
                std::int64_t wods, const RecordOrigins::Origin& origin) {
    // Counts taken before the frame are compared with those after it; a rise in a group means the
    // frame made a record of that group.
    if (state.Count(Group::Beacon) > beacons) origins.beacon.push_back(origin);
    if (state.Count(Group::Wod) > wods) origins.wod.push_back(origin);
}

std::string FileName(const std::string& source) {
    const auto slash = source.find_last_of('/');
    // Takes the text after the last '/', or the whole source when it has none.
    return slash == std::string::npos ? source : source.substr(slash + 1);
}

std::string Provenance(TimeSource timeSource, const std::vector<SourceCount>& sources) {
    std::string names;
    std::int64_t copies = 0;
    for (const auto& s : sources) {
        names += (names.empty() ? "" : ", ") + FileName(s.source);
        copies += s.copies;
    }
    // Copies are summed over all sources; the noun is singular only for exactly 1.
    return std::string("time from ") + TimeSourceText(timeSource) + "; " + names + ": " +
           std::to_string(copies) + (copies == 1 ? " copy" : " copies");
}

}  // namespace

RecordOrigins DecodeReceptions(DecoderState& state, const ReceptionMerger& merger) {
    RecordOrigins origins;
    for (const Reception* r : merger.InTimeOrder()) {
        const auto beacons = state.Count(Group::Beacon), wods = state.Count(Group::Wod);
        ReplayFrame(state, r->bytes, r->timeMs, r->timeSource);
        NoteOrigin(origins, state, beacons, wods,
                   {static_cast<std::int64_t>(r->index), r->timeSource});
    }
    return origins;
}

ArchiveLoadResult LoadArchiveRange(DecoderState& state, Archive& archive,
                                   const ArchiveRange& range, bool keepOrigins) {
    ArchiveLoadResult result;
    result.ok = archive.ForEachFrame(range, [&](const StoredFrame& f) {
        const auto beacons = state.Count(Group::Beacon), wods = state.Count(Group::Wod);
        ReplayFrame(state, f.bytes, f.timeMs, f.timeSource);
        ++result.frames;
        if (keepOrigins) NoteOrigin(result.origins, state, beacons, wods, {f.id, f.timeSource});
        // Frames without a time are still counted and replayed, but only timed frames set the
        // span: firstMs is the first timed frame visited and lastMs the last.
        if (f.timeMs) {
            if (!result.firstMs) result.firstMs = f.timeMs;
            result.lastMs = f.timeMs;
        }
    });
    // The archive's error is copied only when ForEachFrame reported a failure.
    if (!result.ok) result.error = archive.Error();
    return result;
}

std::string ProvenanceText(Archive& archive, const RecordOrigins::Origin& origin) {
    return Provenance(origin.timeSource, archive.SourcesOf(origin.frameId));
}

std::string ProvenanceText(const ReceptionMerger& merger, const RecordOrigins::Origin& origin) {
    const Reception& r = merger.Receptions()[static_cast<std::size_t>(origin.frameId)];
    std::vector<SourceCount> sources;
    for (std::size_t index : r.copySources)
        CountCopy(sources, merger.Sources()[index]);
    SortByName(sources);
    return Provenance(origin.timeSource, sources);
}

std::string ProvenanceText(TimeSource timeSource, const std::string& source) {
    // A single named source counted as one copy.
    return Provenance(timeSource, {{source, 1, 1}});
}

std::string EmptyRangeText(const ArchiveRange& range) {
    const auto at = [](std::int64_t ms) {
        const auto t = UnixTimeToDate(static_cast<double>(ms) / 1000);
        // When the date conversion yields nothing, the raw milliseconds are shown instead.
        return t ? FormatDateTime(*t) : std::to_string(ms) + " ms";
    };
    std::string text;
    if (range.fromMs && range.toMs)
        text = "no frames between " + at(*range.fromMs) + " and " + at(*range.toMs);
    else if (range.fromMs)
        text = "no frames from " + at(*range.fromMs) + " on";
    else if (range.toMs)
        text = "no frames up to " + at(*range.toMs);
    else
        text = "no frames in the archive";
    if (!range.sources.empty()) text += " from the chosen sources";
    return text;
}

std::string ArchiveLoadName(const ArchiveRange& range, const ArchiveLoadResult& loaded) {
    return ArchiveLoadName(range, TimeSpan{loaded.firstMs, loaded.lastMs});
}

std::string ArchiveLoadName(const ArchiveRange& range, const TimeSpan& found) {
    // The range's own bounds win over the frames found: a range with only fromMs set takes its end
    // from found.lastMs.
    const auto first = range.fromMs ? range.fromMs : found.firstMs;
    const auto last = range.toMs ? range.toMs : found.lastMs;
    // Without both ends no day can be named, and the plain base name is used.
    if (!first || !last) return "nimbra_archive";
    return "nimbra_archive_" + Day(*first) + "_" + Day(*last);
}

}  // namespace nimbra
