// Draws limit bands, lines and out-of-limit values with QCustomPlot items and scatter graphs.
#include "ui/chart/chart_limits.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace nimbra::ui {
namespace {

// The dynamic property that Marks sets on its plottables and IsLimitMark reads back.
const char* const kMarkProperty = "nimbraLimitMark";

// A band across the whole width between two values, clipped to the value axis' range.
void Shade(QCustomPlot& plot, double from, double to, const QColor& colour) {
    // The band is clipped to the value range shown now. If nothing is left (from >= to), no item
    // is made. For example, an amber low of 5 below a red low of 10 gives no amber band.
    const QCPRange shown = plot.yAxis->range();
    from = std::max(from, shown.lower);
    to = std::min(to, shown.upper);
    if (!(from < to)) return;
    auto* band = new QCPItemRect(&plot);
    band->setLayer(QStringLiteral("grid"));
    // X is a ratio of the axis rectangle, so the band spans the full width whatever the key range;
    // Y stays in plot values.
    band->topLeft->setTypeX(QCPItemPosition::ptAxisRectRatio);
    band->topLeft->setTypeY(QCPItemPosition::ptPlotCoords);
    band->bottomRight->setTypeX(QCPItemPosition::ptAxisRectRatio);
    band->bottomRight->setTypeY(QCPItemPosition::ptPlotCoords);
    // The upper value `to` is the top edge and the lower value `from` is the bottom edge.
    band->topLeft->setCoords(0, to);
    band->bottomRight->setCoords(1, from);
    band->setPen(Qt::NoPen);
    band->setBrush(colour);
    band->setSelectable(false);
}

// A straight line runs without end through its two points, so (0, at) and (1, at) give a
// horizontal line at `at` across the whole plot.
void Line(QCustomPlot& plot, double at, const QColor& colour) {
    auto* line = new QCPItemStraightLine(&plot);
    line->setLayer(QStringLiteral("grid"));
    line->point1->setCoords(0, at);
    line->point2->setCoords(1, at);
    line->setPen(QPen(colour, 1, Qt::DashLine));
    line->setSelectable(false);
}

// Bar charts get bars of the series' width over the data bars; line charts get unjoined discs of
// size 6. With no keys, nothing is added.
void Marks(QCustomPlot& plot, const LimitedSeries& s, const QColor& colour,
           const QVector<double>& keys, const QVector<double>& values) {
    if (keys.isEmpty()) return;
    QCPAbstractPlottable* marks;
    if (s.barWidth > 0) {
        auto* bars = new QCPBars(plot.xAxis, plot.yAxis);
        bars->setWidth(s.barWidth);
        bars->setPen(QPen(colour.darker(130), 1));
        bars->setBrush(colour);
        bars->setAntialiased(false);
        bars->setData(keys, values, true);
        marks = bars;
    } else {
        QCPGraph* dots = plot.addGraph();
        dots->setLineStyle(QCPGraph::lsNone);
        dots->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, 6));
        dots->setData(keys, values, true);
        marks = dots;
    }
    marks->setProperty(kMarkProperty, true);
    // The marks are kept out of the legend, so the legend lists only the data series.
    marks->removeFromLegend();
}

}  // namespace

void DrawLimitMarks(QCustomPlot& plot, const std::vector<LimitedSeries>& series) {
    // The value range is read once before any item is added. For example, with a range of 0..100,
    // red low 10, amber low 20, amber high 80 and no red high, this draws red 0..10, amber 10..20
    // and amber 80..100.
    const double lowest = plot.yAxis->range().lower, highest = plot.yAxis->range().upper;
    for (const LimitedSeries& s : series) {
        if (!s.limits || !s.limits->Any()) continue;
        const ParameterLimits& l = *s.limits;
        // A missing red limit falls back to the axis end, so an amber band reaches the red limit
        // if there is one, otherwise the edge of the axis.
        const double redLow = l.redLow.value_or(lowest), redHigh = l.redHigh.value_or(highest);
        if (l.redLow) Shade(plot, lowest, *l.redLow, kRedBand);
        if (l.amberLow) Shade(plot, std::max(redLow, lowest), *l.amberLow, kAmberBand);
        if (l.amberHigh) Shade(plot, *l.amberHigh, std::min(redHigh, highest), kAmberBand);
        if (l.redHigh) Shade(plot, *l.redHigh, highest, kRedBand);
        for (const auto& [limit, colour] :
             {std::pair{l.redLow, kRedMark}, std::pair{l.amberLow, kAmberMark},
              std::pair{l.amberHigh, kAmberMark}, std::pair{l.redHigh, kRedMark}})
            if (limit) Line(plot, *limit, colour);

        QVector<double> redKeys, redValues, amberKeys, amberValues;
        // Without `keys`, row r stands at r + 1. With `keys`, rows beyond it or with a NaN key are
        // skipped. `keyOffset` then moves the mark onto the series' own bar in its row.
        for (std::size_t r = 0; r < s.values->size(); ++r) {
            const double v = (*s.values)[r];
            double key = static_cast<double>(r + 1);
            if (s.keys) {
                if (r >= s.keys->size() || std::isnan((*s.keys)[r])) continue;
                key = (*s.keys)[r];
            }
            key += s.keyOffset;
            // Only the Red and Amber bands are collected; values in any other band get no mark.
            const Band band = Classify(l, v).band;
            if (band == Band::Red) {
                redKeys << key;
                redValues << v;
            } else if (band == Band::Amber) {
                amberKeys << key;
                amberValues << v;
            }
        }
        // Red is added after amber, so red marks are drawn above amber ones.
        Marks(plot, s, kAmberMark, amberKeys, amberValues);
        Marks(plot, s, kRedMark, redKeys, redValues);
    }
}

// Returns false for null, and true only for plottables that Marks tagged.
bool IsLimitMark(const QCPAbstractPlottable* plottable) {
    return plottable && plottable->property(kMarkProperty).toBool();
}

}  // namespace nimbra::ui
