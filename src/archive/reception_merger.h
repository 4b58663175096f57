// Merging inside one load: keeps one copy of each reception across the load's files, with the
// best time (see KeepsTime) and every copy's source, and hands them out in reception-time order.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "readers/received_frame.h"

namespace nimbra {

struct Reception {
    std::string bytes;
    std::optional<std::int64_t> timeMs;
    TimeSource timeSource = TimeSource::None;
    std::vector<std::size_t> copySources;  // index into Sources(), one entry per copy
    std::size_t index = 0;                 // in Receptions()
};

class ReceptionMerger {
  public:
    // Takes one copy; true when it starts a new reception, false for a duplicate.
    bool Add(const ReceivedFrame& frame, std::string_view source);
    // The readers' onFrame hook for a file of a merging load: each frame is kept here, and none
    // decoded now.
    std::function<bool(const ReceivedFrame&)> HookFor(std::string source) {
        return [this, source = std::move(source)](const ReceivedFrame& frame) {
            Add(frame, source);
            return false;
        };
    }

    std::size_t Duplicates() const { return duplicates_; }
    const std::deque<Reception>& Receptions() const { return receptions_; }
    const std::vector<std::string>& Sources() const { return sources_; }

    // The receptions by reception time; those without a time last, in the order they came.
    std::vector<const Reception*> InTimeOrder() const;

  private:
    std::deque<Reception> receptions_;  // a deque never moves them, so keys may view their bytes
    std::unordered_map<std::string_view, std::vector<std::size_t>> byBytes_;
    std::vector<std::string> sources_;
    std::unordered_map<std::string, std::size_t> sourceIndex_;
    std::size_t duplicates_ = 0;
};

}  // namespace nimbra
