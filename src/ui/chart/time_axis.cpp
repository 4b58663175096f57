// Parses record times without QDateTime (50,000 of them per drawing) and sets up the ticker.
#include "ui/chart/time_axis.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace nimbra::ui {
namespace {

// The number of `count` digits at `at`, or -1 when any of them is not a digit.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
    // Precondition: at + count <= text.size(); UtcSeconds checks the length before any call.
    int n = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

}  // namespace

double UtcSeconds(std::string_view time) {
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    // The fixed 19-character layout puts the separators at 4, 7, 10, 13 and 16, so each field sits
    // at a known offset.
    if (time.size() != 19 || time[4] != '-' || time[7] != '-' || time[10] != ' ' ||
        time[13] != ':' || time[16] != ':')
        return kNone;
    const int year = Digits(time, 0, 4), month = Digits(time, 5, 2), day = Digits(time, 8, 2);
    const int hour = Digits(time, 11, 2), minute = Digits(time, 14, 2),
              second = Digits(time, 17, 2);
    // Month and day ranges are left to year_month_day; a second of 60 is rejected.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return kNone;
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // ok() rejects dates that do not exist, such as month 13, day 0 or February 30.
    if (!date.ok()) return kNone;
    const auto days = std::chrono::sys_days(date).time_since_epoch().count();
    // Example: "1970-01-02 01:00:05" gives 1 day, so 86400 + 3600 + 5 = 90005.
    return static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
}

QSharedPointer<QCPAxisTickerDateTime> MakeUtcTicker() {
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    // Keys are UTC seconds, so labelling them in UTC shows the records' own times.
    ticker->setDateTimeSpec(Qt::UTC);
    // A starting format only; ShowDatesFor replaces it as the shown range changes.
    ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss\nyyyy-MM-dd"));
    ticker->setTickCount(6);
    return ticker;
}

QString TickFormatFor(const QCPRange& shown) {
    constexpr double kDay = 86400;
    if (shown.size() > 31 * kDay) return QStringLiteral("yyyy-MM-dd");
    // Compares the day numbers of the two ends. Example: 86000 to 87000 lies on days 0 and 1, so
    // the date line is added.
    if (std::floor(shown.lower / kDay) != std::floor(shown.upper / kDay))
        return QStringLiteral("HH:mm:ss\nyyyy-MM-dd");
    return QStringLiteral("HH:mm:ss");
}

void ShowDatesFor(QCPAxisTickerDateTime& ticker, const QCPRange& shown) {
    const QString format = TickFormatFor(shown);
    // The format is set only when it differs from the current one.
    if (ticker.dateTimeFormat() != format) ticker.setDateTimeFormat(format);
}

}  // namespace nimbra::ui
