// Merging duplicate copies inside one load.
#include <gtest/gtest.h>

#include "archive/reception_merger.h"
#include "archive_support.h"

namespace nimbra::test {
namespace {

// Adding a copy returns false when it merges into an existing reception. Here the beacon at
// +20'000 joins the one at +50'000, and the WOD at +900'000 joins the one at +10'000. The beacon
// at +200'000 starts a new reception. Duplicates() counts those two false returns.
TEST(ReceptionMerger, OneCopyPerReceptionInTimeOrder) {
    ReceptionMerger m;
    const std::string beacon = FrameOf(38, 1), wod = FrameOf(96, 2), other = FrameOf(20, 3);
    EXPECT_TRUE(m.Add(At(other, std::nullopt), "b.csv"));
    EXPECT_TRUE(m.Add(At(beacon, kDay + 50'000), "b.csv"));
    EXPECT_TRUE(m.Add(At(wod, kDay + 10'000), "b.csv"));
    EXPECT_FALSE(m.Add(At(beacon, kDay + 20'000), "a.csv"));
    EXPECT_TRUE(m.Add(At(beacon, kDay + 200'000), "a.csv"));  // another pass
    EXPECT_FALSE(m.Add(At(wod, kDay + 900'000), "a.csv"));
    EXPECT_EQ(m.Duplicates(), 2u);

    auto order = m.InTimeOrder();
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0]->bytes, wod);
    EXPECT_EQ(order[1]->bytes, beacon);
    // The merged beacon takes the earliest copy's time, even though the +50'000 copy was added
    // first.
    EXPECT_EQ(order[1]->timeMs, kDay + 20'000);  // the earliest copy's time
    EXPECT_EQ(order[1]->copySources.size(), 2u);
    EXPECT_EQ(order[2]->timeMs, kDay + 200'000);
    EXPECT_EQ(order[3]->bytes, other);  // no time: last
    // copySources holds indexes into Sources(). The second index belongs to the copy added from
    // a.csv.
    EXPECT_EQ(m.Sources()[order[1]->copySources[1]], "a.csv");
}

}  // namespace
}  // namespace nimbra::test
