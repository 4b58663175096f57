// The field readers copy their bytes least significant first and let AssembleInteger build the
// number, exactly as the frame formats are defined, so odd ranges behave the same everywhere.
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

std::int32_t ReadUInt16BE(const FrameBytes& frame, int i) {
    const std::uint8_t le[2] = {frame[static_cast<size_t>(i + 1)], frame[static_cast<size_t>(i)]};
    return static_cast<std::int32_t>(AssembleInteger(le, 1, 2, true));
}

std::int16_t ReadInt16BE(const FrameBytes& frame, int i) {
    const std::uint8_t le[2] = {frame[static_cast<size_t>(i + 1)], frame[static_cast<size_t>(i)]};
    return static_cast<std::int16_t>(AssembleInteger(le, 1, 2, false));
}

std::optional<std::int32_t> ReadUInt32BE(const FrameBytes& frame, int i) {
    const auto k = static_cast<size_t>(i);
    const std::uint8_t le[4] = {frame[k + 3], frame[k + 2], frame[k + 1], frame[k]};
    double value = AssembleInteger(le, 1, 4, true);
    if (value > 2147483647.0) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace nimbra
