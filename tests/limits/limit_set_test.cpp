// Band decisions at the edges, with one-sided limits and with none.
#include "limits/limit_set.h"

#include <gtest/gtest.h>

namespace nimbra {
namespace {

// Each case pairs a set of limits and a value with the expected band. Side and limit are compared
// only when the value is outside, so an in-limits case's side and limit are never checked.
TEST(Classify, BandsSidesAndLimitsCrossed) {
    const ParameterLimits all{3.0, 3.2, 4.1, 4.2};
    const ParameterLimits lowOnly{std::nullopt, 3.2, std::nullopt, std::nullopt};
    const ParameterLimits redHighOnly{std::nullopt, std::nullopt, std::nullopt, 60.0};
    const ParameterLimits none{};
    struct Case {
        const ParameterLimits* limits;
        double value;
        Band band;
        Side side;
        double limit;
    };
    // Each edge belongs to the milder band. For example, 3.0 equals red_low and is amber, 3.2
    // equals amber_low and is in limits, and 4.2 equals red_high and is amber. A value crosses a
    // limit only when it lies strictly beyond it.
    const Case cases[] = {
        {&all, 2.9, Band::Red, Side::Low, 3.0},
        {&all, 3.0, Band::Amber, Side::Low, 3.2},  // equal to red_low: inside red
        {&all, 3.1, Band::Amber, Side::Low, 3.2},
        {&all, 3.2, Band::InLimits, Side::Low, 0},  // equal to amber_low: in limits
        {&all, 4.1, Band::InLimits, Side::Low, 0},
        {&all, 4.15, Band::Amber, Side::High, 4.1},
        {&all, 4.2, Band::Amber, Side::High, 4.1},
        {&all, 4.3, Band::Red, Side::High, 4.2},
        {&lowOnly, -1e9, Band::Amber, Side::Low, 3.2},
        {&lowOnly, 1e9, Band::InLimits, Side::Low, 0},
        {&redHighOnly, 60, Band::InLimits, Side::Low, 0},
        {&redHighOnly, 61.5, Band::Red, Side::High, 60},
        {&redHighOnly, -300, Band::InLimits, Side::Low, 0},
        {&none, 1e300, Band::InLimits, Side::Low, 0},
        {&none, -1e300, Band::InLimits, Side::Low, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const BandResult r = Classify(*c.limits, c.value);
        EXPECT_EQ(r.band, c.band);
        // For an outside value, the limit reported is the one whose band was reached. For example,
        // 2.9 reports red_low 3.0, not amber_low 3.2.
        if (r.Outside()) {
            EXPECT_EQ(r.side, c.side);
            EXPECT_EQ(r.limit, c.limit);
        }
    }
}

// An empty set leaves every value in limits. Setting a single field of a single parameter is
// enough to make the set non-empty.
TEST(LimitSet, EmptyUntilALimitIsSet) {
    LimitSet set;
    EXPECT_TRUE(set.Empty());
    EXPECT_FALSE(set.Classify(34, -5).Outside());
    set.For(34).redLow = 3.0;
    EXPECT_FALSE(set.Empty());
    EXPECT_EQ(set.Classify(34, 2.5).band, Band::Red);
    EXPECT_STREQ(BandName(Band::Amber), "amber");
    EXPECT_STREQ(SideName(Side::High), "high");
}

}  // namespace
}  // namespace nimbra
