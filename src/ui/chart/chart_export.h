// The chart leaving the program: as a picture (PNG, SVG or PDF by the file's extension) at the
// chart's size or another, with its title, axis titles, limit bands and legend as shown; and its
// plotted data as CSV.
#pragma once

#include <QSize>
#include <QString>
#include <string>

namespace nimbra::ui {

class ChartView;

// Draws `chart` into `path` at `size` (the chart's own size when empty). Returns why it failed,
// or an empty text when written.
QString ExportChart(ChartView& chart, const QString& path, QSize size = QSize());

// The chart's plotted points: record, UTC time and per parameter its value and, with limits,
// its band (see output/chart_data.h).
std::string ChartDataText(const ChartView& chart);

}  // namespace nimbra::ui
