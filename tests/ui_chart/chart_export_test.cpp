// The chart leaving the program: pictures at the chart's size or another, rendered offscreen and
// compared; its plotted data as CSV, compared to the records; the value range set by hand.
#include "ui/chart/chart_export.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "chart_test_support.h"
#include "ui/chart/chart_view.h"

namespace nimbra::ui {
namespace {

using test::AddRecord;

// Two passes three hours apart, and a record without a readable time between them.
DecoderState TwoPasses() {
    DecoderState s;
    const std::pair<const char*, double> records[] = {{"2018-05-01 00:00:00", 3.5},
                                                      {"2018-05-01 00:00:10", 4.15},
                                                      {"no time", 3.9},
                                                      {"2018-05-01 03:00:00", 4.3},
                                                      {"2018-05-01 03:00:10", 3.7}};
    for (const auto& [time, volts] : records)
        AddRecord(s, Group::Wod, time, {{34, volts}, {24, 2 * volts}});
    return s;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The colours a picture holds, roughly: a chart has its axes, bars, legend and text.
int Colours(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

TEST(ChartExport, PicturesAreWrittenAtTheChartsSizeOrTheOneGiven) {
    const DecoderState s = TwoPasses();
    ChartView chart;
    chart.resize(689, 289);
    chart.DrawParameterChart(s, 34, true, '.');
    QTemporaryDir dir;
    const QImage shown = chart.grab().toImage();

    ASSERT_EQ(ExportChart(chart, dir.filePath("a.png")), "");
    const QImage same(dir.filePath("a.png"));
    EXPECT_EQ(same.size(), QSize(689, 289));
    EXPECT_GT(Colours(same), 4);
    ASSERT_EQ(ExportChart(chart, dir.filePath("b.png"), QSize(1200, 800)), "");
    const QImage large(dir.filePath("b.png"));
    EXPECT_EQ(large.size(), QSize(1200, 800));
    EXPECT_GT(Colours(large), 4);
    // The chart on screen keeps its own size and looks as before.
    EXPECT_EQ(chart.Plot()->viewport(), QRect(0, 0, 689, 289));
    EXPECT_EQ(chart.grab().toImage(), shown);

    ASSERT_EQ(ExportChart(chart, dir.filePath("c.svg"), QSize(800, 400)), "");
    const QByteArray svg = ReadAll(dir.filePath("c.svg"));
    EXPECT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 800 400\""));
    EXPECT_TRUE(svg.contains("Battery Volt"));  // the legend, as text
    ASSERT_EQ(ExportChart(chart, dir.filePath("d.pdf")), "");
    EXPECT_TRUE(ReadAll(dir.filePath("d.pdf")).startsWith("%PDF"));

    EXPECT_NE(ExportChart(chart, dir.filePath("e.bmp")), "");
    EXPECT_NE(ExportChart(chart, dir.filePath("f.png"), QSize(10, 10)), "");
    EXPECT_NE(ExportChart(chart, "/nonexistent/folder/g.png"), "");
}

TEST(ChartExport, TheDataIsExactlyWhatIsPlotted) {
    const DecoderState s = TwoPasses();
    LimitSet limits;
    limits.For(34).amberHigh = 4.1;
    limits.For(34).redHigh = 4.2;
    ChartView chart;
    chart.resize(689, 289);
    chart.SetLimits(&limits);
    chart.DrawParameterChart(s, 34, true, '.');
    // The single chart's rows are its points in time order, those without a time last.
    EXPECT_EQ(ChartDataText(chart),
              "row;time (UTC);Battery Volt;Battery Volt band\r\n"
              "1;2018-05-01 00:00:00;3.5;in limits\r\n"
              "2;2018-05-01 00:00:10;4.15;amber\r\n"
              "3;2018-05-01 03:00:00;4.3;red\r\n"
              "4;2018-05-01 03:00:10;3.7;in limits\r\n"
              "5;;3.9;in limits\r\n");
    chart.SetTimeAxis(true);  // the point without a time is not plotted
    EXPECT_EQ(ChartDataText(chart),
              "row;time (UTC);Battery Volt;Battery Volt band\r\n"
              "1;2018-05-01 00:00:00;3.5;in limits\r\n"
              "2;2018-05-01 00:00:10;4.15;amber\r\n"
              "3;2018-05-01 03:00:00;4.3;red\r\n"
              "4;2018-05-01 03:00:10;3.7;in limits\r\n");
    chart.SetTimeAxis(false);
    chart.DrawXyzChart(s, XyzTriple{34, 24, 34});  // a value per series, in record order
    const std::string triple = ChartDataText(chart);
    EXPECT_EQ(triple.substr(triple.find("\r\n3;")),
              "\r\n3;;3.9;in limits;7.8;3.9;in limits\r\n" + triple.substr(triple.find("4;2018")));
}

TEST(ChartExport, TheValueRangeIsSetByHandAndBarsWithLimitsFollowTheValues) {
    const DecoderState s = TwoPasses();
    LimitSet limits;
    ChartView chart;
    chart.resize(689, 289);
    chart.SetLimits(&limits);
    chart.DrawParameterChart(s, 34, true, '.');
    QCPAxis& y = *chart.Plot()->yAxis;
    EXPECT_EQ(y.range().lower, 0);  // bars without limits stand on 0

    limits.For(34).redHigh = 4.2;
    chart.Redraw();
    EXPECT_GT(y.range().lower, 3);  // the bands are not squeezed above 0
    EXPECT_LT(y.range().lower, 3.5);

    chart.SetValueRange(std::pair(1.0, 5.0));
    EXPECT_EQ(y.range(), QCPRange(1, 5));
    chart.DrawParameterChart(s, 34, false, '.');  // kept for the next drawings
    EXPECT_EQ(y.range(), QCPRange(1, 5));
    chart.SetValueRange(std::pair(5.0, 1.0));  // not a range: nothing changes
    EXPECT_EQ(y.range(), QCPRange(1, 5));
    chart.SetValueRange(std::nullopt);
    EXPECT_GT(y.range().lower, 3);
    EXPECT_LT(y.range().upper, 4.5);
}

}  // namespace
}  // namespace nimbra::ui
