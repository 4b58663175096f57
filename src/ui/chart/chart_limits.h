// Limit marks on a chart: the amber and red bands shaded behind the data, the limit lines, and
// the values outside the limits drawn in their band's colour, per series.
#pragma once

#include <QColor>
#include <vector>

#include "limits/limit_set.h"

class QCustomPlot;
class QCPAbstractPlottable;

namespace nimbra::ui {

struct LimitedSeries {
    const ParameterLimits* limits;      // nothing is drawn for a series without limits
    const std::vector<double>* values;  // row r + 1 at values[r]
    double keyOffset = 0;               // where the series' bar stands within its row
    double barWidth = 0;                // bars of this width in rows; 0: a line chart
    // The key of values[r] at keys[r] (NaN: not drawn); none: r + 1.
    const std::vector<double>* keys = nullptr;
};

// Adds the marks to `plot`, whose value axis range is already set. Bands and lines are items on
// the grid layer, under the data; the values outside are drawn again on top in their band's
// colour (bars over the bars, dots on a line), as plottables IsLimitMark() tells from the data.
void DrawLimitMarks(QCustomPlot& plot, const std::vector<LimitedSeries>& series);
bool IsLimitMark(const QCPAbstractPlottable* plottable);

inline const QColor kAmberBand{255, 190, 0, 45}, kRedBand{230, 0, 0, 35};
inline const QColor kAmberMark{220, 140, 0}, kRedMark{200, 0, 0};

}  // namespace nimbra::ui
