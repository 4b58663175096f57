// The mission's alerts on a clock of the test's own: a silence raises one alert, a frame ends
// it, and a picture that completes raises one.
#include <gtest/gtest.h>

#include "server/mission.h"
#include "server_fixture.h"

namespace nimbra::test {
namespace {

// Wraps raw frame bytes as a submission from one fixed station for NORAD 99999, received at `ms`.
server::Submission Frame(const std::string& bytes, std::int64_t ms) {
    server::Submission s;
    s.noradId = 99999;
    s.source = "DL1ABC";
    s.timeMs = ms;
    s.frame = bytes;
    return s;
}

// The mission reads its clock through the lambda over `now`, so the test moves time by hand. With
// silenceMs 600000, no alert has come at 599000 ms. After ticks at 600000 and 660000 ms there is
// exactly one, so further ticks within the same silence raise none.
TEST(MissionAlerts, ASilenceIsOneAlertUntilAFrameComes) {
    TempDir dir;
    std::int64_t now = kNoon;
    server::MissionOptions options;
    options.archivePath = dir / "archive.sqlite";
    options.silenceMs = 600000;
    std::string error;
    auto mission = server::Mission::Open(options, error, [&] { return now; });
    ASSERT_TRUE(mission) << error;
    std::vector<std::string> alerts;
    mission->OnAlert([&](const std::string& a) { alerts.push_back(a); });
    now += 599000;
    mission->Tick();
    EXPECT_TRUE(alerts.empty());
    now += 1000;
    mission->Tick();
    now += 60000;
    mission->Tick();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("\"kind\":\"silence\""), std::string::npos);
    EXPECT_NE(mission->LatestJson().find("silence"), std::string::npos);
    // A frame ends the silence: it is accepted with 201, and the latest JSON no longer names the
    // silence.
    EXPECT_EQ(mission->Ingest(Frame(BeaconFrame(1), now)).status, 201);
    EXPECT_EQ(mission->LatestJson().find("silence"), std::string::npos);
}

TEST(MissionAlerts, APictureThatCompletesIsOneAlert) {
    TempDir dir;
    server::MissionOptions options;
    options.archivePath = dir / "archive.sqlite";
    std::string error;
    auto mission = server::Mission::Open(options, error);
    ASSERT_TRUE(mission) << error;
    std::vector<std::string> alerts;
    mission->OnAlert([&](const std::string& a) { alerts.push_back(a); });
    // Chunk 0 opens with the JPEG start marker FF D8 and chunk 1 with the end marker FF D9, so two
    // chunks make a complete picture. A repeated chunk 1 must not raise a second alert.
    std::string first(128, '\x11'), last(128, '\x22');
    first[0] = '\xFF';
    first[1] = '\xD8';
    last[0] = '\xFF';
    last[1] = '\xD9';
    mission->Ingest(Frame(ImageFrame(0, first), kNoon));
    EXPECT_TRUE(alerts.empty());
    mission->Ingest(Frame(ImageFrame(1, last), kNoon + 1000));
    mission->Ingest(Frame(ImageFrame(1, last), kNoon + 1500));  // another station's copy
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("\"kind\":\"picture\""), std::string::npos);
}

}  // namespace
}  // namespace nimbra::test
