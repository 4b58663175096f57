// A load checked against limits: the alert lines and their order, the summary, and the search
// for the next record out of limits with its wrapping and its "none".
#include "limits/limit_scan.h"

#include <gtest/gtest.h>

#include <vector>

namespace nimbra {
namespace {

constexpr int kBattVolt = 34, kEpsTemp1 = 5, kSolar0 = 1;

// Three WOD and three beacon records; slot 4 holds an older load's out-of-limits values.
DecoderState SmallLoad() {
    DecoderState s(8);
    const double volts[] = {3.1, 3.6, 2.9, 1.0};
    const double temps[] = {20, 61.5, 75, 99};
    for (int n = 1; n <= 4; ++n) {
        TelemetryRecord& w = s.WodRecords.HandSlot(n);
        w.Time = "2026-12-12 21:04:0" + std::to_string(n);
        s.WodRecords.Set(w, kBattVolt, volts[n - 1]);
        TelemetryRecord& b = s.BeaconRecords.HandSlot(n);
        b.Time = "2026-12-12 21:05:1" + std::to_string(n);
        s.BeaconRecords.Set(b, kEpsTemp1, temps[n - 1]);
        s.BeaconRecords.Set(b, kSolar0, n == 1 ? 9 : 1);
    }
    s.WodCount = 3;
    s.BeaconCount = 3;
    return s;
}

LimitSet SmallLimits() {
    LimitSet l;
    l.For(kBattVolt) = {3.0, 3.2, std::nullopt, std::nullopt};
    l.For(kEpsTemp1) = {std::nullopt, std::nullopt, 60.0, 70.0};
    l.For(kSolar0).amberHigh = 8;
    return l;
}

TEST(LimitScan, AlertLinesWodFirstInRecordOrderParametersAscending) {
    const DecoderState s = SmallLoad();
    std::vector<std::string> lines;
    ForEachAlert(s, SmallLimits(), [&](const LimitAlert& a) {
        lines.push_back(AlertLine(a));
        return true;
    });
    const std::vector<std::string> expected = {
        "LIMIT;wod;1;2026-12-12 21:04:01;34;Battery Volt;3.1;amber;low;3.2",
        "LIMIT;wod;3;2026-12-12 21:04:03;34;Battery Volt;2.9;red;low;3",
        "LIMIT;beacon;1;2026-12-12 21:05:11;1;Solar 0 Volt;9;amber;high;8",
        "LIMIT;beacon;2;2026-12-12 21:05:12;5;EPS Temp 1;61.5;amber;high;60",
        "LIMIT;beacon;3;2026-12-12 21:05:13;5;EPS Temp 1;75;red;high;70",
    };
    EXPECT_EQ(lines, expected);

    int seen = 0;
    ForEachAlert(s, SmallLimits(), [&](const LimitAlert&) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);  // stops when asked
    ForEachAlert(s, LimitSet{}, [&](const LimitAlert&) { return ++seen, true; });
    EXPECT_EQ(seen, 2);  // no limits, no alert
}

TEST(LimitScan, SummaryCountsBandsWithFirstAndLastTimes) {
    const LimitSet limits = SmallLimits();
    const LimitSummary sum = SummarizeLimits(SmallLoad(), limits);
    EXPECT_EQ(sum[kBattVolt].amber.records, 1);
    EXPECT_EQ(sum[kBattVolt].red.records, 1);
    EXPECT_EQ(sum[kBattVolt].red.first, "2026-12-12 21:04:03");
    EXPECT_EQ(sum[kEpsTemp1].amber.first, "2026-12-12 21:05:12");
    EXPECT_EQ(sum[kEpsTemp1].amber.last, "2026-12-12 21:05:12");
    const std::string text = SummaryText(sum, limits);
    EXPECT_NE(text.find("34 Battery Volt (WOD): amber 1 (first 2026-12-12 21:04:01, last "
                        "2026-12-12 21:04:01); red 1 (first 2026-12-12 21:04:03"),
              std::string::npos);
    EXPECT_EQ(text.find("Solar Curr"), std::string::npos);
    EXPECT_EQ(SummaryText(LimitSummary{}, LimitSet{}), "Limits: none set.\r\n");
}

TEST(LimitScan, NextAndPreviousWrapAndSayNone) {
    const DecoderState s = SmallLoad();
    const LimitSet limits = SmallLimits();
    struct Case {
        std::int64_t from;
        int step;
        std::optional<int> parameter;
        std::int64_t position;  // 0: none
        int found;
        Band band;
    };
    const Case cases[] = {
        {1, +1, kBattVolt, 3, kBattVolt, Band::Red},
        {3, +1, kBattVolt, 1, kBattVolt, Band::Amber},  // wraps to the start
        {1, -1, kBattVolt, 3, kBattVolt, Band::Red},    // wraps to the end
        {2, +1, kEpsTemp1, 3, kEpsTemp1, Band::Red},
        {3, +1, kEpsTemp1, 2, kEpsTemp1, Band::Amber},   // slot 4 is not part of the load
        {2, +1, std::nullopt, 3, kEpsTemp1, Band::Red},  // any: lowest number first
        {3, +1, std::nullopt, 1, kSolar0, Band::Amber},
        {0, +1, kBattVolt, 1, kBattVolt, Band::Amber},  // no position yet: from the first
        {1, +1, 12, 0, 0, Band::InLimits},              // a parameter without limits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from << " " << c.step << " " << c.parameter.value_or(-1));
        const auto hit = FindOutOfLimits(s, limits, c.from, 3, c.step, c.parameter);
        if (c.position == 0) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->position, c.position);
        EXPECT_EQ(hit->parameter, c.found);
        EXPECT_EQ(hit->band.band, c.band);
    }
    // The only record out of limits is the current one: found again after a full round.
    LimitSet one;
    one.For(kBattVolt).redLow = 3.0;
    EXPECT_EQ(FindOutOfLimits(s, one, 3, 3, +1, kBattVolt)->position, 3);
    EXPECT_FALSE(FindOutOfLimits(s, LimitSet{}, 1, 3, +1, std::nullopt));
    EXPECT_FALSE(FindOutOfLimits(s, limits, 1, 0, +1, std::nullopt));
}

}  // namespace
}  // namespace nimbra
