// The chart's date-time axis: a record's time text as seconds since 1970 (UTC), and the axis
// ticker that labels those seconds as UTC dates and times.
#pragma once

#include <qcustomplot.h>

#include <string_view>

namespace nimbra::ui {

// "YYYY-MM-DD HH:MM:SS" (UTC) as seconds since 1970-01-01 00:00:00; NaN for any other text.
double UtcSeconds(std::string_view time);

// Labels keys in seconds since 1970 in UTC (see ShowDatesFor).
QSharedPointer<QCPAxisTickerDateTime> MakeUtcTicker();

// The labels for a shown range of keys: "HH:mm:ss" within one day, "HH:mm:ss" over
// "yyyy-MM-dd" when the range crosses a day, the date alone when it spans more than a month.
QString TickFormatFor(const QCPRange& shown);
void ShowDatesFor(QCPAxisTickerDateTime& ticker, const QCPRange& shown);

}  // namespace nimbra::ui
