// The server's API end to end over a loopback socket: ingest as SatNOGS DB answers it, the
// stations' receptions, the team's JSON, the CSV exports against nimbra-cli, the event stream
// and its resumption, and the refusals (tokens, rate, size, paths).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>
#include <set>

#include "server_fixture.h"

namespace nimbra::test {
namespace {

using nlohmann::json;

// A form-encoded post is accepted with 201 and an empty body. The latest beacon is the third
// frame, and its "21:06:00Z" comes back with milliseconds as ".000Z".
TEST_F(ServerTest, AcceptsAFrameAsSatnogsDbDoes) {
    StartServer();
    const HttpReply r = Post(SidsForm(BeaconFrame(0), "DL1ABC", "2026-12-12T21:04Z"));
    EXPECT_EQ(r.status, 201);
    EXPECT_EQ(r.body, "");
    // gr-satellites sends the fields in the query string as well as in the body.
    const std::string form = SidsForm(BeaconFrame(1), "OK2XYZ", "2026-12-12T21:05:00.250Z");
    // The first post carries the fields both in the query and in the body. The next one carries
    // them only in the query, with an empty body.
    EXPECT_EQ(Post(form, "/api/telemetry/?" + form).status, 201);
    EXPECT_EQ(
        Post("", "/api/telemetry/?" + SidsForm(BeaconFrame(2), "G4ABC", "2026-12-12T21:06:00Z"))
            .status,
        201);
    const json latest = json::parse(Get("/api/latest").body);
    EXPECT_EQ(latest["beacon"]["time"], "2026-12-12T21:06:00.000Z");
    EXPECT_EQ(latest["beacon"]["values"].size(), 23u);
}

TEST_F(ServerTest, ABadFieldIs400NamingIt) {
    StartServer();
    // A timestamp that is not ISO 8601 is refused with 400 and a body naming the field. A form
    // with no frame field gets its own message.
    const HttpReply r = Post(SidsForm(BeaconFrame(0), "DL1ABC", "noon"));
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body, "Error: timestamp is not an ISO 8601 UTC time");
    EXPECT_EQ(Post("noradID=99999&source=X&timestamp=2026-12-12T21:04Z").body,
              "Error: frame is missing");
}

// Three stations send the same bytes, which become one frame with three receptions, timed by the
// earliest. A different frame from G4ABC makes the second frame. Names without a locator are shown
// with "-JN49lr" appended, while "OK2XYZ-JN79" keeps its own.
TEST_F(ServerTest, ThreeStationsCopiesAreOneFrameWithThreeReceptions) {
    StartServer();
    const std::string frame = BeaconFrame(5);
    for (const auto& [station, time] : {std::pair{"DL1ABC", "2026-12-12T21:04:01Z"},
                                        std::pair{"OK2XYZ-JN79", "2026-12-12T21:04:02.500Z"},
                                        std::pair{"G4ABC", "2026-12-12T21:04:03Z"}})
        ASSERT_EQ(Post(SidsForm(frame, station, time)).status, 201);
    ASSERT_EQ(Post(SidsForm(BeaconFrame(9), "G4ABC", "2026-12-12T21:05:00Z")).status, 201);

    const json frames = json::parse(Get("/api/frames").body)["frames"];
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0]["kind"], "beacon");
    EXPECT_EQ(frames[0]["time"], "2026-12-12T21:04:01.000Z");
    ASSERT_EQ(frames[0]["receptions"].size(), 3u);
    EXPECT_EQ(frames[0]["receptions"][0]["station"], "DL1ABC-JN49lr");
    EXPECT_EQ(frames[0]["receptions"][1]["station"], "OK2XYZ-JN79");
    EXPECT_EQ(frames[0]["receptions"][1]["time"], "2026-12-12T21:04:02.500Z");

    // Stations come in name order. onlyFrames counts frames no other station received: G4ABC alone
    // has BeaconFrame(9), so its count is 1.
    const json stations = json::parse(Get("/api/stations").body)["stations"];
    ASSERT_EQ(stations.size(), 3u);
    EXPECT_EQ(stations[0]["station"], "DL1ABC-JN49lr");
    EXPECT_EQ(stations[0]["locator"], "JN49lr");
    EXPECT_EQ(stations[0]["frames"], 1);
    EXPECT_EQ(stations[0]["onlyFrames"], 0);
    EXPECT_EQ(stations[1]["station"], "G4ABC-JN49lr");
    EXPECT_EQ(stations[1]["frames"], 2);
    EXPECT_EQ(stations[1]["onlyFrames"], 1);
    EXPECT_EQ(stations[1]["last"], "2026-12-12T21:05:00.000Z");

    const json latest = json::parse(Get("/api/latest").body);
    // The latest beacon names only G4ABC, the sole receiver of the newest frame.
    EXPECT_EQ(latest["beacon"]["stations"], json::array({"G4ABC-JN49lr"}));
}

// With the mission bound to NORAD 99999, a submission naming 25544 (SidsForm's last argument) is
// refused with 400.
TEST_F(ServerTest, TheMissionsSatelliteOnly) {
    server::ServerOptions options;
    options.mission.norad = 99999;
    StartServer(options);
    EXPECT_EQ(Post(SidsForm(BeaconFrame(0), "DL1ABC", "2026-12-12T21:04Z", "25544")).status, 400);
    EXPECT_EQ(Post(SidsForm(BeaconFrame(0), "DL1ABC", "2026-12-12T21:04Z", "99999")).status, 201);
}

// 70000 bytes of padding push the body past 64 KiB (65536), which gives 413.
TEST_F(ServerTest, BodiesOver64KiBAre413AndTheServerGoesOn) {
    StartServer();
    const std::string big =
        SidsForm(BeaconFrame(0), "DL1ABC", "2026-12-12T21:04Z") + "&pad=" + std::string(70000, 'x');
    EXPECT_EQ(Post(big).status, 413);
    // Sent in chunks, so that no length says it beforehand.
    HttpConnection c(server_->Port());
    std::string chunked =
        "POST /api/telemetry/ HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n\r\n";
    // 20 chunks of 0x1000 = 4096 bytes make 81920 bytes, over the limit without any
    // Content-Length. The post after them, answered with 201, shows the server still serves.
    for (int i = 0; i < 20; ++i)
        chunked += "1000\r\n" + std::string(4096, 'y') + "\r\n";
    chunked += "0\r\n\r\n";
    c.SendRaw(chunked);
    EXPECT_EQ(c.ReadReply().status, 413);
    EXPECT_EQ(Post(SidsForm(BeaconFrame(0), "DL1ABC", "2026-12-12T21:04Z")).status, 201);
}

// Once ingest tokens are configured, a post with no Authorization header or with an unknown token
// gets 401. Only a configured token is accepted.
TEST_F(ServerTest, IngestTokensWhenConfigured) {
    server::ServerOptions options;
    options.api.ingestTokens.Add("s3cret", "DL1ABC");
    StartServer(options);
    const std::string form = SidsForm(BeaconFrame(0), "DL1ABC", "2026-12-12T21:04Z");
    EXPECT_EQ(Post(form).status, 401);
    EXPECT_EQ(Post(form, "/api/telemetry/", "Authorization: Token wrong\r\n").status, 401);
    EXPECT_EQ(Post(form, "/api/telemetry/", "Authorization: Token s3cret\r\n").status, 201);
}

// A read token guards both /api/latest and the event stream. It is accepted either as an
// Authorization header or as a token query parameter.
TEST_F(ServerTest, AReadTokenWhenConfigured) {
    server::ServerOptions options;
    options.api.readTokens.Add("team", "");
    StartServer(options);
    EXPECT_EQ(Get("/api/latest").status, 401);
    EXPECT_EQ(Get("/api/events").status, 401);
    EXPECT_EQ(Get("/api/latest", "Authorization: Token team\r\n").status, 200);
    EXPECT_EQ(Get("/api/latest?token=team").status, 200);
}

// With burst 1, the first frame uses the only slot. At 0.001 frames per second the next slot is
// 1/0.001 = 1000 s away, which Retry-After reports. The limit is kept per station.
TEST_F(ServerTest, AStationFasterThanItsRateGets429WithRetryAfter) {
    server::ServerOptions options;
    options.api.ratePerSecond = 0.001;  // one frame now, the next in 1000 s
    options.api.rateBurst = 1;
    StartServer(options);
    EXPECT_EQ(Post(SidsForm(BeaconFrame(0), "DL1ABC", "2026-12-12T21:04Z")).status, 201);
    const HttpReply r = Post(SidsForm(BeaconFrame(1), "DL1ABC", "2026-12-12T21:04:10Z"));
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(r.headers.at("retry-after"), "1000");
    // Another station is not held up by it.
    EXPECT_EQ(Post(SidsForm(BeaconFrame(1), "OK2XYZ", "2026-12-12T21:04:10Z")).status, 201);
}

// Each path tries to leave the served folder: plain "..", percent-encoded dots or slash, a climb
// through a subfolder, or a hidden name. Every one must give 404 with no "secret" in the body.
TEST_F(ServerTest, StaticFilesOnlyFromTheServersFolder) {
    StartServer();
    EXPECT_EQ(Get("/").status, 200);
    EXPECT_EQ(Get("/").headers.at("content-type"), "text/html; charset=utf-8");
    for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/web/../../secret.txt",
                             "/.hidden", "/..%2fsecret.txt", "/charts/../../../etc/passwd"}) {
        const HttpReply r = Get(path);
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.body.find("secret"), std::string::npos) << path;
    }
}

// Each name is percent-encoded byte by byte ("<" becomes %3C) so it arrives exactly as written.
// Each station sends a different frame at a different second, so no two are merged as copies.
// Every name must come back unchanged and exactly once.
TEST_F(ServerTest, StationNamesAreDataInSqlAndJson) {
    StartServer();
    const std::string hostile[] = {"<script>alert(1)</script>", "x'); DROP TABLE station;--",
                                   "\"quoted\"\\"};
    int n = 0;
    for (const std::string& name : hostile) {
        std::string escaped;
        for (unsigned char c : name) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
        ASSERT_EQ(
            Post(SidsForm(BeaconFrame(n), escaped, "2026-12-12T21:04:0" + std::to_string(n) + "Z"))
                .status,
            201);
        ++n;
    }
    const json stations = json::parse(Get("/api/stations").body)["stations"];
    ASSERT_EQ(stations.size(), 3u);
    std::set<std::string> names;
    for (const auto& s : stations)
        names.insert(s["station"].get<std::string>());
    for (const std::string& name : hostile)
        EXPECT_EQ(names.count(name), 1u) << name;
}

// 200 beacons, 10 s apart, on one connection. Byte 20 differs in each so none is merged as a copy,
// and byte 4 is 0 except 0x7F in frame 101. Reduced to at most 20 points, the series still covers
// all 200 records and keeps the highest value.
TEST_F(ServerTest, SeriesKeepsSpikesWhenReduced) {
    StartServer();
    HttpConnection c(server_->Port());
    for (int i = 0; i < 200; ++i) {
        std::string frame = BeaconFrame(0);
        frame[4] = static_cast<char>(i == 101 ? 0x7F : 0);  // one spike in Beacon Count
        frame[20] = static_cast<char>(i);
        const std::string t = server::FormatIsoMillis(kNoon + i * 10000);
        ASSERT_EQ(c.Request("POST", "/api/telemetry/", SidsForm(frame, "DL1ABC", t)).status, 201);
    }
    // Each point is a [time, value] pair, so p[1] is the value.
    const json all = json::parse(Get("/api/series?parameter=0").body);
    EXPECT_EQ(all["points"].size(), 200u);
    const json few = json::parse(
        Get("/api/series?parameter=0&points=20&from=2026-12-12T21:04Z&to=2026-12-12T22:00Z").body);
    EXPECT_LE(few["points"].size(), 20u);
    EXPECT_EQ(few["records"], 200);
    double highest = -1e300;
    for (const auto& p : few["points"])
        highest = std::max(highest, p[1].get<double>());
    double spike = -1e300;
    for (const auto& p : all["points"])
        spike = std::max(spike, p[1].get<double>());
    EXPECT_EQ(highest, spike);
    EXPECT_EQ(Get("/api/series?parameter=65").status, 400);
    EXPECT_EQ(Get("/api/series?parameter=1&from=soon").body,
              "Error: from is not an ISO 8601 UTC time");
}

// The server runs with an empty temporary folder as its working directory. After it stops, that
// folder must still be empty, whatever the posts did. Chunks 0 and 2 leave chunk 1 missing until a
// second station sends it. An unknown picture gives 404.
TEST_F(ServerTest, PicturesWithTheirChunkMaps) {
    // The pictures are served, not written: nothing lands in the folder the server runs in.
    TempDir runFolder;
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(runFolder.path());
    StartServer();
    std::string first(128, '\x11'), last(128, '\x22');
    first[0] = '\xFF';
    first[1] = '\xD8';
    last[10] = '\xFF';
    last[11] = '\xD9';
    ASSERT_EQ(Post(SidsForm(ImageFrame(0, first), "DL1ABC", "2026-12-12T21:04:00Z")).status, 201);
    ASSERT_EQ(Post(SidsForm(ImageFrame(2, last), "DL1ABC", "2026-12-12T21:04:02Z")).status, 201);
    json pictures = json::parse(Get("/api/pictures").body)["pictures"];
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0]["missing"], json::array({1}));
    EXPECT_EQ(pictures[0]["complete"], false);
    ASSERT_EQ(
        Post(SidsForm(ImageFrame(1, std::string(128, '\x33')), "OK2XYZ", "2026-12-12T21:04:01Z"))
            .status,
        201);
    pictures = json::parse(Get("/api/pictures").body)["pictures"];
    EXPECT_EQ(pictures[0]["received"], json::array({0, 1, 2}));
    EXPECT_EQ(pictures[0]["complete"], true);
    const HttpReply jpeg = Get(pictures[0]["url"].get<std::string>());
    EXPECT_EQ(jpeg.status, 200);
    EXPECT_EQ(jpeg.headers.at("content-type"), "image/jpeg");
    EXPECT_EQ(jpeg.body.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(Get("/api/pictures/7.jpg").status, 404);
    ASSERT_EQ(Post(SidsForm(ImageFrame(0, first), "DL1ABC", "2026-12-12T22:30:00Z")).status, 201);
    server_->Stop();
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::is_empty(runFolder.path()));
}

// Runs the command-line tool in `dir` on the same archive and time range. It must exit with 0. Its
// WOD and beacon CSV files are returned joined by "|", the way the test joins the two HTTP
// exports.
std::string RunCliCsv(const TempDir& dir, const std::string& archive, const std::string& range) {
    const std::string command = "cd '" + dir.path() + "' && '" NIMBRA_CLI "' --archive '" +
                                archive + "' " + range + " --name out --csv --quiet";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return ReadFile(dir / "out_wod.csv") + "|" + ReadFile(dir / "out_beacon.csv");
}

// Six minutes of traffic, one beacon and one 96-byte WOD frame a minute. Commit is called before
// the command line opens the archive file. The range starts at 21:05, so the 21:06 beacon is in it
// and the 21:04 one is left out.
TEST_F(ServerTest, CsvExportsAreWhatTheCommandLineWrites) {
    StartServer();
    for (int i = 0; i < 6; ++i) {
        std::string wod(96, '\0');
        for (int k = 0; k < 96; ++k)
            wod[static_cast<std::size_t>(k)] = static_cast<char>(i * 7 + k);
        const std::string t = server::FormatIsoMillis(kNoon + i * 60000);
        ASSERT_EQ(Post(SidsForm(BeaconFrame(i * 3), "DL1ABC", t)).status, 201);
        ASSERT_EQ(Post(SidsForm(wod, "DL1ABC", t)).status, 201);
    }
    const std::string from = "2026-12-12T21:05:00Z", to = "2026-12-12T21:08:00Z";
    const std::string wod = Get("/api/export/wod.csv?from=" + from + "&to=" + to).body;
    const std::string beacon = Get("/api/export/beacon.csv?from=" + from + "&to=" + to).body;
    server_->GetMission().Commit();
    TempDir out;
    EXPECT_EQ(wod + "|" + beacon,
              RunCliCsv(out, dir_ / "archive.sqlite",
                        "--from '2026-12-12 21:05:00' --to '2026-12-12 21:08:00'"));
    EXPECT_NE(beacon.find("2026-12-12 21:06:00;"), std::string::npos);
    EXPECT_EQ(beacon.find("2026-12-12 21:04:00;"), std::string::npos);
}

// "retry:" marks the start of the stream. The id of the last event seen is taken from its "id: "
// line and sent back as Last-Event-ID on a new connection. That connection must replay only the
// later OK2XYZ record, not the one already seen, and without a reset event.
TEST_F(ServerTest, EventStreamResumesFromLastEventId) {
    StartServer();
    HttpConnection stream(server_->Port());
    ASSERT_TRUE(stream.SendRaw("GET /api/events HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(stream.WaitFor("retry:"));
    ASSERT_EQ(Post(SidsForm(BeaconFrame(0), "DL1ABC", "2026-12-12T21:04Z")).status, 201);
    ASSERT_TRUE(stream.WaitFor("event: record"));
    const std::string& seen = stream.Received();
    const auto idAt = seen.rfind("id: ");
    // The id is the text after "id: " up to the end of its line.
    const std::string lastId = seen.substr(idAt + 4, seen.find('\n', idAt) - idAt - 4);

    // The client is gone while another frame comes; it comes back naming the last id it saw.
    ASSERT_EQ(Post(SidsForm(BeaconFrame(1), "OK2XYZ", "2026-12-12T21:05Z")).status, 201);
    HttpConnection again(server_->Port());
    ASSERT_TRUE(again.SendRaw("GET /api/events HTTP/1.1\r\nHost: x\r\nLast-Event-ID: " + lastId +
                              "\r\n\r\n"));
    ASSERT_TRUE(again.WaitFor("\"station\":\"OK2XYZ-"));
    EXPECT_EQ(again.Received().find("\"station\":\"DL1ABC"), std::string::npos);
    EXPECT_EQ(again.Received().find("event: reset"), std::string::npos);
}

// One red-high limit of 1000 on parameter 0. The same frame comes from three stations at one time
// and again later at 21:10, yet only one red alert is raised. The latest values show red for
// parameter 0 and no band for parameter 1.
TEST_F(ServerTest, ALimitCrossingIsOneAlertNotOnePerStation) {
    server::ServerOptions options;
    options.mission.limits.For(0).redHigh = 1000;  // Beacon Count
    StartServer(options);
    std::vector<std::string> alerts;
    server_->GetMission().OnAlert([&](const std::string& a) { alerts.push_back(a); });
    const std::string frame = BeaconFrame(0);
    for (const char* station : {"DL1ABC", "OK2XYZ", "G4ABC"})
        ASSERT_EQ(Post(SidsForm(frame, station, "2026-12-12T21:04:01Z")).status, 201);
    ASSERT_EQ(Post(SidsForm(BeaconFrame(0) + "", "DL1ABC", "2026-12-12T21:10:00Z")).status, 201);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("\"kind\":\"red\""), std::string::npos);
    const json latest = json::parse(Get("/api/latest").body);
    EXPECT_EQ(latest["beacon"]["values"][0]["band"], "red");
    EXPECT_EQ(latest["beacon"]["values"][1]["band"], "none");
    EXPECT_EQ(latest["alerts"].size(), 1u);
}

}  // namespace
}  // namespace nimbra::test
