// The chart's checkable "Time Axis (UTC)" item on its context menu, off by default and remembered
// between runs: on, the chart is drawn against the records' UTC times instead of record rows.
#pragma once

class QAction;

namespace nimbra::ui {

class ChartView;

inline const char* const kChartTimeAxisKey = "chart/timeAxis";

// Adds the item to `chart` (owned by it), applies the remembered choice and returns the item.
QAction* AddTimeAxisOption(ChartView& chart);

}  // namespace nimbra::ui
