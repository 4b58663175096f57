// Hexadecimal text: the two-digit form of the frame log and the tolerant parser of the readers.
#pragma once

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

// One hex digit's value, or -1.
inline int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace nimbra
