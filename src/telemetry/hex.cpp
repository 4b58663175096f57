// HexByte and ParseHex. The readers call them once per byte, so neither allocates on the hot path
// (AppendHexGroup writes into the caller's reserved buffer).
#include "telemetry/hex.h"

namespace nimbra {
namespace {
constexpr char kDigits[] = "0123456789ABCDEF";

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `text` starts with the two characters a, b (upper case), letter case ignored.
bool StartsWithNoCase(std::string_view text, char a, char b) {
    return text.size() >= 2 && Upper(text[0]) == a && Upper(text[1]) == b;
}
}  // namespace

std::string HexByte(std::uint8_t b) {
    return {kDigits[b >> 4], kDigits[b & 15]};
}

void AppendHexGroup(std::string& out, std::uint8_t b) {
    const char group[3] = {kDigits[b >> 4], kDigits[b & 15], ' '};
    out.append(group, 3);
}

std::int32_t ParseHex(std::string_view text) {
    std::string_view digits = text;
    if (StartsWithNoCase(text, '0', 'X') || StartsWithNoCase(text, '&', 'H'))
        digits.remove_prefix(2);

    std::uint32_t value = 0;
    size_t count = 0;
    for (char c : digits) {
        int d = HexDigitValue(c);
        if (d < 0) break;
        if (++count > 8) return 0;  // does not fit 32 bits
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    if (count == 0) return 0;
    if (count <= 4) return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    return static_cast<std::int32_t>(value);
}

}  // namespace nimbra
