// Cuts the archive's timed receptions into passes: one sort by time, then one sweep.
#include "archive/passes.h"

#include <algorithm>
#include <numeric>

namespace nimbra {

std::vector<Pass> CutIntoPasses(TimedReceptions timed, std::int64_t gapMs) {
    const auto& all = timed.receptions;
    std::vector<std::uint32_t> order(all.size());
    std::iota(order.begin(), order.end(), 0u);
    // The stable sort keeps the given order among equal times. Example with gapMs 600000:
    // receptions at 0, 300000 and 1000000 give passes [0, 300000] and [1000000, 1000000].
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return all[a].timeMs < all[b].timeMs;
    });

    std::vector<Pass> passes;
    std::vector<SourceCount> bySource(timed.sources.size());
    std::vector<std::uint32_t> heard;  // the sources of the pass being cut
    // `heard` lists the sources touched in the current pass. Their counts are moved into the pass
    // and zeroed, so bySource starts clean for the next pass.
    auto close = [&] {
        Pass& pass = passes.back();
        std::sort(heard.begin(), heard.end());
        for (std::uint32_t s : heard) {
            bySource[s].source = timed.sources[s];
            pass.sources.push_back(bySource[s]);
            bySource[s] = {};
        }
        heard.clear();
        SortByName(pass.sources);
    };
    for (std::uint32_t i : order) {
        const auto& r = all[i];
        if (passes.empty() || r.timeMs - passes.back().lastMs > gapMs) {
            if (!passes.empty()) close();
            passes.emplace_back();
            passes.back().firstMs = r.timeMs;
        }
        Pass& pass = passes.back();
        pass.lastMs = r.timeMs;
        const auto k = static_cast<int>(r.kind);
        if (k >= 0 && k < 4) ++pass.framesByKind[k];
        // Each source counts a reception once, however many copies it sent of it.
        const std::uint32_t end = timed.CopyEnd(i);
        for (std::uint32_t c = r.copyStart; c < end; ++c) {
            const std::uint32_t s = timed.copySources[c];
            if (s >= bySource.size()) continue;
            SourceCount& count = bySource[s];
            // copies == 0 marks the source's first copy in this pass, so it enters `heard` once.
            if (count.copies == 0) heard.push_back(s);
            ++count.copies;
            bool counted = false;
            // Counts the reception for this source only if no earlier copy of it came from the
            // same source.
            for (std::uint32_t d = r.copyStart; d < c; ++d)
                counted = counted || timed.copySources[d] == s;
            if (!counted) ++count.frames;
        }
    }
    if (!passes.empty()) close();
    // Passes were built oldest first; they are reversed to be newest first.
    std::reverse(passes.begin(), passes.end());
    return passes;
}

std::optional<std::vector<Pass>> ListPasses(Archive& archive, const ArchiveRange& range,
                                            std::int64_t gapMs) {
    auto timed = archive.Timed(range);
    if (!timed) return std::nullopt;
    return CutIntoPasses(std::move(*timed), gapMs);
}

}  // namespace nimbra
