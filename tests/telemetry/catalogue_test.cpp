// The parameter catalogue's fixed data and the X/Y/Z triples.
#include <gtest/gtest.h>

#include <map>

#include "telemetry/catalogue.h"

namespace nimbra {
namespace {

// Spot-checks captions and units at a few indices, then walks every index: rows 0 to 22 must be in
// the beacon group and all later rows in the WOD group, and GroupOf(i) must give the same group as
// the row's own field.
TEST(Catalogue, RowsAndGroups) {
    EXPECT_EQ(ParameterCatalogue[0].caption, "Beacon Count");
    EXPECT_EQ(ParameterCatalogue[0].unit, "");
    EXPECT_EQ(ParameterCatalogue[64].caption, "Sun Sensor -Z");
    EXPECT_EQ(ParameterCatalogue[64].unit, "mA");
    EXPECT_EQ(ParameterCatalogue[39].unit, "dBm");
    EXPECT_EQ(ParameterCatalogue[12].unit, "V");
    EXPECT_EQ(ParameterCatalogue[10].unit, "mA");
    // An empty unit is a real value here, not a missing row, so the test compares it with "".
    EXPECT_EQ(ParameterCatalogue[32].unit, "");  // the WOD "Solar Curr" has no unit
    for (int i = 0; i < kParameterCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ParameterCatalogue[i].group, i <= 22 ? Group::Beacon : Group::Wod);
        EXPECT_EQ(GroupOf(i), ParameterCatalogue[i].group);
    }
}

// Tallies every row by its unit string. The expected counts are 8 + 9 + 20 + 4 + 6 + 1 + 17 = 65,
// which is kParameterCount, so no other unit string can appear in the catalogue.
TEST(Catalogue, UnitsByIndexAndHints) {
    std::map<std::string_view, int> unitCounts;
    int hints = 0;
    for (const auto& p : ParameterCatalogue) {
        // std::map::operator[] inserts a zero count for a unit it has not seen, so each first
        // sighting starts at 0 and becomes 1.
        ++unitCounts[p.unit];
        // hint is a bool, so each true row adds 1 to the total.
        hints += p.hint;
    }
    EXPECT_EQ(unitCounts["V"], 8);
    EXPECT_EQ(unitCounts["mA"], 9);
    EXPECT_EQ(unitCounts["\u00B0C"], 20);
    EXPECT_EQ(unitCounts["deg/s"], 4);
    EXPECT_EQ(unitCounts["\u00B5T"], 6);
    EXPECT_EQ(unitCounts["dBm"], 1);
    EXPECT_EQ(unitCounts[""], 17);
    EXPECT_EQ(hints, 20);
    EXPECT_TRUE(ParameterCatalogue[18].hint);
    EXPECT_TRUE(ParameterCatalogue[55].hint);
    EXPECT_FALSE(ParameterCatalogue[22].hint);
    EXPECT_FALSE(ParameterCatalogue[53].hint);
    EXPECT_FALSE(ParameterCatalogue[54].hint);
}

// FindXyzTriple finds the triple that holds the index in any of its three places. For example, 54
// is the y of {53, 54, 57}, 20 returns a triple whose x is 19, and 18 belongs to no triple. The
// loop then requires the three members of each triple to be in one group.
TEST(Catalogue, XyzTriples) {
    EXPECT_FALSE(FindXyzTriple(18).has_value());
    auto t = FindXyzTriple(54);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->x, 53);
    EXPECT_EQ(t->y, 54);
    EXPECT_EQ(t->z, 57);
    EXPECT_EQ(FindXyzTriple(20)->x, 19);
    EXPECT_EQ(FindXyzTriple(64)->y, 62);
    for (const auto& triple : XyzTriples) {
        EXPECT_EQ(GroupOf(triple.x), GroupOf(triple.y));
        EXPECT_EQ(GroupOf(triple.x), GroupOf(triple.z));
    }
}

TEST(Catalogue, Latin1Units) {
    // The literals are split so that the escape stays a single byte: written as one literal,
    // "\xB0C" would read C as a third hex digit.
    EXPECT_EQ(ToLatin1("\u00B0C"),
              "\xB0"
              "C");
    EXPECT_EQ(ToLatin1("\u00B5T"),
              "\xB5"
              "T");
    EXPECT_EQ(ToLatin1("deg/s"), "deg/s");
    // A code point above U+00FF has no Latin-1 byte, so it becomes '?' and the rest of the string
    // is kept.
    EXPECT_EQ(ToLatin1("\u20AC1"), "?1");  // no Latin-1 byte for the euro sign
}

}  // namespace
}  // namespace nimbra
