// Big-endian field readers and the little-endian assembler that defines their results.
#include "telemetry/field_readers.h"

#include <cmath>

namespace nimbra {

double AssembleInteger(std::span<const std::uint8_t> bytes, std::int32_t first, std::int32_t last,
                       bool isUnsigned, const Notifier& notify) {
    const auto upper = static_cast<std::int64_t>(bytes.size());  // positions run 1..upper
    std::int64_t lastPos = last < 1 ? upper : last;
    if (first > lastPos || first < 0) {
        if (notify) notify(kBadRangeMessage);
        return -1;
    }
    // Any position outside the array (or beyond a 16-bit counter) fails silently with 0.
    if (first < 1 || lastPos > upper || lastPos > 32767) return 0;

    auto at = [&](std::int64_t p) {
        return static_cast<double>(bytes[static_cast<size_t>(p - 1)]);
    };
    double result = at(first);
    double weight = 1;
    for (std::int64_t p = first + 1; p <= lastPos; ++p) {
        weight *= 256;
        double b = at(p);
        if (p == lastPos && b > 127 && !isUnsigned) b -= 256;
        result += b * weight;
    }
    return result;
}

// The readers below compute what AssembleInteger gives over their bytes copied least
// significant first (the tests check every 16-bit pattern against it), without the double
// arithmetic: the WOD decoder calls them 43 times a frame.
std::int32_t ReadUInt16BE(const FrameBytes& frame, int i) {
    const auto k = static_cast<size_t>(i);
    return (frame[k] << 8) | frame[k + 1];
}

std::int16_t ReadInt16BE(const FrameBytes& frame, int i) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(ReadUInt16BE(frame, i)));
}

std::optional<std::int32_t> ReadUInt32BE(const FrameBytes& frame, int i) {
    const auto k = static_cast<size_t>(i);
    const std::uint32_t value = (std::uint32_t{frame[k]} << 24) |
                                (std::uint32_t{frame[k + 1]} << 16) |
                                (std::uint32_t{frame[k + 2]} << 8) | frame[k + 3];
    if (value > 0x7FFFFFFFu) return std::nullopt;  // 2^31 and more do not fit the result
    return static_cast<std::int32_t>(value);
}

}  // namespace nimbra
