// The chart's date-time axis: a record's time text as seconds since 1970 (UTC), and the axis
// ticker that labels those seconds as UTC dates and times.
#pragma once

#include <qcustomplot.h>

#include <string_view>

namespace nimbra::ui {

// "YYYY-MM-DD HH:MM:SS" (UTC) as seconds since 1970-01-01 00:00:00; NaN for any other text.
double UtcSeconds(std::string_view time);

// Labels keys in seconds since 1970 as "HH:mm:ss" over "yyyy-MM-dd", in UTC.
QSharedPointer<QCPAxisTickerDateTime> MakeUtcTicker();

}  // namespace nimbra::ui
