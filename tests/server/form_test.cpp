// The SiDS form: its parser, the timestamp forms, and each field's check naming the field.
#include <gtest/gtest.h>

#include "server/form_parser.h"
#include "server/iso_time.h"
#include "server/sids_submission.h"

namespace nimbra::server {
namespace {

// The input splits on '&' into six pieces. The empty piece between "&&" is dropped, "c" has no '='
// and gets an empty value, "+" becomes a space and "%21" becomes '!'. The escapes "%zz" and the
// cut-off "%4" cannot be decoded, so they stay as written. That leaves five fields, in input
// order.
TEST(FormParser, DecodesPlusPercentAndKeepsBrokenEscapes) {
    const FormFields f = ParseForm("a=1&b=x+y%21&&c&d=%zz%4&e=%3Cscript%3E");
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0], (std::pair<std::string, std::string>{"a", "1"}));
    EXPECT_EQ(f[1].second, "x y!");
    EXPECT_EQ(f[2], (std::pair<std::string, std::string>{"c", ""}));
    EXPECT_EQ(f[3].second, "%zz%4");
    EXPECT_EQ(f[4].second, "<script>");
    // A thousand empty pieces before "x=1" are all skipped, so they do not count towards any field
    // limit.
    EXPECT_EQ(ParseForm(std::string(1000, '&') + "x=1").size(), 1u);
    // The second argument caps how many fields are kept. Three entries named "a" give two, so
    // repeated names are kept as separate entries, not merged.
    EXPECT_EQ(ParseForm("a=1&a=2&a=3", 2).size(), 2u);
}

TEST(IsoTime, ReadsEveryFormStationsSend) {
    const std::int64_t base = 1797109440000;  // 2026-12-12T21:04:00Z
    struct Case {
        const char* text;
        std::optional<std::int64_t> ms;
    } cases[] = {
        {"2026-12-12T21:04:00Z", base},
        {"2026-12-12T21:04Z", base},  // gr-satellites when its microseconds are 0
        {"2026-12-12T21:04:05.123Z", base + 5123},
        {"2026-12-12T21:04:05.123456Z", base + 5123},
        {"2026-12-12T21:04:05.1", base + 5100},
        {"2026-12-12 21:04:05+00:00", base + 5000},
        {"2026-12-12", base - (21 * 60 + 4) * 60000},
        {"2026-12-12T21:04:05+02:00", std::nullopt},
        {"2026-02-30T00:00:00Z", std::nullopt},
        {"2026-12-12T24:00Z", std::nullopt},
        {"2026-12-12T21:04:05.Z", std::nullopt},
        {"yesterday", std::nullopt},
        {"", std::nullopt},
    };
    // The cases show the rules. Fraction digits past milliseconds are cut (".123456" gives 123),
    // ".1" gives 100 ms, and a space separator with "+00:00" is read as UTC. A date alone means
    // midnight. A non-zero offset, 30 February, hour 24 and a dot with no digits are refused.
    for (const Case& c : cases)
        EXPECT_EQ(ParseIsoMillis(c.text), c.ms) << c.text;
    // Formatting always writes three fraction digits and a trailing Z.
    EXPECT_EQ(FormatIsoMillis(base + 5123), "2026-12-12T21:04:05.123Z");
}

// A complete valid form; each test changes one field of it. The frame's hex mixes cases and holds
// a space and a newline, which the parser skips. The longitude uses an E suffix, the latitude a
// sign, and no elevation is given.
FormFields Good() {
    return {{"noradID", "99999"},
            {"source", "DL1ABC"},
            {"timestamp", "2026-12-12T21:04:05.123Z"},
            {"frame", "A0 b1 C2\n03"},
            {"locator", "longLat"},
            {"longitude", "8.95564E"},
            {"latitude", "-40.5"},
            {"azimuth", "120.5"},
            {"version", "gr-satellites 5.5"}};
}

TEST(Submission, ReadsTheFieldsGrSatellitesSends) {
    const ParsedSubmission p = ParseSubmission(Good());
    ASSERT_TRUE(p.submission) << p.error;
    const Submission& s = *p.submission;
    EXPECT_EQ(s.noradId, 99999);
    EXPECT_EQ(s.source, "DL1ABC");
    // "A0 b1 C2\n03" decodes to exactly four bytes, read case-insensitively with whitespace
    // skipped.
    EXPECT_EQ(s.frame, std::string("\xA0\xB1\xC2\x03", 4));
    EXPECT_DOUBLE_EQ(*s.longitude, 8.95564);
    EXPECT_DOUBLE_EQ(*s.latitude, -40.5);
    EXPECT_DOUBLE_EQ(*s.azimuth, 120.5);
    // A field missing from the form leaves its optional empty rather than zero.
    EXPECT_FALSE(s.elevation);
}

TEST(Submission, NamesTheFieldThatIsWrong) {
    struct Case {
        const char* field;
        const char* value;  // nullptr: the field left out
        const char* named;
    } cases[] = {
        {"noradID", nullptr, "noradID"},
        {"noradID", "ISS", "noradID"},
        {"source", nullptr, "source"},
        {"source", "A\x01", "source"},
        {"timestamp", nullptr, "timestamp"},
        {"timestamp", "12/12/2026", "timestamp"},
        {"frame", nullptr, "frame"},
        {"frame", "A0B", "frame"},
        {"frame", "zz", "frame"},
        {"longitude", "200E", "longitude"},
        {"latitude", "north", "latitude"},
        {"elevation", "high", "elevation"},
    };
    // Each case removes every entry of one field, then adds the bad value if there is one. "A0B"
    // is an odd number of hex digits, "zz" is not hex and "200E" is a longitude that is refused.
    for (const Case& c : cases) {
        FormFields f = Good();
        std::erase_if(f, [&](const auto& kv) { return kv.first == c.field; });
        if (c.value) f.emplace_back(c.field, c.value);
        const ParsedSubmission p = ParseSubmission(f);
        EXPECT_FALSE(p.submission) << c.field;
        // Every error message must begin with "Error: " and contain the name of the failing field.
        EXPECT_TRUE(p.error.starts_with("Error: ")) << p.error;
        EXPECT_NE(p.error.find(c.named), std::string::npos) << p.error;
    }
}

// Good() already has a source, and a second one is appended after it. The later entry is the one
// used.
TEST(Submission, TheBodysFieldWinsOverTheQueryStrings) {
    FormFields f = Good();
    f.emplace_back("source", "OK2XYZ");
    EXPECT_EQ(ParseSubmission(f).submission->source, "OK2XYZ");
}

}  // namespace
}  // namespace nimbra::server
