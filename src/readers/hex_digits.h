// One hex digit's value by table, for the readers' per-byte loops: -1 for any other character.
#pragma once

#include <array>
#include <cstdint>

namespace nimbra {

inline constexpr auto kHexDigitValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int d = 0; d < 10; ++d)
        values[static_cast<std::size_t>('0' + d)] = static_cast<std::int8_t>(d);
    for (int d = 0; d < 6; ++d) {
        values[static_cast<std::size_t>('a' + d)] = static_cast<std::int8_t>(10 + d);
        values[static_cast<std::size_t>('A' + d)] = static_cast<std::int8_t>(10 + d);
    }
    return values;
}();

// The same as HexDigitValue(c) (telemetry/hex.h), without its comparisons.
inline int HexDigit(char c) {
    return kHexDigitValues[static_cast<unsigned char>(c)];
}

}  // namespace nimbra
