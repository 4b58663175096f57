// Overlays of two to four parameters with a value axis per unit, the choice Ctrl-clicks make,
// and the magnetometer's magnitude |B|.
#include "ui/chart/overlay_choice.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>

#include "chart_test_support.h"
#include "ui/chart/chart_view.h"

namespace nimbra::ui {
namespace {

using test::AddRecord;

// NextOverlay(current, held, clicked) gives the next overlay list. held is the single parameter
// already charted, or -1, and joins ahead of the clicked one only when the list is empty and both
// are in the same group. Clicking a listed one removes it unless it is the last. A fifth drops the
// oldest, a parameter of the other group restarts the list with just itself, and 65 (no parameter)
// changes nothing.
TEST(Overlay, CtrlClicksAddTakeOutAndStartAfresh) {
    using V = std::vector<int>;
    struct Case {
        const char* name;
        V current;
        int held, clicked;
        V next;
    };
    const Case cases[] = {
        {"the charted one joins first", {}, 34, 24, {34, 24}},
        {"nothing charted before", {}, -1, 24, {24}},
        {"the charted one clicked again", {}, 34, 34, {34}},
        {"added", {34, 24}, -1, 40, {34, 24, 40}},
        {"taken out", {34, 24, 40}, -1, 24, {34, 40}},
        {"the last one stays", {34}, -1, 34, {34}},
        {"at most four, the oldest goes", {23, 24, 25, 26}, -1, 27, {24, 25, 26, 27}},
        {"the other group starts afresh", {34, 24}, -1, 5, {5}},
        {"a held one of the other group does not join", {}, 5, 24, {24}},
        {"no parameter", {34, 24}, -1, 65, {34, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NextOverlay(c.current, c.held, c.clicked), c.next);
    }
    EXPECT_EQ(MagnetometerTriple(Group::Beacon)->x, 19);
    EXPECT_EQ(MagnetometerTriple(Group::Wod)->x, 47);
}

// Six WOD records one second apart. 49 is 12*i while 47 and 48 stay 3 and 4, so |B| = sqrt(9 + 16
// + 144·i²), giving 5 at i=0 and 13 at i=1. 33 is 100*i, reaching 500 in the last record.
DecoderState WodRecords() {
    DecoderState s;
    for (int i = 0; i < 6; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "2018-05-01 00:00:%02d", i);
        AddRecord(s, Group::Wod, time,
                  {{34, 3.5 + 0.1 * i},
                   {24, 5.0 - i},
                   {29, 20.0 + i},
                   {33, 100.0 * i},
                   {47, 3.0},
                   {48, 4.0},
                   {49, 12.0 * i}});
    }
    return s;
}

TEST(Overlay, HasOneValueAxisPerUnitAndNamesTheUnits) {
    const DecoderState s = WodRecords();
    ChartView chart;
    chart.resize(689, 289);
    // Four series but only three units, so the two volt series share one axis.
    chart.DrawOverlayChart(s, {34, 24, 29, 33});  // V, V, °C, mA
    EXPECT_EQ(chart.SeriesCount(), 4);
    EXPECT_EQ(chart.LegendTexts(),
              QStringList({"Battery Volt (V)", "Solar 1 Volt (V)",
                           QString::fromUtf8("Battery Temp (\u00B0C)"), "System Curr (mA)"}));
    EXPECT_EQ(chart.AxisUnits(), QStringList({"V", QString::fromUtf8("\u00B0C"), "mA"}));
    QCustomPlot& plot = *chart.Plot();
    const QList<QCPAxis*> left = plot.axisRect()->axes(QCPAxis::atLeft);
    ASSERT_EQ(left.size(), 3);
    EXPECT_EQ(left[0]->label(), "V");
    // Each axis spans its own series' values: mA's reaches 500, V's stays below 6.
    EXPECT_GE(left[2]->range().upper, 500);
    EXPECT_LT(left[0]->range().upper, 6);
    // Column(4) is the fourth series (33, mA); its sixth value is 100*5 = 500.
    EXPECT_EQ(chart.Column(4)[5], 500);

    // 5 is in the other group, so only 34 and 24 are drawn; both are volts, so one axis remains.
    chart.DrawOverlayChart(s, {34, 5, 24});  // the other group's parameter is left out
    EXPECT_EQ(chart.SeriesCount(), 2);
    EXPECT_EQ(plot.axisRect()->axes(QCPAxis::atLeft).size(), 1);
    // Drawing a single-parameter chart after an overlay removes the extra axes and the unit
    // labels.
    chart.DrawParameterChart(s, 34, true, '.');  // a single chart has the one axis, untitled
    EXPECT_EQ(plot.axisRect()->axes(QCPAxis::atLeft).size(), 1);
    EXPECT_EQ(plot.yAxis->label(), "");
    EXPECT_TRUE(chart.AxisUnits().isEmpty());
}

TEST(Overlay, TheMagnitudeOfTheMagnetometer) {
    const DecoderState s = WodRecords();
    ChartView chart;
    chart.resize(689, 289);
    chart.DrawMagnitudeChart(s, *MagnetometerTriple(Group::Wod));
    ASSERT_EQ(chart.SeriesCount(), 1);
    EXPECT_EQ(chart.LegendTexts(), QStringList({"|B| (Mag X, Mag Y, Mag Z)"}));
    ASSERT_EQ(chart.Column(1).size(), 6u);
    EXPECT_DOUBLE_EQ(chart.Column(1)[0], 5.0);
    EXPECT_DOUBLE_EQ(chart.Column(1)[1], 13.0);
    // -1 means the magnitude series is tied to no parameter, so no parameter's limits are applied
    // to it.
    EXPECT_EQ(chart.ParameterOf(1), -1);  // no parameter's limits apply
}

}  // namespace
}  // namespace nimbra::ui
