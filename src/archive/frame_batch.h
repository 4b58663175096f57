// Received frames held together for a while: their bytes back to back in one buffer with what
// each came with, so a batch costs one allocation (none when it is used again), not one per
// frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "readers/received_frame.h"

namespace nimbra {

class FrameBatch {
  public:
    void Add(const ReceivedFrame& frame) {
        frames_.push_back({bytes_.size(), frame.bytes.size(), frame.timeMs, frame.timeSource});
        bytes_.append(frame.bytes);
    }
    std::size_t size() const { return frames_.size(); }
    bool empty() const { return frames_.empty(); }
    // Frame i, valid until the batch changes.
    ReceivedFrame operator[](std::size_t i) const {
        const Pending& p = frames_[i];
        return {std::string_view(bytes_).substr(p.offset, p.size), p.timeMs, p.timeSource};
    }
    // Empty, keeping its memory for the next frames.
    void Clear() {
        bytes_.clear();
        frames_.clear();
    }

  private:
    struct Pending {
        std::size_t offset, size;
        std::optional<std::int64_t> timeMs;
        TimeSource timeSource;
    };
    std::string bytes_;
    std::vector<Pending> frames_;
};

}  // namespace nimbra
