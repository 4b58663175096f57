// The live watch: the key values of each record's line, a LIMIT line as soon as a value turns
// amber or red, the red alert told once per entry into red, and the alert command's
// environment.
#include "limits/live_watch.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "telemetry/decoder_state.h"

namespace nimbra {
namespace {

// Parameter numbers, used both as keys into the limits and as record fields.
constexpr int kBattVolt = 34, kBatteryTemp = 29;

// Feeds WOD records with these battery voltages to the watch, as the decoder would; returns
// the text after each.
std::vector<std::string> Feed(LiveWatch& watch, DecoderState& s, const std::vector<double>& volts) {
    // Each value goes into the next WOD slot with a fixed battery temperature. The count is raised
    // before Record so the record is already part of the load. TakeText empties the pending text,
    // so each element holds that record's output alone.
    std::vector<std::string> texts;
    for (double v : volts) {
        const std::int64_t n = s.Count(Group::Wod) + 1;
        TelemetryRecord& w = s.WodRecords.HandSlot(n);
        w.Time = "2026-12-12 21:04:0" + std::to_string(n);
        s.WodRecords.Set(w, kBattVolt, v);
        s.WodRecords.Set(w, kBatteryTemp, 23);
        s.WodCount = n;
        watch.Record(Group::Wod, w);
        texts.push_back(watch.TakeText());
    }
    return texts;
}

// Going from 3.6 to 3.1 turns the value amber and adds a LIMIT line; the second 3.1 stays amber
// and adds none. 2.9 turns red and 2.8 stays red silently. 3.6 returns in limits with no line, and
// 2.5 enters red anew and alerts again.
TEST(LiveWatch, ALineSaysTheKeyValuesAndALimitLineComesWhenAValueTurns) {
    DecoderState s(8);
    LimitSet limits;
    limits.For(kBattVolt) = {3.0, 3.2, std::nullopt, std::nullopt};
    LiveWatch watch(s, limits, nullptr);
    std::vector<int> reds;
    watch.onRed = [&](const RedAlert& a) { reds.push_back(static_cast<int>(a.alert.record)); };
    const auto texts = Feed(watch, s, {3.6, 3.1, 3.1, 2.9, 2.8, 3.6, 2.5});
    // The key-value line lists four parameters, showing 0 for those the record never set.
    EXPECT_EQ(texts[0],
              " Battery Volt 3.6 V, Battery Temp 23 \u00B0C, System Curr 0 mA, "
              "Radio PA Temp 0 \u00B0C");
    const std::vector<std::string> limitLines = {
        "",
        "LIMIT;wod;2;2026-12-12 21:04:02;34;Battery Volt;3.1;amber;low;3.2",
        "",
        "LIMIT;wod;4;2026-12-12 21:04:04;34;Battery Volt;2.9;red;low;3",
        "",
        "",
        "LIMIT;wod;7;2026-12-12 21:04:07;34;Battery Volt;2.5;red;low;3"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The LIMIT line, when there is one, follows the key-value line after its newline.
        const auto nl = texts[i].find('\n');
        EXPECT_EQ(nl == std::string::npos ? "" : texts[i].substr(nl + 1), limitLines[i]) << i;
    }
    EXPECT_EQ(reds, (std::vector<int>{4, 7}));  // not again while it stays red
    EXPECT_EQ(watch.TakeText(), "");
}

// The command is run without a shell, so sh is the program itself here; it runs env and redirects
// the output to a file. The alert's fields reach the program as NIMBRA_ALERT_ environment
// variables.
TEST(LiveWatch, TheAlertCommandRunsWithoutAShellWithTheFieldsInItsEnvironment) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("nimbra_alert_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto out = dir / "env.txt";
    DecoderState s(8);
    LimitSet limits;
    limits.For(kBattVolt).redLow = 3.0;
    LiveWatch watch(s, limits, nullptr);
    std::string error;
    bool ran = false;
    {
        AlertCommand command("sh -c env>" + out.string());
        watch.onRed = [&](const RedAlert& a) { ran = command.Run(a, error); };
        Feed(watch, s, {2.5});
    }
    ASSERT_TRUE(ran) << error;
    std::ifstream in(out);
    std::stringstream env;
    env << in.rdbuf();
    for (const char* field :
         {"NIMBRA_ALERT_GROUP=wod\n", "NIMBRA_ALERT_RECORD=1\n", "NIMBRA_ALERT_PARAMETER=34\n",
          "NIMBRA_ALERT_CAPTION=Battery Volt\n", "NIMBRA_ALERT_VALUE=2.5\n",
          "NIMBRA_ALERT_BAND=red\n", "NIMBRA_ALERT_SIDE=low\n", "NIMBRA_ALERT_LIMIT=3\n",
          "NIMBRA_ALERT_TIME=2026-12-12 21:04:01\n"})
        EXPECT_NE(env.str().find(field), std::string::npos) << field << env.str();
    // A program that cannot be started makes Run return false, with an empty alert.
    AlertCommand missing("/nonexistent/alert-program");
    EXPECT_FALSE(missing.Run({}, error));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nimbra
