// Civil-from-days after Howard Hinnant's public-domain algorithm: exact for the proleptic
// Gregorian calendar, no libc time-zone state involved.
#include "telemetry/unix_time.h"

#include <cmath>
#include <cstdio>

namespace nimbra {
namespace {

DateTime FromDaysAndSeconds(std::int64_t days, std::int64_t secondOfDay) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    DateTime t;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(secondOfDay / 3600);
    t.minute = static_cast<int>(secondOfDay / 60 % 60);
    t.second = static_cast<int>(secondOfDay % 60);
    return t;
}

DateTime FromUnixSeconds(std::int64_t s) {
    std::int64_t days = s / 86400;
    std::int64_t rest = s % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    return FromDaysAndSeconds(days, rest);
}

}  // namespace

std::optional<DateTime> UnixTimeToDate(double seconds) {
    // Years 100 to 9999 is the calendar range dates are representable in.
    constexpr double kMin = -59011459200.0;  // 0100-01-01 00:00:00
    constexpr double kMax = 253402300799.0;  // 9999-12-31 23:59:59
    if (!std::isfinite(seconds) || seconds < kMin || seconds >= kMax + 1) return std::nullopt;
    return FromUnixSeconds(static_cast<std::int64_t>(std::floor(seconds)));
}

std::string FormatDateTime(const DateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

std::string FormatUnixMillis(std::uint64_t millis) {
    return FormatDateTime(FromUnixSeconds(static_cast<std::int64_t>(millis / 1000)));
}

}  // namespace nimbra
