// Civil-from-days after Howard Hinnant's public-domain algorithm: exact for the proleptic
// Gregorian calendar, no libc time-zone state involved.
#include "telemetry/unix_time.h"

#include <cmath>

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

void FormatDateTimeTo(std::string& out, const DateTime& t) {
    // Hand-made digits: the KISS reader formats one time per frame, where snprintf would cost
    // more than the rest of the frame's handling. Years beyond 9999 never reach here.
    char text[] = "0000-00-00 00:00:00";
    auto put = [&](int at, int value, int width) {
        for (int i = width - 1; i >= 0; --i, value /= 10)
            text[at + i] = static_cast<char>('0' + value % 10);
    };
    put(0, t.year, 4);
    put(5, t.month, 2);
    put(8, t.day, 2);
    put(11, t.hour, 2);
    put(14, t.minute, 2);
    put(17, t.second, 2);
    out.assign(text, 19);
}

std::string FormatDateTime(const DateTime& t) {
    std::string out;
    FormatDateTimeTo(out, t);
    return out;
}

void FormatUnixMillisTo(std::string& out, std::uint64_t millis) {
    FormatDateTimeTo(out, FromUnixSeconds(static_cast<std::int64_t>(millis / 1000)));
}

std::string FormatUnixMillis(std::uint64_t millis) {
    std::string out;
    FormatUnixMillisTo(out, millis);
    return out;
}

}  // namespace nimbra
