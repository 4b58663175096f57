// Seconds since 1970-01-01 00:00:00 as a calendar date and time, without any time zone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbra {

struct DateTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// The date and time `seconds` after the epoch, to the whole second (fractions are dropped);
// no value outside the years 100 to 9999 or for a number that is not finite.
std::optional<DateTime> UnixTimeToDate(double seconds);

// "YYYY-MM-DD HH:MM:SS": year first, so text order is time order and the time of day stands at
// characters 12 to 19, where the charts take their labels from.
std::string FormatDateTime(const DateTime& t);

// The same into an existing string, reusing its memory (one call per frame in the readers).
void FormatDateTimeTo(std::string& out, const DateTime& t);
// The same 19 characters into `out` (no terminating zero).
void FormatDateTimeInto(char* out, const DateTime& t);

// Milliseconds since the epoch (as the KISS time frames carry them) as "YYYY-MM-DD HH:MM:SS".
std::string FormatUnixMillis(std::uint64_t millis);
void FormatUnixMillisTo(std::string& out, std::uint64_t millis);

// "YYYY-MM-DD HH:MM:SS" (UTC, as the captures write it) as milliseconds since the epoch; no
// value for any other text or an impossible date. Text after the 19 characters is ignored.
std::optional<std::int64_t> ParseDateTimeMillis(std::string_view text);

// One end of a UTC range as a user types it: "YYYY-MM-DD HH:MM:SS", the ISO 8601
// "YYYY-MM-DDTHH:MM:SS" with or without a closing "Z", or a bare date "YYYY-MM-DD" (the whole
// day). As milliseconds since the epoch: the first of the span given for the start of a range,
// its last (the end of the second, or of the day) for the end. No value for any other text.
std::optional<std::int64_t> ParseRangeBoundMillis(std::string_view text, bool endOfRange);

}  // namespace nimbra
