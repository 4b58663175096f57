// Reading and writing ISO 8601 UTC times.
#include "server/iso_time.h"

#include <cstdio>

#include "telemetry/unix_time.h"

namespace nimbra::server {
namespace {

// Reads exactly `n` digits at `at`; advances `at`.
bool Digits(std::string_view text, std::size_t& at, int n, int& out) {
    // Fails when fewer than `n` characters remain or one of them is not a digit; `at` then stays
    // where it was, and `out` may hold a partial value that every caller discards by returning no
    // value.
    if (at + static_cast<std::size_t>(n) > text.size()) return false;
    out = 0;
    for (int i = 0; i < n; ++i) {
        const char c = text[at + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    at += static_cast<std::size_t>(n);
    return true;
}

bool Expect(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

}  // namespace

std::optional<std::int64_t> ParseIsoMillis(std::string_view text) {
    std::size_t at = 0;
    int year, month, day, hour = 0, minute = 0, second = 0, millis = 0;
    if (!Digits(text, at, 4, year) || !Expect(text, at, '-') || !Digits(text, at, 2, month) ||
        !Expect(text, at, '-') || !Digits(text, at, 2, day))
        return std::nullopt;
    // Text that ends here is a bare date, so hour, minute, second and millis stay 0 and the result
    // is that day's midnight.
    if (at < text.size()) {
        if (text[at] != 'T' && text[at] != ' ' && text[at] != 't') return std::nullopt;
        ++at;
        if (!Digits(text, at, 2, hour) || !Expect(text, at, ':') || !Digits(text, at, 2, minute))
            return std::nullopt;
        if (at < text.size() && text[at] == ':') {
            ++at;
            if (!Digits(text, at, 2, second)) return std::nullopt;
            // Each digit adds its value times a scale of 100, 10, 1 and then 0, so ".1234" gives
            // 100 + 20 + 3 + 0 = 123 ms. Digits past the third are read but add nothing, a tenth
            // digit is refused, and a lone "." is refused.
            if (at < text.size() && text[at] == '.') {
                ++at;
                int n = 0;
                int scale = 100;
                while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                    if (++n > 9) return std::nullopt;
                    millis += (text[at] - '0') * scale;
                    scale /= 10;
                    ++at;
                }
                if (n == 0) return std::nullopt;
            }
        }
        const std::string_view zone = text.substr(at);
        if (!zone.empty() && zone != "Z" && zone != "z" && zone != "+00:00" && zone != "+0000")
            return std::nullopt;
    }
    // Only hour, minute and second are range-checked here. Month and day go to ParseDateTimeMillis
    // inside the formatted text, and an empty result from it is refused.
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute,
                  second);
    const auto ms = ParseDateTimeMillis(buf);
    if (!ms || *ms < 0) return std::nullopt;  // no station received anything before 1970
    return *ms + millis;
}

std::string FormatIsoMillis(std::int64_t ms) {
    // Splits into whole seconds and a remainder from 0 to 999: 1500 gives whole 1 and ".500Z". For
    // -1 the subtraction of 999 floors, giving whole -1 and a printed fraction of 999.
    const std::int64_t whole = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    std::string text = FormatUnixMillis(static_cast<std::uint64_t>(whole < 0 ? 0 : whole * 1000));
    // Index 10 follows the ten-character date, so the separator there becomes the ISO "T".
    text[10] = 'T';
    char frac[8];
    std::snprintf(frac, sizeof frac, ".%03dZ", static_cast<int>(ms - whole * 1000));
    return text + frac;
}

}  // namespace nimbra::server
