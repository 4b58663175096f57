// Draws the held chart settings with QCustomPlot. Bars narrower than about 2 px are drawn as one
// vertical line per record (a QCPGraph in impulse style), which looks the same and stays fast at
// 50,000 records; the switch follows the zoom.
#include "ui/chart/chart_view.h"

#include <qcustomplot.h>

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "ui/chart/chart_limits.h"
#include "ui/chart/chart_rules.h"
#include "ui/chart/row_ticker.h"
#include "ui/chart/time_axis.h"

namespace nimbra::ui {
namespace {

constexpr double kMinBarPixels = 2.0;
constexpr double kBarShareOfRow = 0.8;  // the rest of a row is the gap between neighbours

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString CaptionOf(int index) {
    const std::string_view caption = ParameterCatalogue[static_cast<std::size_t>(index)].caption;
    return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

bool IsParameter(int index) {
    return index >= 0 && index < kParameterCount;
}

// Sorts the points by time (a triple's records stand in record order) and, for `breakAfter` > 0,
// puts a gap (a NaN value, which a line does not cross) between points further apart than that.
void InTimeOrder(QVector<double>& keys, QVector<double>& values, double breakAfter) {
    std::vector<std::pair<double, double>> points;
    points.reserve(static_cast<std::size_t>(keys.size()));
    for (qsizetype i = 0; i < keys.size(); ++i)
        points.emplace_back(keys[i], values[i]);
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    keys.clear();
    values.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0 && breakAfter > 0 && points[i].first - points[i - 1].first > breakAfter) {
            keys << (points[i].first + points[i - 1].first) / 2;
            values << qQNaN();
        }
        keys << points[i].first;
        values << points[i].second;
    }
}

// The usual distance between neighbouring keys (the median gap), 1 when there is none.
double TypicalGap(const std::vector<double>& keys) {
    std::vector<double> sorted;
    sorted.reserve(keys.size());
    for (double k : keys)
        if (std::isfinite(k)) sorted.push_back(k);
    std::sort(sorted.begin(), sorted.end());
    std::vector<double> gaps;
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] > sorted[i - 1]) gaps.push_back(sorted[i] - sorted[i - 1]);
    if (gaps.empty()) return 1;
    auto middle = gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2);
    std::nth_element(gaps.begin(), middle, gaps.end());
    return *middle;
}

}  // namespace

ChartView::ChartView(QWidget* parent)
    : QWidget(parent),
      plot_(new QCustomPlot(this)),
      ticker_(new RowTicker),
      timeTicker_(MakeUtcTicker()),
      rowLabels_(std::make_shared<RowLabelTexts>()) {
    setObjectName("MSChart1");
    setToolTip("graphical value");
    plot_->setAccessibleName(QStringLiteral("chart"));  // the plot takes the focus, not the view

    // Colours a series shows until a triple chart sets its own.
    series_[0].fill = QColor(0, 90, 200);
    series_[1].fill = QColor(200, 40, 40);
    series_[2].fill = QColor(0, 150, 60);
    series_[3].fill = QColor(150, 90, 0);

    ticker_->SetRows(rowLabels_);
    QCPAxis* x = plot_->xAxis;
    x->setTicker(ticker_);
    x->setSubTicks(false);
    x->setTickLabelRotation(-90);  // time-of-day labels stand upright so fifty of them fit
    x->setRange(0.5, 1.5);

    // Legend below the plot, at the left.
    auto* legendRow = new QCPLayoutGrid;
    plot_->plotLayout()->addElement(1, 0, legendRow);
    plot_->plotLayout()->setRowStretchFactor(1, 0.001);
    legendRow->setMargins(QMargins(0, 0, 0, 0));
    legendRow->addElement(0, 0, plot_->legend);
    legendRow->addElement(0, 1, new QCPLayoutElement(plot_));
    legendRow->setColumnStretchFactor(0, 0.001);
    plot_->legend->setFillOrder(QCPLegend::foColumnsFirst);
    plot_->legend->setBorderPen(Qt::NoPen);
    plot_->legend->setBrush(Qt::NoBrush);
    plot_->legend->setVisible(true);

    // Zoom and pan along the time axis only; the value axis keeps the whole range's scale.
    plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot_->axisRect()->setRangeDrag(Qt::Horizontal);
    plot_->axisRect()->setRangeZoom(Qt::Horizontal);
    plot_->setNoAntialiasingOnDrag(true);
    plot_->setPlottingHint(QCP::phFastPolylines);
    // The label cache keeps 16 pictures of label texts, while a chart shows about fifty, other
    // ones at every drawing: drawing the texts straight away is cheaper than filling it.
    plot_->setPlottingHint(QCP::phCacheLabels, false);
    connect(plot_, &QCustomPlot::mouseDoubleClick, this, [this] { ShowWholeRange(); });
    connect(x, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            [this] { KeepInsideRows(); });
    connect(plot_, &QCustomPlot::beforeReplot, this, [this] { UpdateShownDetail(); });
}

ChartView::~ChartView() = default;

void ChartView::resizeEvent(QResizeEvent*) {
    FitPlot();
}

void ChartView::FitPlot() {
    // A widget not yet shown gets its resize events only when first shown, so the plot is also
    // fitted before every replot: drawing and measuring then use the size already set.
    if (holdSize_ || plot_->viewport() == rect()) return;
    plot_->setGeometry(rect());
    plot_->setViewport(rect());
}

std::optional<QString> ChartView::DrawParameterChart(const DecoderState& state, int index,
                                                     bool bars, char decimalSeparator) {
    if (!IsParameter(index)) return std::nullopt;
    rows_ = state.Count(GroupOf(index));
    columns_ = 1;
    series_[0].legend = CaptionOf(index);
    parameters_ = {index, -1, -1, -1};
    unitAxes_ = false;
    labelStep_ = SingleChartLabelStep(rows_);
    automaticUpTo_ = 100;
    zoomDivisor_ = 50;
    type_ = bars ? ChartType::Bars : ChartType::Line;
    series_[0].penWidth = bars ? 1 : 30;

    SortedPointList points = SortedPoints(state, index, decimalSeparator);
    auto labels = std::make_shared<RowLabelTexts>();
    labels->Reserve(points.size());
    for (auto& column : grid_)
        column.clear();
    grid_[0].reserve(points.size());
    for (const SortedPoint p : points) {
        grid_[0].push_back(ReadNumberText(p.ValueText(), decimalSeparator));
        labels->Add(RowLabelOf(p.Time()));
    }
    // The times are read only for the time axis: at a million records they cost a tenth of
    // the drawing.
    times_.clear();
    timesPending_ = true;
    std::optional<QString> span;
    if (!points.empty())
        span =
            "time span: " + Latin1(points.front().Time()) + " -> " + Latin1(points.back().Time());
    sorted_ = std::move(points);
    rowLabels_ = std::move(labels);
    singleHeld_ = true;
    separator_ = decimalSeparator;
    span_ = span;
    Render();
    return span;
}

std::optional<QString> ChartView::SwitchBars(const DecoderState& state, int index, bool bars,
                                             char decimalSeparator) {
    const bool held = singleHeld_ && IsParameter(index) && parameters_[0] == index &&
                      separator_ == decimalSeparator && rows_ == state.Count(GroupOf(index));
    if (unitAxes_ && IsParameter(index) && rows_ == state.Count(GroupOf(index))) {
        type_ = bars ? ChartType::Bars : ChartType::Line;  // an overlay switches in place
        Render();
        return std::nullopt;
    }
    if (!held) return DrawParameterChart(state, index, bars, decimalSeparator);
    type_ = bars ? ChartType::Bars : ChartType::Line;
    series_[0].penWidth = bars ? 1 : 30;
    Render();
    return span_;
}

void ChartView::DrawXyzChart(const DecoderState& state, XyzTriple triple) {
    const std::vector<int> members{triple.x, triple.y, triple.z};
    if (!std::all_of(members.begin(), members.end(), IsParameter)) return;
    series_[0].fill = QColor(70, 130, 180);
    series_[1].fill = QColor(34, 139, 34);
    series_[2].fill = QColor(176, 48, 96);
    for (std::size_t s = 0; s < members.size(); ++s)
        series_[s].legend = CaptionOf(members[s]);
    unitAxes_ = false;
    FillByRecords(state, GroupOf(triple.x), members, false);
}

void ChartView::DrawOverlayChart(const DecoderState& state, const std::vector<int>& parameters) {
    std::vector<int> members;
    for (int p : parameters)
        if (IsParameter(p) && members.size() < kMaxSeries &&
            (members.empty() || GroupOf(p) == GroupOf(members.front())) &&
            std::find(members.begin(), members.end(), p) == members.end())
            members.push_back(p);
    if (members.size() < 2) return;
    static const QColor kColours[kMaxSeries] = {QColor(0, 90, 200), QColor(200, 40, 40),
                                                QColor(0, 150, 60), QColor(150, 90, 0)};
    for (std::size_t s = 0; s < members.size(); ++s) {
        const std::string_view unit = ParameterCatalogue[static_cast<std::size_t>(members[s])].unit;
        series_[s].fill = kColours[s];
        series_[s].legend = CaptionOf(members[s]);
        if (!unit.empty())
            series_[s].legend +=
                " (" + QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size())) + ")";
    }
    unitAxes_ = true;
    FillByRecords(state, GroupOf(members.front()), members, false);
}

void ChartView::DrawMagnitudeChart(const DecoderState& state, XyzTriple triple) {
    const std::vector<int> members{triple.x, triple.y, triple.z};
    if (!std::all_of(members.begin(), members.end(), IsParameter)) return;
    series_[0].fill = QColor(70, 130, 180);
    series_[0].legend = QStringLiteral("|B| (%1, %2, %3)")
                            .arg(CaptionOf(triple.x), CaptionOf(triple.y), CaptionOf(triple.z));
    unitAxes_ = false;
    FillByRecords(state, GroupOf(triple.x), members, true);
}

void ChartView::FillByRecords(const DecoderState& state, Group group,
                              const std::vector<int>& members, bool magnitude) {
    rows_ = state.Count(group);
    columns_ = magnitude ? 1 : static_cast<int>(members.size());
    labelStep_ = TripleChartLabelStep(rows_);
    automaticUpTo_ = 40;
    zoomDivisor_ = 40;
    parameters_ = {-1, -1, -1, -1};
    if (!magnitude) std::copy(members.begin(), members.end(), parameters_.begin());

    auto labels = std::make_shared<RowLabelTexts>();
    labels->Reserve(static_cast<std::size_t>(rows_));
    for (auto& column : grid_) {
        column.clear();
        column.reserve(static_cast<std::size_t>(rows_));
    }
    times_.clear();
    times_.reserve(static_cast<std::size_t>(rows_));
    for (qint64 r = 1; r <= rows_; ++r) {
        const TelemetryRecord* record = state.ValidRecord(group, r);
        if (record == nullptr) record = &TelemetryRecord::Empty();
        if (magnitude) {
            double sum = 0;
            for (int m : members) {
                const double v = record->Value[static_cast<std::size_t>(m)];
                sum += v * v;
            }
            grid_[0].push_back(std::sqrt(sum));
        } else {
            for (std::size_t s = 0; s < members.size(); ++s)
                grid_[s].push_back(record->Value[static_cast<std::size_t>(members[s])]);
        }
        labels->Add(RowLabelOf(record->Time));
        times_.push_back(UtcSeconds(record->Time));
    }
    rowLabels_ = std::move(labels);
    timesPending_ = false;
    singleHeld_ = false;
    Render();
}

QStringList ChartView::AxisUnits() const {
    return axisUnits_;
}

void ChartView::SetTimeAxis(bool on) {
    if (on == timeAxis_) return;
    timeAxis_ = on;
    Render();
}

void ChartView::SetPassGap(double seconds) {
    if (!(seconds > 0) || seconds == passGap_) return;
    passGap_ = seconds;
    if (timeAxis_ && type_ == ChartType::Line) Render();
}

void ChartView::ReadTimes() const {
    if (!timesPending_) return;
    times_.reserve(sorted_.size());
    for (const SortedPoint p : sorted_)
        times_.push_back(UtcSeconds(p.Time()));
    timesPending_ = false;
}

void ChartView::SetValueRange(std::optional<std::pair<double, double>> range) {
    if (range && !(range->first < range->second)) return;
    valueRange_ = range;
    Render();
}

std::vector<std::size_t> ChartView::PlottedRows() const {
    std::vector<std::size_t> rows;
    rows.reserve(keys_.size());
    for (std::size_t r = 0; r < keys_.size(); ++r)
        if (!std::isnan(keys_[r])) rows.push_back(r);
    if (timeAxis_)
        std::stable_sort(rows.begin(), rows.end(),
                         [this](std::size_t a, std::size_t b) { return keys_[a] < keys_[b]; });
    return rows;
}

std::optional<std::int64_t> ChartView::RowTimeMs(std::size_t row) const {
    ReadTimes();
    if (row >= times_.size() || !std::isfinite(times_[row])) return std::nullopt;
    return std::llround(times_[row] * 1000);
}

std::vector<QString> ChartView::RowLabels() const {
    return rowLabels_->All();
}

QStringList ChartView::LegendTexts() const {
    QStringList texts;
    for (int s = 0; s < columns_; ++s)
        texts << series_[static_cast<std::size_t>(s)].legend;
    return texts;
}

void ChartView::Render() {
    plot_->clearPlottables();
    plot_->clearItems();
    delete barsGroup_;
    barsGroup_ = nullptr;
    ticker_->SetRows(rowLabels_);

    QCPAxis* x = plot_->xAxis;
    const auto rowCount = static_cast<std::size_t>(rows_);
    keys_.assign(rowCount, qQNaN());
    double gap = 1;
    if (timeAxis_) ReadTimes();
    if (timeAxis_) {
        x->setTicker(timeTicker_);
        x->setTickLabelRotation(0);
        x->setLabel(QStringLiteral("UTC"));
        std::copy_n(times_.begin(), std::min(rowCount, times_.size()), keys_.begin());
        gap = TypicalGap(keys_);
        double first = qInf(), last = -qInf();
        for (double k : keys_)
            if (std::isfinite(k)) first = std::min(first, k), last = std::max(last, k);
        if (!(first <= last)) first = last = 0;
        firstKey_ = first;
        lastKey_ = last;
        wholeLower_ = first - gap / 2;
        wholeUpper_ = last + gap / 2;
        narrowest_ = std::min(2 * gap, wholeUpper_ - wholeLower_);
    } else {
        x->setTicker(ticker_);
        x->setTickLabelRotation(-90);
        x->setLabel(QString());
        for (std::size_t r = 0; r < rowCount; ++r)
            keys_[r] = static_cast<double>(r + 1);
        wholeLower_ = 0.5;
        wholeUpper_ = std::max<double>(1.0, static_cast<double>(rows_)) + 0.5;
        narrowest_ = std::min(2.0, wholeUpper_ - wholeLower_);
    }

    const bool bars = type_ == ChartType::Bars;
    barWidthRows_ = kBarShareOfRow * gap / columns_;
    if (bars && columns_ > 1) {
        barsGroup_ = new QCPBarsGroup(plot_);
        barsGroup_->setSpacingType(QCPBarsGroup::stAbsolute);
        barsGroup_->setSpacing(0);
    }
    // Bars stand on 0 unless limits are shown: then the range follows the values, as a line's
    // does, so that the bands are not squeezed into a strip above 0.
    bool anyLimits = false;
    for (int s = 0; s < columns_ && limits_; ++s) {
        const int p = parameters_[static_cast<std::size_t>(s)];
        anyLimits = anyLimits || (IsParameter(p) && limits_->For(p).Any());
    }
    const bool fromZero = bars && !anyLimits;
    // The value axis of each series: the one axis, or one per unit for an overlay.
    for (QCPAxis* axis : extraAxes_)
        plot_->axisRect()->removeAxis(axis);
    extraAxes_.clear();
    axisUnits_.clear();
    std::array<int, kMaxSeries> axisOf{};
    std::vector<QCPAxis*> axes{plot_->yAxis};
    for (int s = 0; s < columns_ && unitAxes_; ++s) {
        const int p = parameters_[static_cast<std::size_t>(s)];
        const std::string_view u = IsParameter(p)
                                       ? ParameterCatalogue[static_cast<std::size_t>(p)].unit
                                       : std::string_view();
        const QString unit = QString::fromUtf8(u.data(), static_cast<qsizetype>(u.size()));
        qsizetype at = axisUnits_.indexOf(unit);
        if (at < 0) {
            at = axisUnits_.size();
            axisUnits_ << unit;
            if (at > 0) {
                QCPAxis* axis = plot_->axisRect()->addAxis(QCPAxis::atLeft);
                axis->setLabel(unit);
                extraAxes_.push_back(axis);
                axes.push_back(axis);
            }
        }
        axisOf[static_cast<std::size_t>(s)] = static_cast<int>(at);
    }
    plot_->yAxis->setLabel(unitAxes_ ? axisUnits_.value(0) : QString());
    std::vector<double> lows(axes.size(), fromZero ? 0 : qInf()),
        highs(axes.size(), fromZero ? 0 : -qInf());
    for (int s = 0; s < columns_; ++s) {
        const SeriesSettings& settings = series_[static_cast<std::size_t>(s)];
        const auto a = static_cast<std::size_t>(axisOf[static_cast<std::size_t>(s)]);
        QCPAxis* valueAxis = axes[a];
        double& low = lows[a];
        double& high = highs[a];
        const std::vector<double>& column = grid_[static_cast<std::size_t>(s)];
        QVector<double> keys, values;
        keys.reserve(static_cast<qsizetype>(column.size()));
        values.reserve(static_cast<qsizetype>(column.size()));
        for (std::size_t r = 0; r < std::min(column.size(), keys_.size()); ++r) {
            if (std::isnan(keys_[r])) continue;  // no readable time
            const double v = column[r];
            keys << keys_[r];
            values << v;
            if (!std::isfinite(v)) continue;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        if (timeAxis_) InTimeOrder(keys, values, bars ? 0 : passGap_);
        const QPen pen(settings.fill, PenPixels(settings.penWidth));
        if (!bars) {
            QCPGraph* line = plot_->addGraph(plot_->xAxis, valueAxis);
            line->setName(settings.legend);
            line->setPen(pen);
            line->setAdaptiveSampling(true);  // a million records draw as fast as a few
            line->setData(keys, values, true);
            continue;
        }
        auto* bar = new QCPBars(plot_->xAxis, valueAxis);
        bar->setName(settings.legend);
        bar->setPen(QPen(settings.fill.darker(130), PenPixels(settings.penWidth)));
        bar->setBrush(settings.fill);
        bar->setWidth(barWidthRows_);
        bar->setAntialiased(false);
        bar->setAntialiasedFill(false);
        if (barsGroup_) bar->setBarsGroup(barsGroup_);
        bar->setData(keys, values, true);

        // The stand-in for bars too narrow to see: side by side like the grouped bars.
        const double offset = (s - (columns_ - 1) / 2.0) * barWidthRows_;
        QVector<double> shifted(keys);
        for (double& k : shifted)
            k += offset;
        QCPGraph* impulse = plot_->addGraph(plot_->xAxis, valueAxis);
        impulse->setLineStyle(QCPGraph::lsImpulse);
        impulse->setPen(QPen(settings.fill, 1));
        impulse->setAntialiased(false);
        impulse->removeFromLegend();
        impulse->setData(shifted, values, true);
    }
    for (std::size_t a = 0; a < axes.size(); ++a) {
        double low = lows[a], high = highs[a];
        if (!(low <= high)) low = high = 0;  // no finite value
        const double margin = high > low ? (high - low) * 0.05 : 1.0;
        axes[a]->setRange(low - (fromZero && low == 0 ? 0 : margin), high + margin);
    }
    if (valueRange_) plot_->yAxis->setRange(valueRange_->first, valueRange_->second);
    if (limits_) {
        // Bands and lines stand on the first value axis: its series' limits are shown.
        std::vector<LimitedSeries> limited;
        for (int s = 0; s < columns_; ++s) {
            const int p = parameters_[static_cast<std::size_t>(s)];
            if (!IsParameter(p) || axisOf[static_cast<std::size_t>(s)] != 0) continue;
            limited.push_back({&limits_->For(p), &grid_[static_cast<std::size_t>(s)],
                               bars ? (s - (columns_ - 1) / 2.0) * barWidthRows_ : 0.0,
                               bars ? barWidthRows_ : 0.0, &keys_});
        }
        DrawLimitMarks(*plot_, limited);
    }
    ShowWholeRange();
}

void ChartView::ShowWholeRange() {
    plot_->xAxis->setRange(wholeLower_, wholeUpper_);
    plot_->replot();
}

void ChartView::KeepInsideRows() {
    const double first = wholeLower_, last = wholeUpper_;
    QCPRange range = plot_->xAxis->range();
    const double size = std::clamp(range.size(), narrowest_, last - first);
    double lower = std::clamp(range.lower, first, last - size);
    if (lower != range.lower || size != range.size())
        plot_->xAxis->setRange(lower, lower + size);  // re-enters once, then in range
}

double ChartView::PixelsPerRow() const {
    const int width = std::max(1, plot_->axisRect()->width());
    return width / std::max(1e-9, plot_->xAxis->range().size());
}

qint64 ChartView::ShownLabelStep() const {
    if (rows_ == 0) return 0;
    const double visible = plot_->xAxis->range().size();
    const int spacing = QFontMetrics(plot_->xAxis->tickLabelFont()).height() + 2;
    const auto byRoom =
        std::max<qint64>(1, static_cast<qint64>(std::ceil(spacing / PixelsPerRow())));
    if (labelStep_ == 0) return byRoom;
    if (visible >= static_cast<double>(rows_) - 1e-6) return labelStep_;
    // Zoomed in: the same rule over the visible rows, never coarser than the whole range's.
    const qint64 zoomed = LabelStepFor(std::llround(visible), automaticUpTo_, zoomDivisor_);
    return std::min(labelStep_, zoomed > 0 ? zoomed : byRoom);
}

void ChartView::UpdateShownDetail() {
    // The label step and the bar style depend on the width of the plot area, which the replot
    // only knows after its layout pass: lay out once ahead with the current size.
    FitPlot();
    if (timeAxis_) {
        // The records shown, not the margin around them, decide whether dates are needed.
        const QCPRange shown = plot_->xAxis->range();
        ShowDatesFor(*timeTicker_,
                     QCPRange(std::max(shown.lower, firstKey_), std::min(shown.upper, lastKey_)));
    }
    // The pass measures the labels the ticker makes now, and a step left from a shorter chart (1
    // at first) would measure every row's label. The step for the last layout's width is near
    // enough: the x labels only set the bottom margin, not the width measured here.
    ticker_->SetStep(ShownLabelStep());
    QCPLayout* layout = plot_->plotLayout();
    for (auto phase :
         {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
        layout->update(phase);
    ticker_->SetStep(ShownLabelStep());
    if (type_ != ChartType::Bars) return;
    const bool dense = barWidthRows_ * PixelsPerRow() < kMinBarPixels;
    for (int i = 0; i < plot_->plottableCount(); ++i) {
        QCPAbstractPlottable* p = plot_->plottable(i);
        if (IsLimitMark(p)) continue;
        p->setVisible(qobject_cast<QCPBars*>(p) ? !dense : dense);
    }
}

}  // namespace nimbra::ui
