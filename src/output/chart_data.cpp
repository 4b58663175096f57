// Writes a chart's plotted points as semicolon-separated text.
#include "output/chart_data.h"

#include "telemetry/number_format.h"
#include "telemetry/unix_time.h"

namespace nimbra {

std::string ChartDataCsv(const std::vector<ChartDataRow>& rows,
                         const std::vector<ChartDataSeries>& series) {
    // A band column follows a caption only when the series has limits. Each row tests s.limits the
    // same way, so the columns stay in step with the header.
    std::string out = "row;time (UTC)";
    for (const ChartDataSeries& s : series) {
        out += ";" + s.caption;
        if (s.limits) out += ";" + s.caption + " band";
    }
    out += "\r\n";
    for (const ChartDataRow& row : rows) {
        out += std::to_string(row.row);
        out += ';';
        // A missing or negative time leaves the field empty.
        if (row.timeMs && *row.timeMs >= 0)
            out += FormatUnixMillis(static_cast<std::uint64_t>(*row.timeMs));
        // Rows are 1-based, so row 3 reads values[2]. A row past a series' values is written as 0
        // and classified like any other value.
        const auto at = static_cast<std::size_t>(row.row - 1);
        for (const ChartDataSeries& s : series) {
            const double v = at < s.values.size() ? s.values[at] : 0.0;
            out += ';';
            out += FormatNumber(v, '.');
            if (s.limits) {
                out += ';';
                out += BandName(Classify(*s.limits, v).band);
            }
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace nimbra
