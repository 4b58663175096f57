// Civil-from-days after Howard Hinnant's public-domain algorithm: exact for the proleptic
// Gregorian calendar, no libc time-zone state involved.
#include "telemetry/unix_time.h"

#include <cmath>
#include <cstring>

namespace nimbra {
namespace {

// Turns a day count (0 = 1970-01-01) into a date, using a year that starts in March so the leap
// day falls last. 146097 is the number of days in 400 Gregorian years (400 * 365 + 97). Tracing
// day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which is day 1, month 1 and year 369
// + 1600 + 1 = 1970. `secondOfDay` must lie in 0..86399.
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

// Integer division truncates toward zero, so a negative remainder is moved back one day. For
// example, -1 s gives days 0 and rest -1, which becomes day -1 and 86399 s, or 1969-12-31
// 23:59:59.
DateTime FromUnixSeconds(std::int64_t s) {
    std::int64_t days = s / 86400;
    std::int64_t rest = s % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    return FromDaysAndSeconds(days, rest);
}

// The inverse of FromDaysAndSeconds. January and February count as months of the previous year,
// and the era uses floor division for negative years. For 1970-01-01, y becomes 1969, era 4, doy
// 306 and doe 135080, which gives 584388 + 135080 - 719468 = 0.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::optional<std::int64_t> ParseDateTimeMillis(std::string_view text) {
    if (text.size() < 19) return std::nullopt;
    int value[6] = {};
    static constexpr int kAt[6] = {0, 5, 8, 11, 14, 17};
    static constexpr int kWidth[6] = {4, 2, 2, 2, 2, 2};
    static constexpr char kSeparator[6] = {'-', '-', ' ', ':', ':', '\0'};
    // Each field is read at a fixed position and width, and the separator after every field except
    // the seconds is checked. So "2020-1-05 …" fails on the '-' found where a digit should be.
    for (int f = 0; f < 6; ++f) {
        for (int i = 0; i < kWidth[f]; ++i) {
            const char c = text[static_cast<std::size_t>(kAt[f] + i)];
            if (c < '0' || c > '9') return std::nullopt;
            value[f] = value[f] * 10 + (c - '0');
        }
        if (f < 5 && text[static_cast<std::size_t>(kAt[f] + kWidth[f])] != kSeparator[f])
            return std::nullopt;
    }
    const int year = value[0], month = value[1], day = value[2];
    const int hour = value[3], minute = value[4], second = value[5];
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // February is listed with 29 days, and the leap rule rejects the 29th in other years.
    // 1900-02-29 fails, 2000-02-29 passes.
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return std::nullopt;
    const std::int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // For example, "1970-01-02 00:00:01" is day 1, giving 86400000 + 1000 = 86401000.
    return ((days * 24 + hour) * 60 + minute) * 60000LL + second * 1000LL;
}

std::optional<std::int64_t> ParseRangeBoundMillis(std::string_view text, bool endOfRange) {
    // Only a bare date is 10 characters long. For the end of a range it becomes the day's last
    // millisecond, so "2020-01-01" gives its start + 86399999.
    if (text.size() == 10) {  // a bare date: the whole day
        const std::string whole = std::string(text) + " 00:00:00";
        const auto day = ParseDateTimeMillis(whole);
        if (!day) return std::nullopt;
        return endOfRange ? *day + 86400000 - 1 : *day;
    }
    // A 'Z' is stripped only from a 20-character text. After that, any 19-character text with a
    // 'T' or a space at character 11 is accepted; any other character there fails in the parser.
    if (text.size() == 20 && text.back() == 'Z') text.remove_suffix(1);
    if (text.size() != 19) return std::nullopt;
    std::string spaced(text);
    if (spaced[10] == 'T') spaced[10] = ' ';
    const auto second = ParseDateTimeMillis(spaced);
    if (!second) return std::nullopt;
    // The text has no fractions, so the end of a range covers the whole named second.
    return endOfRange ? *second + 999 : *second;
}

std::optional<DateTime> UnixTimeToDate(double seconds) {
    // Years 100 to 9999 is the calendar range dates are representable in.
    constexpr double kMin = -59011459200.0;  // 0100-01-01 00:00:00
    constexpr double kMax = 253402300799.0;  // 9999-12-31 23:59:59
    // The upper bound admits fractions of the last second, and the floor keeps them inside
    // 9999-12-31 23:59:59.
    if (!std::isfinite(seconds) || seconds < kMin || seconds >= kMax + 1) return std::nullopt;
    // The floor rounds toward earlier times. Casting would truncate instead, so -0.5 s would
    // wrongly become 1970-01-01 00:00:00 rather than 1969-12-31 23:59:59.
    return FromUnixSeconds(static_cast<std::int64_t>(std::floor(seconds)));
}

void FormatDateTimeTo(std::string& out, const DateTime& t) {
    char text[19];
    FormatDateTimeInto(text, t);
    // The buffer has no terminating zero, so the length 19 is passed explicitly.
    out.assign(text, 19);
}

void FormatDateTimeInto(char* out, const DateTime& t) {
    // Hand-made digits: the KISS reader formats one time per frame, where snprintf would cost
    // more than the rest of the frame's handling. Years beyond 9999 never reach here.
    char text[] = "0000-00-00 00:00:00";
    // Writes `width` digits from the right, padding with zeros. Year 100 becomes "0100" and month
    // 5 becomes "05".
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
    std::memcpy(out, text, 19);
}

std::string FormatDateTime(const DateTime& t) {
    std::string out;
    FormatDateTimeTo(out, t);
    return out;
}

void FormatUnixMillisTo(std::string& out, std::uint64_t millis) {
    // The milliseconds are dropped by integer division, so 1500 ms becomes "1970-01-01 00:00:01".
    FormatDateTimeTo(out, FromUnixSeconds(static_cast<std::int64_t>(millis / 1000)));
}

std::string FormatUnixMillis(std::uint64_t millis) {
    std::string out;
    FormatUnixMillisTo(out, millis);
    return out;
}

}  // namespace nimbra
