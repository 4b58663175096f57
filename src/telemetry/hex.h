// Hexadecimal text: the two-digit form of the frame log and the tolerant parser of the readers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nimbra {

// Exactly two upper-case digits: 0 -> "00", 10 -> "0A", 255 -> "FF".
std::string HexByte(std::uint8_t b);
// Appends HexByte(b) and one space: the frame log's group.
void AppendHexGroup(std::string& out, std::uint8_t b);

// The number a hex text spells: "0x1f", "&H1F", "1F" all give 31. Digits are read up to the
// first non-hex character; up to four digits are a 16-bit two's-complement number ("FFFF" is
// -1), five to eight a 32-bit one. No digits, or more than eight, give 0.
std::int32_t ParseHex(std::string_view text);

// Each character's value as a hex digit, -1 for any other: one look-up in the readers'
// per-byte loops.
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

// One hex digit's value, or -1.
inline int HexDigitValue(char c) {
    return kHexDigitValues[static_cast<unsigned char>(c)];
}

}  // namespace nimbra
