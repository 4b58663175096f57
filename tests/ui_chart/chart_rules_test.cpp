// The chart's plain rules: label steps, row labels, the sorter and the chart-step choice.
#include "ui/chart/chart_rules.h"

#include <gtest/gtest.h>

#include "chart_test_support.h"

namespace nimbra::ui {
namespace {

using test::AddRecord;

// The cases fit an automatic step (0) up to 100 rows for the single chart and 40 for the triple,
// then rows / 50 and rows / 40 rounded half to even: 175 / 50 = 3.5 gives 4, 225 / 50 = 4.5 gives
// 4, 100 / 40 = 2.5 gives 2 and 60 / 40 = 1.5 gives 2.
TEST(ChartRules, LabelStepIsAutomaticUpToTheLimitThenRoundsHalfToEven) {
    struct Case {
        std::int64_t rows, single, triple;
    };
    const Case cases[] = {
        {0, 0, 0},   {40, 0, 0},        {41, 0, 1},          {60, 0, 2},  {100, 0, 2},
        {101, 2, 3}, {125, 2, 3},       {140, 3, 4},         {175, 4, 4}, {150, 3, 4},
        {225, 4, 6}, {32767, 655, 819}, {50000, 1000, 1250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        EXPECT_EQ(SingleChartLabelStep(c.rows), c.single);
        EXPECT_EQ(TripleChartLabelStep(c.rows), c.triple);
    }
}

// The label is up to eight characters from position 11, after the date and its space: fractions
// are cut off, a short time keeps what it has, and 11 characters or fewer give an empty label.
TEST(ChartRules, RowLabelIsTheTimeOfDayOrWhatIsThere) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"2018-05-01 12:34:56", "12:34:56"},
        {"2018-05-01 12:34:56.250", "12:34:56"},
        {"2018-05-01 12:3", "12:3"},
        {"2018-05-01 ", ""},  // 11 characters
        {"05/01/18", ""},
        {"", ""},
    };
    for (const auto& [time, label] : cases) {
        SCOPED_TRACE(time);
        EXPECT_EQ(RowLabelOf(time), label);
    }
}

// Shift or the right flag draws the triple only for an index that belongs to one (20, 53, 64, 45
// here); on any other index the chart is kept, and with neither flag the single chart is drawn.
TEST(ChartRules, ChartStepNeedsANewPressAndAMemberOfATriple) {
    struct Case {
        int index;
        bool shift, right;
        ChartStep step;
    };
    const Case cases[] = {
        {20, true, false, ChartStep::DrawTriple},  {53, true, false, ChartStep::DrawTriple},
        {64, false, true, ChartStep::DrawTriple},  {45, true, true, ChartStep::DrawTriple},
        {18, true, false, ChartStep::Keep},        {5, false, true, ChartStep::Keep},
        {20, false, false, ChartStep::DrawSingle}, {5, false, false, ChartStep::DrawSingle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " shift " << c.shift << " right " << c.right);
        EXPECT_EQ(ChartStepDecision(c.index, c.shift, c.right), c.step);
    }
}

TEST(ChartRules, SorterOrdersByTimeThenValueTextOverTheCurrentRecordsOnly) {
    DecoderState s;
    AddRecord(s, Group::Beacon, "2018-05-01 10:00:02", {{5, 3}});
    AddRecord(s, Group::Beacon, "2018-05-01 10:00:01", {{5, 12.5}});
    AddRecord(s, Group::Beacon, "2018-05-01 10:00:01", {{5, -4}});
    AddRecord(s, Group::Beacon, "2018-05-01 10:00:01", {{5, 100}});
    AddRecord(s, Group::Beacon, "2018-05-01 09:59:59", {{5, 1e-5}});
    // Only the first BeaconCount records are read, so the 09:59:59 record in the fifth slot never
    // appears.
    s.BeaconCount = 4;  // the fifth slot is left over from an earlier load

    // Each item is "time;value", the value written with ',' as decimal separator; records with the
    // same time are ordered by that text.
    std::vector<std::string> items;
    for (const SortedPoint& p : SortedPoints(s, 5, ','))
        items.emplace_back(p.item);
    // Text order: "-4" < "100" < "12,5" (not numeric order).
    EXPECT_EQ(items,
              (std::vector<std::string>{"2018-05-01 10:00:01;-4", "2018-05-01 10:00:01;100",
                                        "2018-05-01 10:00:01;12,5", "2018-05-01 10:00:02;3"}));
}

TEST(ChartRules, ValueTextsReadBackAsWrittenAndATimeWithASemicolonCannotShiftThem) {
    DecoderState s;
    // ';' comes after '-' in character order, so this record sorts second although it was added
    // first.
    AddRecord(s, Group::Wod, "2018;05;01", {{30, -0.25}});
    AddRecord(s, Group::Wod, "2018-05-01 00:00:00", {{30, 1e-5}});
    const auto points = SortedPoints(s, 30, ',');
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].Time(), "2018-05-01 00:00:00");
    // A small value is written in exponent form, and reading it back with ',' as separator gives
    // the same double.
    EXPECT_EQ(points[0].ValueText(), "1E-05");
    EXPECT_EQ(ReadNumberText(points[0].ValueText(), ','), 1e-5);
    EXPECT_EQ(points[1].Time(), "2018;05;01");
    EXPECT_EQ(ReadNumberText(points[1].ValueText(), ','), -0.25);
    // 15 significant digits, as the text holds them.
    EXPECT_EQ(ReadNumberText("0,333333333333333", ','), 0.333333333333333);
}

}  // namespace
}  // namespace nimbra::ui
