// The chart's settings after each kind of drawing, what it keeps between drawings, and what it
// shows on screen.
#include "ui/chart/chart_view.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include "chart_test_support.h"
#include "ui/chart/chart_step.h"
#include "ui/chart/key_state_tracker.h"

namespace nimbra::ui {
namespace {

using test::AddRecord;
using test::AddRecords;

// Parameters 19, 20 and 21, whose triple the legend shows as Mag X, Mag Y and Mag Z.
constexpr XyzTriple kBeaconMag{19, 20, 21};

// A chart at its size in the window (10335 x 4335 twips).
struct Chart {
    ChartView view;
    // 689 x 289 pixels is the twips size divided by 15, the twips per pixel at 96 dpi.
    Chart() { view.resize(689, 289); }
};

// True when a visible plottable is a QCPBars; dense bar charts draw lines instead, which this
// tells apart from the chart type setting.
bool ShowsBars(QCustomPlot& plot) {
    for (int i = 0; i < plot.plottableCount(); ++i)
        if (plot.plottable(i)->visible() && qobject_cast<QCPBars*>(plot.plottable(i))) return true;
    return false;
}

// The label steps follow the single-chart rule, 0 up to 100 rows and rows / 50 after: 101 gives 2,
// 175 gives 4, 40000 gives 800. The three WOD records must not reach a chart of beacon parameter
// 5.
TEST(ChartView, SingleChartSettingsFollowTheRecordCountAndB) {
    struct Case {
        int records;
        bool bars;
        qint64 labelStep;
    };
    const Case cases[] = {
        {1, true, 0}, {100, true, 0}, {101, false, 2}, {175, true, 4}, {40000, false, 800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, bars " << c.bars);
        DecoderState s;
        AddRecords(s, Group::Beacon, c.records);
        AddRecords(s, Group::Wod, 3);
        Chart chart;
        const auto span = chart.view.DrawParameterChart(s, 5, c.bars, '.');
        EXPECT_EQ(chart.view.RowCount(), c.records);  // above 32,767 too: all records
        EXPECT_EQ(chart.view.SeriesCount(), 1);
        EXPECT_EQ(chart.view.LabelStep(), c.labelStep);
        EXPECT_EQ(chart.view.LegendTexts(), QStringList{"EPS Temp 1"});
        EXPECT_EQ(chart.view.Type(), c.bars ? ChartType::Bars : ChartType::Line);
        // A line chart draws its first series with a pen width of 30, bars with 1.
        EXPECT_EQ(chart.view.PenWidth(1), c.bars ? 1 : 30);
        EXPECT_EQ(chart.view.Column(1).size(), static_cast<std::size_t>(c.records));
        EXPECT_EQ(chart.view.SortedItems().size(), static_cast<std::size_t>(c.records));
        EXPECT_EQ(chart.view.RowLabels().front(), "00:00:00");
        ASSERT_TRUE(span);
        // AddRecords times rise with each record, so the span ends at the last record's time.
        EXPECT_EQ(*span, "time span: 2018-05-01 00:00:00 -> " +
                             QString::fromStdString(s.BeaconRecords.Find(c.records)->Time.Str()));
    }
}

// Two records share 12:00:07; the sorter puts -3 before 2 because '-' comes before '2' in text
// order, while the triple keeps the order the records were added in.
TEST(ChartView, SingleChartIsInTimeOrderAndTheTripleInRecordOrder) {
    DecoderState s;
    AddRecord(s, Group::Beacon, "2018-05-01 12:00:09", {{19, 1}, {20, 10}, {21, 100}});
    AddRecord(s, Group::Beacon, "2018-05-01 12:00:07", {{19, 2}, {20, 20}, {21, 200}});
    AddRecord(s, Group::Beacon, "2018-05-01 12:00:07", {{19, -3}, {20, 30}, {21, 300}});
    AddRecord(s, Group::Beacon, "2018-05-01 12:00:08", {{19, 4}, {20, 40}, {21, 400}});
    Chart chart;

    EXPECT_EQ(chart.view.DrawParameterChart(s, 19, true, '.'),
              "time span: 2018-05-01 12:00:07 -> 2018-05-01 12:00:09");
    EXPECT_EQ(chart.view.Column(1), (std::vector<double>{-3, 2, 4, 1}));
    EXPECT_EQ(chart.view.RowLabels(),
              (std::vector<QString>{"12:00:07", "12:00:07", "12:00:08", "12:00:09"}));
    const std::vector<std::string> items = chart.view.SortedItems();

    chart.view.DrawXyzChart(s, kBeaconMag);
    EXPECT_EQ(chart.view.SeriesCount(), 3);
    EXPECT_EQ(chart.view.Column(1), (std::vector<double>{1, 2, -3, 4}));
    EXPECT_EQ(chart.view.Column(2), (std::vector<double>{10, 20, 30, 40}));
    EXPECT_EQ(chart.view.Column(3), (std::vector<double>{100, 200, 300, 400}));
    EXPECT_EQ(chart.view.RowLabels(),
              (std::vector<QString>{"12:00:09", "12:00:07", "12:00:07", "12:00:08"}));
    EXPECT_EQ(chart.view.SortedItems(), items);  // the triple leaves the sorter alone
}

// The triple sets its three fill colours, but the chart type and the first series' pen width stay
// as the single chart drawn before it left them; its label steps follow the triple rule, 0 up to
// 40 rows and rows / 40 after.
TEST(ChartView, TripleChartSetsColoursAndLegendsAndKeepsTypeAndFirstPen) {
    struct Case {
        int records;
        bool bars;
        qint64 labelStep;
    };
    const Case cases[] = {{40, true, 0}, {41, false, 1}, {140, true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, bars " << c.bars);
        DecoderState s;
        AddRecords(s, Group::Wod, c.records);
        Chart chart;
        EXPECT_EQ(chart.view.FillColour(1), QColor(0, 90, 200));  // the default until a triple
        chart.view.DrawParameterChart(s, 30, c.bars, '.');
        chart.view.DrawXyzChart(s, *FindXyzTriple(45));
        EXPECT_EQ(chart.view.RowCount(), c.records);
        EXPECT_EQ(chart.view.SeriesCount(), 3);
        EXPECT_EQ(chart.view.LabelStep(), c.labelStep);
        EXPECT_EQ(chart.view.LegendTexts(), (QStringList{"Gyro X", "Gyro Y", "Gyro Z"}));
        EXPECT_EQ(chart.view.FillColour(1), QColor(70, 130, 180));
        EXPECT_EQ(chart.view.FillColour(2), QColor(34, 139, 34));
        EXPECT_EQ(chart.view.FillColour(3), QColor(176, 48, 96));
        EXPECT_EQ(chart.view.Type(), c.bars ? ChartType::Bars : ChartType::Line);
        EXPECT_EQ(chart.view.PenWidth(1), c.bars ? 1 : 30);
        EXPECT_EQ(chart.view.PenWidth(2), 1);
        EXPECT_EQ(chart.view.PenWidth(3), 1);
        // The single chart sets no colour: it now shows the triple's first colour.
        chart.view.DrawParameterChart(s, 30, c.bars, '.');
        EXPECT_EQ(chart.view.FillColour(1), QColor(70, 130, 180));
        EXPECT_EQ(chart.view.LegendTexts(), QStringList{"Boot Cause"});
    }
}

// Parameter 40 belongs to WOD, which has no records: the drawing returns no span and clears the
// rows, the columns and the five sorted items left by the beacon chart.
TEST(ChartView, GroupWithoutRecordsChartsNothingAndEmptiesTheSorter) {
    DecoderState s;
    AddRecords(s, Group::Beacon, 5);
    Chart chart;
    chart.view.DrawParameterChart(s, 5, true, '.');
    ASSERT_EQ(chart.view.SortedItems().size(), 5u);

    EXPECT_FALSE(chart.view.DrawParameterChart(s, 40, false, '.'));  // no WOD records
    EXPECT_EQ(chart.view.RowCount(), 0);
    EXPECT_TRUE(chart.view.SortedItems().empty());
    EXPECT_TRUE(chart.view.Column(1).empty());
    EXPECT_EQ(chart.view.Type(), ChartType::Line);

    // A triple with no records still sets up its three series.
    chart.view.DrawXyzChart(s, *FindXyzTriple(47));
    EXPECT_EQ(chart.view.RowCount(), 0);
    EXPECT_EQ(chart.view.SeriesCount(), 3);

    // Before any load at all ("B" ticked at start): nothing drawn, nothing thrown.
    DecoderState empty;
    Chart fresh;
    EXPECT_FALSE(fresh.view.DrawParameterChart(empty, 0, true, '.'));
    EXPECT_EQ(fresh.view.RowCount(), 0);
}

// Drawing the parameter chart after a triple goes back to one series, with bars or a line as the
// flag says.
TEST(ChartView, TogglingBReplacesATripleByTheSelectedParametersChart) {
    DecoderState s;
    AddRecords(s, Group::Beacon, 30);
    Chart chart;
    chart.view.DrawParameterChart(s, 20, true, '.');
    chart.view.DrawXyzChart(s, kBeaconMag);
    chart.view.DrawParameterChart(s, 20, false, '.');  // "B" cleared
    EXPECT_EQ(chart.view.SeriesCount(), 1);
    EXPECT_EQ(chart.view.Type(), ChartType::Line);
    EXPECT_EQ(chart.view.LegendTexts(), QStringList{"Mag Y"});
    chart.view.DrawParameterChart(s, 20, true, '.');  // ticked again
    EXPECT_EQ(chart.view.Type(), ChartType::Bars);
    EXPECT_TRUE(ShowsBars(*chart.view.Plot()));
}

// With the records unchanged, SwitchBars returns the same span and keeps the sorter, and it draws
// the parameter's chart even while a triple is shown; after a new record it reads the table again.
TEST(ChartView, SwitchingBRedrawsTheHeldChartAndReadsTheRecordsAgainWhenTheyChanged) {
    DecoderState s;
    AddRecords(s, Group::Beacon, 30);
    Chart chart;
    const auto span = chart.view.DrawParameterChart(s, 20, true, '.');
    const auto items = chart.view.SortedItems();
    EXPECT_EQ(chart.view.SwitchBars(s, 20, false, '.'), span);
    EXPECT_EQ(chart.view.Type(), ChartType::Line);
    EXPECT_FALSE(ShowsBars(*chart.view.Plot()));
    EXPECT_EQ(chart.view.SortedItems(), items);

    chart.view.DrawXyzChart(s, kBeaconMag);
    EXPECT_EQ(chart.view.SwitchBars(s, 20, true, '.'), span);  // the parameter's chart again
    EXPECT_EQ(chart.view.SeriesCount(), 1);
    EXPECT_TRUE(ShowsBars(*chart.view.Plot()));

    AddRecord(s, Group::Beacon, "2018-05-02 00:00:00", {{20, 99.0}});  // a live frame
    EXPECT_EQ(chart.view.SwitchBars(s, 20, false, '.'),
              QString("time span: 2018-05-01 00:00:00 -> 2018-05-02 00:00:00"));
    // Thirty rows from AddRecords plus the live one, whose value 99.0 is written as 99 in the
    // sorted item.
    EXPECT_EQ(chart.view.RowCount(), 31);
    EXPECT_EQ(chart.view.SortedItems().back(), "2018-05-02 00:00:00;99");
}

// 2000 records at 689 pixels leave under a pixel per bar, so the bars are drawn as lines; the
// shown label step 40 is 2000 / 50.
TEST(ChartView, DenseBarsAreDrawnAsLinesAndZoomBringsTheBarsBack) {
    DecoderState s;
    AddRecords(s, Group::Beacon, 2000);
    Chart chart;
    chart.view.DrawParameterChart(s, 5, true, '.');
    QCustomPlot& plot = *chart.view.Plot();
    EXPECT_FALSE(ShowsBars(plot));  // 2000 bars in under 700 px: one line each
    EXPECT_EQ(chart.view.ShownLabelStep(), 40);

    const QCPRange valueRange = plot.yAxis->range();
    const QPointF middle(300, 100);
    // Twenty wheel notches of 120 zoom the time axis in around the pointer until fewer than 100
    // records show, and the bars return with a smaller shown step.
    for (int i = 0; i < 20; ++i) {  // wheel forward: zoom in around the pointer
        QWheelEvent wheel(middle, middle, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&plot, &wheel);
    }
    const QCPRange zoomed = plot.xAxis->range();
    EXPECT_LT(zoomed.size(), 100);
    EXPECT_TRUE(ShowsBars(plot));
    EXPECT_LT(chart.view.ShownLabelStep(), 40);
    EXPECT_EQ(chart.view.LabelStep(), 40);       // the setting stays
    EXPECT_EQ(plot.yAxis->range(), valueRange);  // zoom and pan keep the value axis

    // Sends a mouse event of the given type at a point, with the left button as the event's button
    // and `held` as the buttons down.
    auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons held) {
        QMouseEvent e(type, at, at, Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&plot, &e);
    };
    mouse(QEvent::MouseButtonPress, middle, Qt::LeftButton);  // drag to the right: back in time
    mouse(QEvent::MouseMove, middle + QPointF(200, 40), Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, middle + QPointF(200, 40), Qt::NoButton);
    // Dragging to the right moves the view to earlier records and keeps its width.
    EXPECT_LT(plot.xAxis->range().lower, zoomed.lower);
    EXPECT_DOUBLE_EQ(plot.xAxis->range().size(), zoomed.size());
    EXPECT_EQ(plot.yAxis->range(), valueRange);

    plot.xAxis->setRange(-5000, 9000);  // never beyond the records
    // The clamp holds records 1 to 2000 with half a step at each end.
    EXPECT_DOUBLE_EQ(plot.xAxis->range().lower, 0.5);
    EXPECT_DOUBLE_EQ(plot.xAxis->range().upper, 2000.5);

    plot.xAxis->setRange(100.5, 120.5);
    // A double click restores the full range, where the bars are dense again and lines return.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(300, 100), QPointF(300, 100),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&plot, &doubleClick);
    EXPECT_DOUBLE_EQ(plot.xAxis->range().lower, 0.5);
    EXPECT_DOUBLE_EQ(plot.xAxis->range().upper, 2000.5);
    EXPECT_FALSE(ShowsBars(plot));
}

// RunChartStep returns true when it drew the single chart, false when it drew the triple or kept
// the chart.
TEST(ChartView, ChartStepDrawsTheTripleOnlyOnANewPress) {
    DecoderState s;
    AddRecords(s, Group::Beacon, 10);
    AddRecords(s, Group::Wod, 12);
    Chart chart;
    KeyStateTracker keys;
    QWidget target;
    // Feeds a Shift event straight to the tracker's filter, as if it had come to `target`.
    auto press = [&](QEvent::Type type) {
        QKeyEvent e(type, Qt::Key_Shift, Qt::NoModifier);
        keys.eventFilter(&target, &e);
    };

    EXPECT_TRUE(RunChartStep(chart.view, keys, s, 20, true, '.'));  // no key: single chart
    EXPECT_EQ(chart.view.SeriesCount(), 1);

    press(QEvent::KeyPress);
    EXPECT_FALSE(RunChartStep(chart.view, keys, s, 20, true, '.'));
    EXPECT_EQ(chart.view.LegendTexts(), (QStringList{"Mag X", "Mag Y", "Mag Z"}));

    // Releasing and pressing again makes a new press, but parameter 18 has no triple, so the
    // three-series chart stays.
    press(QEvent::KeyRelease);
    press(QEvent::KeyPress);
    EXPECT_FALSE(RunChartStep(chart.view, keys, s, 18, true, '.'));  // no triple: chart kept
    EXPECT_EQ(chart.view.SeriesCount(), 3);

    // Still held, already reported: the single chart.
    EXPECT_TRUE(RunChartStep(chart.view, keys, s, 45, true, '.'));
    EXPECT_EQ(chart.view.LegendTexts(), QStringList{"Gyro Y"});
}

// Counts pixels of a colour in the picture of the chart.
int PixelsOf(const QImage& image, QColor colour) {
    // Only exact colour matches count, so antialiased edges add nothing.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// 50000 WOD records give dense bars; the triple for 45 keeps the bar type from the first drawing,
// and the line chart after it uses the triple's first colour, as the single chart sets none.
TEST(ChartView, DrawsTheSeriesInTheirColours) {
    DecoderState s;
    AddRecords(s, Group::Wod, 50000);
    Chart chart;
    chart.view.DrawParameterChart(s, 45, true, '.');
    chart.view.DrawXyzChart(s, *FindXyzTriple(45));
    const QImage bars = chart.view.grab().toImage();
    chart.view.DrawParameterChart(s, 45, false, '.');
    const QImage line = chart.view.grab().toImage();
    // Setting NIMBRA_CHART_SNAPSHOTS to a folder saves both pictures there for a look by eye.
    if (const QString folder = qEnvironmentVariable("NIMBRA_CHART_SNAPSHOTS"); !folder.isEmpty()) {
        bars.save(folder + "/triple_bars.png");
        line.save(folder + "/line.png");
    }
    for (QColor c : {QColor(70, 130, 180), QColor(34, 139, 34), QColor(176, 48, 96)}) {
        SCOPED_TRACE(c.name().toStdString());
        EXPECT_GT(PixelsOf(bars, c), 1000);
    }
    EXPECT_GT(PixelsOf(line, QColor(70, 130, 180)), 1000);
}

}  // namespace
}  // namespace nimbra::ui
