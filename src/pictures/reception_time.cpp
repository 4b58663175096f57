// Checks a capture's time text and counts its seconds, without the C library's local time.
#include "pictures/reception_time.h"

namespace nimbra {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Moving January and February to the end of the previous year puts the leap day last, so the
    // day count from March 1 needs no leap test. Tracing 1970-01-01: y becomes 1969, era 4, yoe
    // 369, doy 306, doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    // Subtracting 399 first makes the division round down for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// 1900 is not leap and 2000 is, so 1900-02-29 is rejected and 2000-02-29 accepted.
bool IsLeap(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

}  // namespace

std::optional<ReceptionTime> ParseReceptionTime(std::string_view t) {
    if (t.size() != 19) return std::nullopt;
    for (std::size_t i = 0; i < 19; ++i) {
        const char c = t[i];
        const char want = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '0';
        // Each of the 19 positions must hold exactly its separator or a digit, so num() below only
        // ever reads digits.
        if (want == '0' ? (c < '0' || c > '9') : c != want) return std::nullopt;
    }
    auto num = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i)
            v = v * 10 + (t[i] - '0');
        return v;
    };
    const int year = num(0, 4), month = num(5, 2), day = num(8, 2);
    const int hour = num(11, 2), minute = num(14, 2), second = num(17, 2);
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Hour 24 and second 60 are rejected.
    if (month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] + (month == 2 && IsLeap(year)) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    return ReceptionTime{std::string(t), DaysFromCivil(year, month, day) * 86400 + hour * 3600 +
                                             minute * 60 + second};
}

std::string FileNameTime(const ReceptionTime& time) {
    // Cuts at fixed positions, so the text must already have passed ParseReceptionTime.
    const std::string& t = time.text;
    return t.substr(0, 4) + t.substr(5, 2) + t.substr(8, 2) + "_" + t.substr(11, 2) +
           t.substr(14, 2) + t.substr(17, 2);
}

}  // namespace nimbra
