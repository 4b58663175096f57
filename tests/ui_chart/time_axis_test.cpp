// The chart against the records' UTC times: the time texts read, the date-time axis and its keys,
// the marks and zoom bounds that follow them, and the remembered menu item.
#include "ui/chart/time_axis.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QSettings>
#include <cmath>
#include <tuple>

#include "chart_test_support.h"
#include "ui/chart/chart_limits.h"
#include "ui/chart/chart_view.h"
#include "ui/chart/row_ticker.h"
#include "ui/chart/time_axis_option.h"

namespace nimbra::ui {
namespace {

using test::AddRecord;

// Unix seconds for that instant.
constexpr double kMay1st2018 = 1525132800;  // 2018-05-01 00:00:00 UTC
// The beacon's magnetometer X, Y and Z parameters; 19 matches MagnetometerTriple(Group::Beacon)->x
// in the overlay tests.
constexpr XyzTriple kBeaconMag{19, 20, 21};

// UtcSeconds accepts only "yyyy-MM-dd HH:mm:ss" and returns NaN for anything else. That covers a
// missing time part, a T separator, 30 February, hour 24, fractional seconds and non-digits. For
// example, 12:34:56 is 12·3600 + 34·60 + 56 = 45296 seconds.
TEST(TimeAxis, ReadsUtcTimeTextsAndNothingElse) {
    const std::pair<const char*, double> cases[] = {
        {"1970-01-01 00:00:00", 0},
        {"2018-05-01 00:00:00", kMay1st2018},
        {"2018-05-01 12:34:56", kMay1st2018 + 45296},
        {"2024-02-29 23:59:59", 1709251199},
        {"", NAN},
        {"2018-05-01", NAN},
        {"2018-05-01T00:00:00", NAN},
        {"2018-02-30 00:00:00", NAN},
        {"2018-05-01 24:00:00", NAN},
        {"2018-05-01 00:00:00.5", NAN},
        {"20x8-05-01 00:00:00", NAN},
    };
    for (const auto& [text, seconds] : cases) {
        SCOPED_TRACE(text);
        const double got = UtcSeconds(text);
        if (std::isnan(seconds))
            EXPECT_TRUE(std::isnan(got));
        else
            EXPECT_EQ(got, seconds);
    }
}

// Two passes three hours apart, and a record without a readable time between them.
DecoderState TwoPasses() {
    // The passes lie 10800 s (three hours) apart; within each pass the records are 10 s apart.
    DecoderState s;
    for (const char* time : {"2018-05-01 00:00:00", "2018-05-01 00:00:10", "no time",
                             "2018-05-01 03:00:00", "2018-05-01 03:00:10"})
        AddRecord(s, Group::Beacon, time, {{5, 7.0}, {19, 1.0}, {20, 2.0}, {21, 3.0}});
    return s;
}

// The keys of the points with a value (a line's breaks have none).
QVector<double> KeysOf(const QCPAbstractPlottable* p, int* breaks = nullptr) {
    // A point with a NaN value is a break in a line and is counted in breaks, if given, instead of
    // being returned as a key.
    QVector<double> keys;
    auto add = [&](double key, double value) {
        if (!std::isnan(value))
            keys << key;
        else if (breaks)
            ++*breaks;
    };
    // Only bars and graphs are read; any other plottable gives no keys.
    if (auto* bars = qobject_cast<const QCPBars*>(p))
        for (const auto& d : *bars->data())
            add(d.key, d.value);
    if (auto* graph = qobject_cast<const QCPGraph*>(p))
        for (const auto& d : *graph->data())
            add(d.key, d.value);
    return keys;
}

TEST(TimeAxis, ChartsTheRecordsAtTheirTimesOnAUtcDateTimeAxis) {
    const DecoderState s = TwoPasses();
    const QVector<double> times{kMay1st2018, kMay1st2018 + 10, kMay1st2018 + 10800,
                                kMay1st2018 + 10810};
    for (const bool bars : {true, false}) {
        SCOPED_TRACE(bars ? "bars" : "line");
        ChartView chart;
        chart.resize(689, 289);
        chart.SetTimeAxis(true);
        chart.DrawParameterChart(s, 5, bars, '.');
        QCustomPlot& plot = *chart.Plot();
        auto ticker = plot.xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>();
        ASSERT_TRUE(ticker);
        EXPECT_EQ(ticker->dateTimeSpec(), Qt::UTC);
        int breaks = 0;
        EXPECT_EQ(KeysOf(plot.plottable(0), &breaks), times);  // "no time" left out
        // The line gets one NaN break between the passes. The bars have none, but still leave out
        // the record with no time.
        EXPECT_EQ(breaks, bars ? 0 : 1);  // the line does not cross the hours between passes
        EXPECT_LE(plot.xAxis->range().lower, times.front());
        EXPECT_GE(plot.xAxis->range().upper, times.back());

        // An XYZ chart also leaves out the untimed record, so each of its series has four keys.
        chart.DrawXyzChart(s, kBeaconMag);
        for (int i = 0; i < plot.plottableCount(); ++i)
            EXPECT_EQ(KeysOf(plot.plottable(i)).size(), 4);
    }
}

TEST(TimeAxis, TheRowChartStaysTheDefaultAndComesBack) {
    const DecoderState s = TwoPasses();
    ChartView chart;
    chart.resize(689, 289);
    EXPECT_FALSE(chart.TimeAxis());
    chart.DrawParameterChart(s, 5, true, '.');
    QCustomPlot& plot = *chart.Plot();
    // Without the time axis the keys are row numbers 1–5, including the record with no readable
    // time.
    const QVector<double> rows{1, 2, 3, 4, 5};
    EXPECT_TRUE(plot.xAxis->ticker().dynamicCast<RowTicker>());
    EXPECT_EQ(KeysOf(plot.plottable(0)), rows);

    chart.SetTimeAxis(true);
    EXPECT_TRUE(plot.xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>());
    chart.SetTimeAxis(false);
    EXPECT_TRUE(plot.xAxis->ticker().dynamicCast<RowTicker>());
    EXPECT_EQ(plot.xAxis->tickLabelRotation(), -90);
    EXPECT_EQ(KeysOf(plot.plottable(0)), rows);
    // Half a row of room on each side of rows 1 to 5.
    EXPECT_DOUBLE_EQ(plot.xAxis->range().lower, 0.5);
    EXPECT_DOUBLE_EQ(plot.xAxis->range().upper, 5.5);
}

TEST(TimeAxis, ZoomStaysWithinTheTimesAndADoubleClickShowsThemAll) {
    const DecoderState s = TwoPasses();
    ChartView chart;
    chart.resize(689, 289);
    chart.SetTimeAxis(true);
    chart.DrawParameterChart(s, 5, true, '.');
    QCustomPlot& plot = *chart.Plot();
    const QCPRange whole = plot.xAxis->range();
    // A range far beyond the records is clamped back to the whole span.
    plot.xAxis->setRange(0, 4e9);
    EXPECT_EQ(plot.xAxis->range(), whole);
    // The narrowest allowed span is 20 s, twice the 10 s between neighbouring records.
    plot.xAxis->setRange(kMay1st2018 + 1, kMay1st2018 + 1.5);  // never narrower than two gaps
    EXPECT_DOUBLE_EQ(plot.xAxis->range().size(), 20);

    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(300, 100), QPointF(300, 100),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&plot, &doubleClick);
    EXPECT_EQ(plot.xAxis->range(), whole);
}

TEST(TimeAxis, LimitMarksStandAtTheRecordsTimes) {
    DecoderState s = TwoPasses();
    LimitSet limits;
    // Every record's value is 7.0, above the red limit of 5.0.
    limits.For(5).redHigh = 5.0;  // every value is red
    ChartView chart;
    chart.resize(689, 289);
    chart.SetLimits(&limits);
    chart.SetTimeAxis(true);
    chart.DrawParameterChart(s, 5, false, '.');
    QCustomPlot& plot = *chart.Plot();
    int marks = 0;
    for (int i = 0; i < plot.plottableCount(); ++i) {
        if (!IsLimitMark(plot.plottable(i))) continue;
        ++marks;
        // The single limit-mark plottable carries the same timed keys as the series at index 0.
        EXPECT_EQ(KeysOf(plot.plottable(i)), KeysOf(plot.plottable(0)));
    }
    EXPECT_EQ(marks, 1);
    // A picture is saved only when NIMBRA_CHART_SNAPSHOTS names a folder.
    if (const QString folder = qEnvironmentVariable("NIMBRA_CHART_SNAPSHOTS"); !folder.isEmpty())
        chart.grab().save(folder + "/time_axis_limits.png");
}

TEST(TimeAxis, LabelsCarryTheDateWhenTheShownSpanCrossesADay) {
    // TickFormatFor shows the time alone within a day, adds the date on a second line when the
    // span crosses midnight, and shows the date alone over years.
    const std::tuple<const char*, double, double, const char*> cases[] = {
        {"within a day", kMay1st2018 + 60, kMay1st2018 + 7200, "HH:mm:ss"},
        {"across midnight", kMay1st2018 - 60, kMay1st2018 + 60, "HH:mm:ss\nyyyy-MM-dd"},
        {"years", kMay1st2018, kMay1st2018 + 6 * 365 * 86400.0, "yyyy-MM-dd"},
    };
    for (const auto& [name, lower, upper, format] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TickFormatFor(QCPRange(lower, upper)), QString::fromLatin1(format));
    }
    const DecoderState s = TwoPasses();
    ChartView chart;
    chart.resize(689, 289);
    chart.SetTimeAxis(true);
    chart.DrawParameterChart(s, 5, true, '.');
    QCustomPlot& plot = *chart.Plot();
    // The axis is titled "UTC" while the time axis is on, and left untitled on the row chart.
    EXPECT_EQ(plot.xAxis->label(), "UTC");
    EXPECT_EQ(plot.xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>()->dateTimeFormat(),
              "HH:mm:ss");
    chart.SetTimeAxis(false);
    EXPECT_EQ(plot.xAxis->label(), "");
}

// Records of three passes: 5 minutes apart inside a pass, 11 minutes and a year between them.
TEST(TimeAxis, ALineIsBrokenWhereRecordsLieFurtherApartThanThePassGap) {
    // The records are 300 s, then 660 s, then a year apart. A line breaks only where the spacing
    // is greater than the gap. The default 600 and also 300 break twice (300 is not greater than
    // 300), 299 breaks three times, and 1e9 not at all.
    DecoderState s;
    for (const char* time : {"2018-05-01 00:00:00", "2018-05-01 00:05:00", "2018-05-01 00:16:00",
                             "2019-05-01 00:00:00"})
        AddRecord(s, Group::Beacon, time, {{5, 7.0}});
    ChartView chart;
    chart.resize(689, 289);
    chart.SetTimeAxis(true);
    EXPECT_EQ(chart.PassGap(), 600);
    const std::pair<double, int> cases[] = {{600, 2}, {300, 2}, {299, 3}, {1e9, 0}};
    for (const auto& [gap, breaks] : cases) {
        SCOPED_TRACE(gap);
        chart.SetPassGap(gap);
        chart.DrawParameterChart(s, 5, false, '.');
        int found = 0;
        KeysOf(chart.Plot()->plottable(0), &found);
        EXPECT_EQ(found, breaks);
        chart.DrawParameterChart(s, 5, true, '.');  // bars stay bars, never broken
        found = 0;
        KeysOf(chart.Plot()->plottable(0), &found);
        EXPECT_EQ(found, 0);
    }
}

TEST(TimeAxis, IsOnByDefaultForTheArchiveAndLiveAndRememberedPerKindOfLoad) {
    // Capture files and archive/live loads each keep their own stored choice. Both are removed at
    // the start and the end, so no earlier run affects this test.
    const QString files = QString::fromLatin1(kChartTimeAxisKey),
                  archive = QString::fromLatin1(kChartTimeAxisArchiveKey);
    QSettings().remove(files);
    QSettings().remove(archive);
    ChartView chart;
    QAction* item = AddTimeAxisOption(chart);
    TimeAxisChoice* choice = TimeAxisChoiceOf(chart);
    ASSERT_TRUE(choice);
    EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+U"));
    QCheckBox box;
    choice->AddBox(&box);
    // Before UseFor is called, the box shows off.
    EXPECT_FALSE(box.isChecked());

    // With nothing stored, archive or live data turns the time axis on.
    choice->UseFor(ChartOrigin::ArchiveOrLive);
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(box.isChecked());
    EXPECT_TRUE(chart.TimeAxis());
    box.setChecked(false);  // the box is the item
    EXPECT_FALSE(item->isChecked());
    EXPECT_FALSE(chart.TimeAxis());
    // Unchecking the box wrote false under the archive key.
    EXPECT_FALSE(QSettings().value(archive).toBool());

    // Capture files have nothing stored, so they start with the time axis off.
    choice->UseFor(ChartOrigin::CaptureFiles);
    EXPECT_FALSE(chart.TimeAxis());
    item->setChecked(true);
    choice->UseFor(ChartOrigin::ArchiveOrLive);
    // Archive or live loads read their own stored false, not the true just set for files.
    EXPECT_FALSE(chart.TimeAxis());
    choice->UseFor(ChartOrigin::CaptureFiles);
    EXPECT_TRUE(chart.TimeAxis());
    QSettings().remove(files);
    QSettings().remove(archive);
}

// Both ChartViews read the same stored key; checking the item in the first makes the second start
// checked.
TEST(TimeAxis, TheMenuItemIsOffAtFirstAndRemembered) {
    QSettings().remove(QString::fromLatin1(kChartTimeAxisKey));
    {
        ChartView chart;
        QAction* item = AddTimeAxisOption(chart);
        EXPECT_EQ(item->text(), "Time Axis (UTC)");
        EXPECT_TRUE(item->isCheckable());
        EXPECT_FALSE(item->isChecked());
        EXPECT_FALSE(chart.TimeAxis());
        // The item is added to the chart's actions, which lets its Ctrl+U shortcut reach the
        // chart.
        EXPECT_TRUE(chart.actions().contains(item));
        item->setChecked(true);
        EXPECT_TRUE(chart.TimeAxis());
    }
    ChartView next;
    EXPECT_TRUE(AddTimeAxisOption(next)->isChecked());
    EXPECT_TRUE(next.TimeAxis());
    QSettings().remove(QString::fromLatin1(kChartTimeAxisKey));
}

}  // namespace
}  // namespace nimbra::ui
