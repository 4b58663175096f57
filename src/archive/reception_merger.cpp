// The in-memory merging of duplicate copies.
#include "archive/reception_merger.h"

#include <algorithm>

#include "archive/duplicate_rule.h"

namespace nimbra {

// A source's index is its position in sources_, given the first time its name is seen; try_emplace
// leaves an existing entry alone, so sources "a", "b", "a" get indexes 0, 1, 0.
bool ReceptionMerger::Add(const ReceivedFrame& frame, std::string_view source) {
    auto [sourceAt, added] = sourceIndex_.try_emplace(std::string(source), sources_.size());
    if (added) sources_.emplace_back(source);
    const std::size_t sourceIndex = sourceAt->second;
    const FrameKind kind = KindOfLength(frame.bytes.size());

    // Only copies with identical bytes can merge; the first of them whose time SameReception
    // accepts for this kind takes the copy, and the search stops there.
    auto found = byBytes_.find(frame.bytes);
    if (found != byBytes_.end()) {
        for (std::size_t index : found->second) {
            Reception& r = receptions_[index];
            if (!SameReception(kind, frame.timeMs, r.timeMs)) continue;
            // The kept time and its source change only when KeepsTime prefers the new copy's.
            if (KeepsTime(frame.timeMs, frame.timeSource, r.timeMs, r.timeSource)) {
                r.timeMs = frame.timeMs;
                r.timeSource = frame.timeSource;
            }
            r.copySources.push_back(sourceIndex);
            ++duplicates_;
            return false;
        }
    }
    receptions_.push_back(
        {std::string(frame.bytes), frame.timeMs, frame.timeSource, {sourceIndex}, receptions_.size()});
    // The key views the bytes stored in the deque, not frame.bytes, so it lives as long as the
    // reception; push_back on a deque leaves earlier elements where they are.
    byBytes_[receptions_.back().bytes].push_back(receptions_.size() - 1);
    return true;
}

std::vector<const Reception*> ReceptionMerger::InTimeOrder() const {
    std::vector<const Reception*> order;
    order.reserve(receptions_.size());
    for (const auto& r : receptions_)
        order.push_back(&r);
    std::stable_sort(order.begin(), order.end(), [](const Reception* a, const Reception* b) {
        // Timed receptions sort before untimed ones, and two untimed ones compare equal, so
        // stable_sort keeps them in arrival order: times 5, none, 3 come out as 3, 5, none.
        if (!a->timeMs || !b->timeMs) return a->timeMs.has_value() && !b->timeMs.has_value();
        return *a->timeMs < *b->timeMs;
    });
    return order;
}

}  // namespace nimbra
