// The data of a chart as CSV: one line per point plotted, in the order drawn, with its row in
// the chart, its UTC time and per parameter its value and limit band. The window's "Export Chart Data…"
// writes it; the text is made here, without Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "limits/limit_set.h"

namespace nimbra {

struct ChartDataRow {
    std::int64_t row = 0;                // its row in the chart (1 = the first charted)
    std::optional<std::int64_t> timeMs;  // UTC, none when the row's time is unreadable
};

struct ChartDataSeries {
    std::string caption;                      // as in the legend
    std::vector<double> values;               // by row - 1
    const ParameterLimits* limits = nullptr;  // none: no band column
};

// "row;time (UTC);<caption>;<caption> band;...", CR LF ended; values in the general number
// form with ".", bands "in limits", "amber" or "red"; a row's time empty when it has none.
std::string ChartDataCsv(const std::vector<ChartDataRow>& rows,
                         const std::vector<ChartDataSeries>& series);

}  // namespace nimbra
