// Frames kept by kind and number.
#include "explain/kept_frames.h"

#include <algorithm>

namespace nimbra {

// Frames numbered below 1, other than `only_`, or of a kind other than `kind_` are dropped. The
// rest go into the store of their kind, indexed by the kind's enum value.
void KeptFrames::Frame(FrameKind kind, std::int64_t number, std::span<const std::uint8_t> bytes) {
    if (number < 1 || (only_ && number != *only_) || (kind_ && kind != *kind_)) return;
    Store& s = stores_[static_cast<size_t>(kind)];
    s.frameSize = bytes.size();  // fixed per kind
    // Frame 3 of 32 bytes lands at (3 - 1) * 32 = 64 and grows the store to 96 bytes.
    const std::size_t at = only_ ? 0 : static_cast<std::size_t>(number - 1) * bytes.size();
    if (s.bytes.size() < at + bytes.size()) s.bytes.resize(at + bytes.size());
    std::copy(bytes.begin(), bytes.end(), s.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    // Kept as the maximum, so a new load that starts again from 1 does not lower it.
    s.filled = std::max(s.filled, number);
}

std::span<const std::uint8_t> KeptFrames::Find(FrameKind kind, std::int64_t number) const {
    const Store& s = stores_[static_cast<size_t>(kind)];
    // A number never reached, or one other than `only_`, gives an empty span.
    if (number < 1 || number > s.filled || (only_ && number != *only_)) return {};
    const std::size_t at = only_ ? 0 : static_cast<std::size_t>(number - 1) * s.frameSize;
    return std::span<const std::uint8_t>(s.bytes).subspan(at, s.frameSize);
}

}  // namespace nimbra
