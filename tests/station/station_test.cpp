// The station identity: "CALL-LOCATOR" texts, locators and positions, SiDS coordinates.
#include "station/station.h"

#include <gtest/gtest.h>

namespace nimbra::station {
namespace {

// Callsigns are upper-cased. A locator keeps its first four characters upper case and its
// subsquare pair lower case. Name joins callsign and locator with '-'.
TEST(Station, ParsesCallsignsWithAndWithoutLocator) {
    struct Case {
        const char* text;
        const char* callsign;
        const char* locator;
        const char* name;
    };
    const Case cases[] = {
        {"dl1abc", "DL1ABC", "", "DL1ABC"},
        {"DL1ABC-jo40", "DL1ABC", "JO40", "DL1ABC-JO40"},
        {"DL1ABC-JO40HF", "DL1ABC", "JO40hf", "DL1ABC-JO40hf"},
        {"DL1ABC/P-IN80dm", "DL1ABC/P", "IN80dm", "DL1ABC/P-IN80dm"},
    };
    for (const Case& c : cases) {
        const ParsedStation parsed = ParseStation(c.text);
        ASSERT_TRUE(parsed.station) << c.text << ": " << parsed.error;
        EXPECT_EQ(parsed.station->callsign, c.callsign) << c.text;
        EXPECT_EQ(parsed.station->locator, c.locator) << c.text;
        EXPECT_EQ(parsed.station->Name(), c.name) << c.text;
        // A position exists exactly when a locator was given.
        EXPECT_EQ(parsed.station->position.has_value(), *c.locator != '\0') << c.text;
    }
}

TEST(Station, RefusesWhatIsNoCallsign) {
    // Empty text, a missing callsign, an inner space, markup, an invalid locator and a terminal
    // escape sequence must all be refused, each with a message.
    for (const char* text : {"", "-JO40", "DL1 ABC", "<script>", "DL1ABC-XYZ", "A\x1b]0;x"}) {
        const ParsedStation parsed = ParseStation(text);
        EXPECT_FALSE(parsed.station) << text;
        EXPECT_FALSE(parsed.error.empty()) << text;
    }
    // A callsign of 33 characters is refused for its length.
    EXPECT_FALSE(ParseStation(std::string(33, 'A')).station);
}

TEST(Station, LocatorsAndPositionsAgree) {
    // Round trip: a locator's centre, turned back into a six-character locator, must start with
    // the canonical form of the original, including the corners AA00aa and RR99xx.
    for (const char* locator : {"JO40", "JO40hf", "IN80dm", "AA00aa", "RR99xx", "FN31pr"}) {
        const auto centre = LocatorCentre(locator);
        ASSERT_TRUE(centre) << locator;
        const std::string six = LocatorOf(*centre);
        EXPECT_EQ(six.substr(0, std::string(locator).size()), CanonicalLocator(locator)) << locator;
    }
    // IN80 spans 40 to 41 N and 4 to 2 W, so its centre is 40.5 and -3.0.
    const auto madrid = LocatorCentre("IN80");
    ASSERT_TRUE(madrid);
    EXPECT_DOUBLE_EQ(madrid->latitude, 40.5);
    EXPECT_DOUBLE_EQ(madrid->longitude, -3.0);
    // Within IN80, longitude -3.7 is 0.3 degrees east of -4, which is subsquare 3, 'd'. Latitude
    // 40.5 is 0.5 degrees north of 40, which is subsquare 12, 'm'.
    EXPECT_EQ(LocatorOf({40.5, -3.7}), "IN80dm");
    EXPECT_EQ(LocatorOf({90, 180}), "RR99xx");  // the edges stay in the last subsquare
    // Each bad locator fails on one point: too short, a field letter past R, a letter where a
    // digit belongs, a subsquare letter past x, or an odd length.
    for (const char* bad : {"JO4", "SA00", "JO4A", "JO40hy", "JO40h"})
        EXPECT_FALSE(LocatorCentre(bad)) << bad;

    Station fromPosition;
    fromPosition.callsign = "DL1ABC";
    fromPosition.position = Position{49.73145, 8.95564};
    // Completed derives the missing locator from the position.
    EXPECT_EQ(Completed(fromPosition).locator, "JN49lr");
}

TEST(Station, SidsCoordinates) {
    // Five decimals and a hemisphere letter, with no sign.
    EXPECT_EQ(SidsLongitude(8.95564), "8.95564E");
    EXPECT_EQ(SidsLongitude(-3.7), "3.70000W");
    EXPECT_EQ(SidsLatitude(49.73145), "49.73145N");
    EXPECT_EQ(SidsLatitude(-33.9), "33.90000S");

    struct Case {
        const char* text;
        std::optional<double> longitude;
    };
    // Parsing accepts either a hemisphere letter or a sign, but not both, and only values up to
    // 180. Empty text, stray characters, nan and overflowing numbers are refused.
    const Case cases[] = {{"8.95564E", 8.95564}, {"3.7W", -3.7}, {"-3.7", -3.7},
                          {"+12", 12},           {"180E", 180},  {"181E", {}},
                          {"-3.7W", {}},         {"E", {}},      {"", {}},
                          {"8.9x", {}},          {"nanE", {}},   {"1e400", {}}};
    for (const Case& c : cases)
        EXPECT_EQ(ParseSidsLongitude(c.text), c.longitude) << c.text;
    EXPECT_EQ(ParseSidsLatitude("49.73145N"), 49.73145);
    EXPECT_EQ(ParseSidsLatitude("91N"), std::nullopt);
}

}  // namespace
}  // namespace nimbra::station
