// Fuzzes ParseHex and the hex/number helpers with arbitrary text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "fuzz_common.h"
#include "telemetry/hex.h"
#include "telemetry/number_format.h"

// Corpus folders for this target are named parse_hex.
NIMBRA_FUZZ_MAIN_SETUP("parse_hex")

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::int32_t value = nimbra::ParseHex(text);
    // Up to four digits read as a 16-bit number.
    const bool prefixed = size >= 2 && ((data[0] == '0' && (data[1] | 0x20) == 'x') ||
                                        (data[0] == '&' && (data[1] | 0x20) == 'h'));
    // The prefix is "0x" or "&h" in either case, since OR-ing with 0x20 lowercases an ASCII
    // letter. Only the digits after it are counted.
    const std::size_t start = prefixed ? 2 : 0;
    std::size_t digits = 0;
    while (start + digits < size && nimbra::HexDigitValue(text[start + digits]) >= 0)
        ++digits;
    // With four digits or fewer the result must lie in -32768..32767, so "FFFF" cannot come back
    // as 65535.
    if (digits <= 4 && (value < -32768 || value > 32767)) std::abort();
    if (size >= 8) {
        double d;
        // Reusing the input's first eight bytes as a double reaches NaN, infinities and
        // subnormals. The formatted text must never be empty for any of them.
        std::memcpy(&d, data, sizeof d);
        if (nimbra::FormatNumber(d, ',').empty()) std::abort();
    }
    return 0;
}
