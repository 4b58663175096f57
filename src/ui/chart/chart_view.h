// The chart under the parameter panel: the single-parameter chart (bars or a line over the
// group's records in time order) and the X/Y/Z triple chart (three series in record order).
// With the time axis on, the same series stand at their records' UTC times (seconds since 1970
// on a date-time axis), so passes hours apart sit apart; records without a readable time are
// left out; the axis is titled "UTC", its labels carry the date when the shown span crosses a
// day, and a line is broken between passes. Like the chart control it stands in for, it keeps its
// settings between drawings: a drawing changes only the settings it makes, and everything else
// stays from earlier drawings.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "limits/limit_set.h"
#include "telemetry/catalogue.h"
#include "telemetry/decoder_state.h"
#include "ui/chart/chart_rules.h"

class QCustomPlot;
class QCPAxis;
class QCPAxisTickerDateTime;
class QCPBarsGroup;

namespace nimbra::ui {

class RowLabelTexts;
class RowTicker;

enum class ChartType { Bars, Line };

class ChartView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kMaxSeries = 4;

    explicit ChartView(QWidget* parent = nullptr);
    ~ChartView() override;

    // One series over the group's records 1..count, ordered by their "time;value" texts; bars
    // (pen width 1) or a line (pen width 30). Returns the time-span text for Label5, or nothing
    // for a group without records (or an index outside 0..64), which then charts no data.
    std::optional<QString> DrawParameterChart(const DecoderState& state, int index, bool bars,
                                              char decimalSeparator);
    // "B" ticked or cleared: the single chart held of `index` is drawn again in the other type
    // when its group still has the records it charts, else drawn anew as DrawParameterChart.
    // An overlay is drawn again in the other type (no time-span text then).
    std::optional<QString> SwitchBars(const DecoderState& state, int index, bool bars,
                                      char decimalSeparator);
    // Three series of the triple's group in record order. Keeps the chart type, series 1's pen
    // width and the sorted items of the last single-parameter chart.
    void DrawXyzChart(const DecoderState& state, XyzTriple triple);

    // Two to four parameters of one group over each other in record order, one value axis per
    // unit (the first unit's at the left, the others' beside it), each series named with its
    // unit. Keeps the chart type. Parameters beyond four, or of the other group than the first,
    // are left out; fewer than two draw nothing.
    void DrawOverlayChart(const DecoderState& state, const std::vector<int>& parameters);
    // The magnitude |B| = sqrt(X² + Y² + Z²) of a magnetometer triple, one series in record
    // order. Keeps the chart type.
    void DrawMagnitudeChart(const DecoderState& state, XyzTriple triple);
    // The units of the value axes, left to right (one, empty, unless an overlay is drawn).
    QStringList AxisUnits() const;

    // The limits whose bands, lines and outside values the chart shows for its parameters
    // (none: no marks); the owner keeps them alive. Redraw() shows changed limits.
    void SetLimits(const LimitSet* limits) { limits_ = limits; }
    void Redraw() { Render(); }

    // The record rows (the default) or the records' UTC times along the horizontal axis.
    void SetTimeAxis(bool on);
    bool TimeAxis() const { return timeAxis_; }
    // On the time axis a line is broken where records lie further apart than this (a pass
    // gap, 10 minutes unless set), so that passes are not joined.
    void SetPassGap(double seconds);
    double PassGap() const { return passGap_; }
    // Where each row stands on the horizontal axis: its row number, or its time in seconds since
    // 1970 on the time axis (NaN: left out).
    const std::vector<double>& Keys() const { return keys_; }

    // The value axis's range set by hand (minimum, maximum), or none for the automatic range
    // around the values. Bars then stand on the range's minimum, and so do bars with limit
    // bands: the bands keep the height they have instead of a strip above 0.
    void SetValueRange(std::optional<std::pair<double, double>> range);
    std::optional<std::pair<double, double>> ValueRange() const { return valueRange_; }

    // What is plotted, for exports: the rows in the order drawn (rows without a time are left
    // out on the time axis), each row's UTC time, and the parameter of each series.
    std::vector<std::size_t> PlottedRows() const;
    std::optional<std::int64_t> RowTimeMs(std::size_t row) const;
    int ParameterOf(int series) const { return parameters_.at(Slot(series)); }
    const LimitSet* Limits() const { return limits_; }

    // While held, the plot keeps the viewport an export sets instead of the widget's size.
    class PlotSizeHold {
      public:
        explicit PlotSizeHold(ChartView& chart) : chart_(chart) { chart_.holdSize_ = true; }
        ~PlotSizeHold() {
            chart_.holdSize_ = false;
            chart_.FitPlot();
        }
        PlotSizeHold(const PlotSizeHold&) = delete;
        PlotSizeHold& operator=(const PlotSizeHold&) = delete;

      private:
        ChartView& chart_;
    };

    // Back to the whole range of rows after zooming or panning (also on a double click).
    void ShowWholeRange();

    // What the chart holds.
    int RowCount() const { return static_cast<int>(rows_); }
    int SeriesCount() const { return columns_; }
    qint64 LabelStep() const { return labelStep_; }  // 0: automatic
    ChartType Type() const { return type_; }
    QStringList LegendTexts() const;  // one per series shown
    QColor FillColour(int series) const { return series_.at(Slot(series)).fill; }
    double PenWidth(int series) const { return series_.at(Slot(series)).penWidth; }
    std::vector<QString> RowLabels() const;
    const std::vector<double>& Column(int series) const { return grid_.at(Slot(series)); }
    // The sorter of the last single-parameter chart ("time;value" items in ascending order).
    std::vector<std::string> SortedItems() const { return sorted_.Items(); }

    // The rows per label the axis draws now: LabelStep() over the whole range, finer when
    // zoomed in, and chosen from the room available when automatic.
    qint64 ShownLabelStep() const;
    QCustomPlot* Plot() const { return plot_; }
    QSize sizeHint() const override { return {689, 289}; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct SeriesSettings {
        QString legend;
        QColor fill;
        double penWidth = 1;  // the chart's width units (see PenPixels)
    };

    static std::size_t Slot(int series) { return static_cast<std::size_t>(series - 1); }
    void Render();
    // Fills the series from the group's records 1..rows_, `members` one column each (a
    // magnitude of three for `magnitude`), with the rows' labels and times.
    void FillByRecords(const DecoderState& state, Group group, const std::vector<int>& members,
                       bool magnitude);
    void ReadTimes() const;  // times_ from sorted_, when still pending
    void FitPlot();
    void UpdateShownDetail();
    void KeepInsideRows();
    double PixelsPerRow() const;

    QCustomPlot* plot_;
    QSharedPointer<RowTicker> ticker_;
    QSharedPointer<QCPAxisTickerDateTime> timeTicker_;
    QCPBarsGroup* barsGroup_ = nullptr;

    // Settings held between drawings.
    qint64 rows_ = 0;
    int columns_ = 1;
    qint64 labelStep_ = 0;
    qint64 zoomDivisor_ = 50;  // the rule's divisor, reused for the visible rows when zoomed
    qint64 automaticUpTo_ = 100;
    ChartType type_ = ChartType::Bars;  // "B" is ticked at start
    std::array<SeriesSettings, kMaxSeries> series_;
    std::array<std::vector<double>, kMaxSeries> grid_;
    std::shared_ptr<RowLabelTexts> rowLabels_;
    SortedPointList sorted_;
    double barWidthRows_ = 0.8;  // in key units: rows, or seconds on the time axis
    const LimitSet* limits_ = nullptr;
    std::array<int, kMaxSeries> parameters_{-1, -1, -1, -1};  // charted in each series
    bool unitAxes_ = false;                                   // an overlay: one value axis per unit
    std::vector<QCPAxis*> extraAxes_;                         // the value axes beside the first
    QStringList axisUnits_;
    bool timeAxis_ = false;
    double passGap_ = 600;
    // Each row's time in seconds since 1970, NaN when unreadable; made from sorted_ when first
    // needed (the time axis, an export).
    mutable std::vector<double> times_;
    mutable bool timesPending_ = false;
    std::optional<std::pair<double, double>> valueRange_;
    bool holdSize_ = false;
    bool singleHeld_ = false;      // the chart held is a single-parameter one
    char separator_ = '.';         // the decimal separator it was drawn with
    std::optional<QString> span_;  // its time-span text
    std::vector<double> keys_;     // each row's key as drawn
    double wholeLower_ = 0.5, wholeUpper_ = 1.5, narrowest_ = 2;  // the zoom's bounds
    double firstKey_ = 0, lastKey_ = 0;                           // the first and last time charted
};

}  // namespace nimbra::ui
