// Frames of each kind and small helpers for the archive tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive.h"

namespace nimbra::test {

// A frame of `length` bytes whose content is set by `seed`.
inline std::string FrameOf(std::size_t length, int seed) {
    std::string f(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        f[i] = static_cast<char>((seed * 31 + static_cast<int>(i) * 7) & 0xFF);
    for (std::size_t i = 0; i < 4 && i < length; ++i)
        f[i] = static_cast<char>((seed >> (8 * i)) & 0xFF);  // distinct for every seed
    return f;
}

inline ReceivedFrame At(const std::string& bytes, std::optional<std::int64_t> ms,
                        TimeSource source = TimeSource::SatnogsLine) {
    return {bytes, ms, ms ? source : TimeSource::None};
}

inline std::vector<StoredFrame> AllFrames(Archive& a, const ArchiveRange& range = {}) {
    std::vector<StoredFrame> out;
    EXPECT_TRUE(a.ForEachFrame(range, [&](const StoredFrame& f) { out.push_back(f); }))
        << a.Error();
    return out;
}

inline constexpr std::int64_t kDay = 1'700'000'000'000;  // 2023-11-14 22:13:20 UTC

}  // namespace nimbra::test
