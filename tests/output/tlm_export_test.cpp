// The TLM report: 35 lines of fixed columns from the panel's texts, units as single bytes,
// parameter 64 left out, and a long text that pushes the rest of its line to the right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export_test_support.h"
#include "output/exports.h"

namespace nimbra {
namespace {

// Splits the text at each CR LF into lines without their endings; a lone LF stays inside a line,
// and any bytes after the last CR LF fail the check below.
std::vector<std::string> CrLfLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

// A width at or below the text's length, zero or negative included, returns the text unchanged; an
// empty text becomes `width` spaces.
TEST(PadRight, FillsWithSpacesAndNeverShortens) {
    struct Case {
        std::string text;
        int width;
        std::string padded;
    };
    const Case cases[] = {{"ab", 5, "ab   "}, {"", 3, "   "}, {"abcdef", 3, "abcdef"},
                          {"abc", 3, "abc"},  {"x", 0, "x"},  {"x", -4, "x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + "/" + std::to_string(c.width));
        EXPECT_EQ(PadRight(c.text, c.width), c.padded);
    }
}

// The capture "pass.2018.kss" yields "pass.tlm", since the name is cut at its first dot.
TEST(TlmExport, ThirtyFiveLinesOfTheShownTexts) {
    test::TempDir dir;
    DecoderState s;
    test::LoadBeacons(s, 1, dir / "pass.2018.kss");  // no WOD record: those values are empty
    const ExportStatus status = WriteTlmFile(s.CurrentFile, PanelTextsForPosition(s, 1, '.'));
    EXPECT_TRUE(status.ok);
    EXPECT_EQ(status.text, dir / "pass.tlm has been written");

    const std::string text = test::ReadFile(dir / "pass.tlm");
    const std::vector<std::string> lines = CrLfLines(text);
    ASSERT_EQ(lines.size(), 35u);
    EXPECT_EQ(lines[0], "NIMBRA Telemetry Decoder - TLM report");
    EXPECT_EQ(lines[1], std::string(54, '='));
    EXPECT_EQ(lines[2], "");
    // Caption 20, value 10, unit 8, " |  ", caption 20, value 10, unit 8: 80 columns.
    EXPECT_EQ(lines[3],
              "Beacon Count        0                  |  Solar 0 Volt        0.144     V       ");
    // Each literal is split after \xB0 because a hex escape swallows every hex digit that follows,
    // and "\xB0C" would be one escape; the single-byte unit fills one column of the 8.
    EXPECT_EQ(lines[5],
              "EPS Temp 0          -100      \xB0"
              "C       |  EPS Temp 1          -100      \xB0"
              "C      ");
    EXPECT_EQ(lines[12],
              "Ang Velo Mag        0         deg/s    |  Mag X               1.8       \xB5"
              "T      ");
    // Entries 24 and 25 are WOD parameters, and with no WOD record their values are ten spaces
    // while the captions and units stay.
    EXPECT_EQ(lines[15],
              "Solar 1 Volt                  V        |  Solar 2 Volt                  V       ");
    EXPECT_EQ(lines[34],
              "Sun Sensor -Y                 mA       |  Sun Sensor +Z                 mA      ");
    // The three heading lines are skipped; every row is exactly 80 bytes only while no value
    // outgrows its field.
    for (size_t i = 3; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].size(), 80u) << "line " << i + 1;
    EXPECT_EQ(text.find("Sun Sensor -Z"), std::string::npos);  // parameter 64 is not reported
}

TEST(TlmExport, ALongValueShiftsTheRestOfItsLine) {
    DecoderState s;
    test::LoadBeacons(s, 1, "pass.kss");
    PanelTexts panel = PanelTextsForPosition(s, 1, '.');
    // The field grows by two, pushing everything after it right, so the line is 82 bytes.
    panel[0].value = "123456789012";  // twelve characters in a ten-column field
    panel[19].value = "";             // an empty value is ten spaces
    const std::vector<std::string> lines = CrLfLines(TlmText(panel));
    EXPECT_EQ(lines[3],
              "Beacon Count        123456789012         |  Solar 0 Volt        0.144     V       ");
    EXPECT_EQ(lines[3].size(), 82u);
    EXPECT_EQ(lines[12],
              "Ang Velo Mag        0         deg/s    |  Mag X                         \xB5"
              "T      ");
}

// Two beacons and no WOD records, so position 2 has beacon values but nothing for the WOD entries,
// which start at index 23.
TEST(TlmExport, PanelTextsOfAPosition) {
    DecoderState s;
    test::LoadBeacons(s, 2, "pass.kss");
    const PanelTexts second = PanelTextsForPosition(s, 2, ',');
    EXPECT_EQ(second[1].caption, "Solar 0 Volt");
    EXPECT_EQ(second[1].value, "0,144");
    EXPECT_EQ(second[5].unit, "\u00B0C");
    EXPECT_EQ(second[23].caption, "Solar 0 Volt");
    EXPECT_EQ(second[23].value, "");  // past the WOD count

    // Past both counts every value is empty, but the captions remain, including that of entry 64.
    const PanelTexts third = PanelTextsForPosition(s, 3, '.');  // past both counts
    for (int i = 0; i < kParameterCount; ++i)
        EXPECT_EQ(third[static_cast<size_t>(i)].value, "") << i;
    EXPECT_EQ(third[64].caption, "Sun Sensor -Z");
}

}  // namespace
}  // namespace nimbra
