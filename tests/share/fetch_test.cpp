// Tests of the SatNOGS DB fetch against a loopback copy of its telemetry API: the pages
// followed, the rate limit, refused tokens, bad pages and frames, the incremental rerun.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "http_test_server.h"
#include "share/satnogs_fetch.h"

namespace nimbra::share {
namespace {

using namespace std::chrono_literals;
using test::HttpAnswer;
using test::HttpRequest;
using test::HttpTestServer;

// A frame of the API: 38 bytes whose first byte is `n`, received at 21:04:00 + n seconds.
nlohmann::json ApiFrame(int n, const std::string& observer = "DL1ABC-JN49fr") {
    // 74 'A's plus two digits make 76 hex digits, which is 38 bytes. The first byte becomes n.
    // Seconds past 60 carry into the minutes, so n = 75 gives 21:05:15.
    std::string hex = "00" + std::string(74, 'A');
    const char digits[] = "0123456789ABCDEF";
    hex[0] = digits[(n >> 4) & 0xF];
    hex[1] = digits[n & 0xF];
    char time[32];
    std::snprintf(time, sizeof time, "2026-12-12T21:%02d:%02dZ", 4 + n / 60, n % 60);
    return {{"frame", hex},    {"timestamp", time},      {"observer", observer},
            {"station_id", 7}, {"observation_id", 1234}, {"app_source", "network"}};
}

class FetchTest : public ::testing::Test {
  protected:
    // One SQLite file is opened both as the outbox and as the archive.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("nimbra_fetch_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        const std::string path = (dir_ / "archive.sqlite").string();
        std::string error;
        outbox_ = Outbox::Open(path, error);
        archive_ = Archive::Open(path, error);
        ASSERT_TRUE(outbox_ && archive_) << error;
    }
    void TearDown() override {
        // Both handles are closed before the directory under them is removed.
        archive_.reset();
        outbox_.reset();
        std::filesystem::remove_all(dir_);
    }
    // Waits and notes are recorded so the tests can check them. networkRetries is set to 1 for
    // every fetch here.
    FetchResult Fetch(const std::string& endpoint) {
        FetchOptions o;
        o.norad = 99999;
        o.endpoint = endpoint;
        o.token = "secret";
        o.onWait = [&](double s) { waits_.push_back(s); };
        o.onNote = [&](const std::string& n) { notes_.push_back(n); };
        o.networkRetries = 1;
        HttpClient http(HttpTimeouts{2000ms, 2000ms});
        return FetchSatnogs(*archive_, *outbox_, http, o);
    }
    std::filesystem::path dir_;
    std::unique_ptr<Outbox> outbox_;
    std::unique_ptr<Archive> archive_;
    std::vector<double> waits_;
    std::vector<std::string> notes_;
};

// Three pages of the API (newest first), one 429 on the way; a rerun asks from a few minutes
// before the newest frame and adds nothing.
TEST_F(FetchTest, EveryPageIsFollowedAndARerunAddsNothing) {
    std::mutex m;
    std::vector<std::string> targets;
    bool limited = false;
    HttpTestServer* self = nullptr;
    HttpTestServer server([&](const HttpRequest& r) {
        std::lock_guard lock(m);
        targets.push_back(r.target);
        // Any request without the header "Token secret" is answered 401.
        if (r.headers.at("authorization") != "Token secret") return HttpAnswer{401, "", {}, {}};
        // Only the first request for page 2 gets a 429 with Retry-After 1. The single recorded
        // wait of 1 s comes from it.
        if (!limited && r.target.find("cursor=2") != std::string::npos) {
            limited = true;
            return HttpAnswer{429, "slow down", {"Retry-After: 1"}, HttpAnswer::Act::Answer};
        }
        int page = 1;
        if (r.target.find("cursor=") != std::string::npos)
            page = r.target[r.target.find("cursor=") + 7] - '0';
        // A request with start= is the rerun. It gets page 4: no frames and no next link.
        if (r.target.find("start=") != std::string::npos) page = 4;  // the rerun: nothing new
        nlohmann::json results = nlohmann::json::array();
        // Pages 1 to 3 hold frames 75–51, 50–26 and 25–1, so the newest come first.
        if (page <= 3)
            for (int i = 0; i < 25; ++i)
                results.push_back(ApiFrame(75 - (page - 1) * 25 - i));
        // One frame on page 2 is not hex. That gives 1 bad frame and 74 new ones out of 75.
        if (page == 2) results[3]["frame"] = "XYZ1";  // not hex
        nlohmann::json body = {{"results", results}, {"next", nullptr}};
        // The next link is built from the server's own URL. self is set right after construction
        // and before any request is made.
        if (page < 3)
            body["next"] = self->Url("/api/telemetry/?cursor=" + std::to_string(page + 1) +
                                     "&satellite=99999");
        return HttpAnswer{200, body.dump(), {}, HttpAnswer::Act::Answer};
    });
    self = &server;
    FetchResult first = Fetch(server.Url());
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.progress.pages, 3);
    EXPECT_EQ(first.progress.frames, 75);
    EXPECT_EQ(first.progress.badFrames, 1);
    EXPECT_EQ(first.progress.newFrames, 74);
    EXPECT_EQ(waits_, std::vector<double>{1});
    // On an empty archive the first request carries no start= parameter.
    EXPECT_EQ(targets.front(), "/api/telemetry/?satellite=99999");
    const auto info = archive_->Info();
    ASSERT_TRUE(info);
    ASSERT_EQ(info->sources.size(), 1u);
    EXPECT_EQ(info->sources[0].source, "DL1ABC-JN49fr");

    FetchResult again = Fetch(server.Url());
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.progress.newFrames, 0);
    // The newest frame came at 21:05:15; the rerun starts five minutes before it.
    EXPECT_EQ(targets.back(), "/api/telemetry/?satellite=99999&start=2026-12-12T21%3A00%3A15.000Z");
}

TEST_F(FetchTest, BadAnswersEndTheFetchWithAClearReason) {
    const struct {
        HttpAnswer answer;
        const char* says;
    } cases[] = {
        {{401, "{\"detail\":\"Invalid token.\"}", {}, HttpAnswer::Act::Answer},
         "refused the token"},
        {{403, "", {}, HttpAnswer::Act::Answer}, "SATNOGS_DB_TOKEN"},
        {{200, "<html>maintenance</html>", {}, HttpAnswer::Act::Answer}, "is not JSON"},
        {{200, "{\"detail\": 1}", {}, HttpAnswer::Act::Answer}, "no list of frames"},
        {{404, "not found", {}, HttpAnswer::Act::Answer}, "HTTP 404"},
        {{500, "", {}, HttpAnswer::Act::Close}, "Server returned nothing"},
    };
    // Each case gets a fresh server that gives the same answer to every request. The error must
    // contain the expected phrase. Close drops the connection without a reply.
    for (const auto& c : cases) {
        HttpTestServer server([&](const HttpRequest&) { return c.answer; });
        const FetchResult result = Fetch(server.Url());
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
    }
}

TEST_F(FetchTest, APageWithoutNextEndsAndARepeatedPageIsNotFollowedForever) {
    int calls = 0;
    HttpTestServer* self = nullptr;
    // Every page's next link is the same URL. The first request uses the base URL and the second
    // uses cursor=same. Seeing cursor=same again stops the fetch after two calls, with one note
    // containing "again".
    HttpTestServer server([&](const HttpRequest&) {
        ++calls;
        nlohmann::json body = {{"results", {ApiFrame(calls)}},
                               {"next", self->Url("/api/telemetry/?cursor=same")}};
        return HttpAnswer{200, body.dump(), {}, HttpAnswer::Act::Answer};
    });
    self = &server;
    FetchResult result = Fetch(server.Url());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(notes_.size(), 1u);
    EXPECT_NE(notes_[0].find("again"), std::string::npos);

    // A bare JSON array without the results/next wrapper is read as a single page.
    HttpTestServer plain([&](const HttpRequest&) {
        return HttpAnswer{200, nlohmann::json::array({ApiFrame(1), ApiFrame(2)}).dump(), {}, {}};
    });
    result = Fetch(plain.Url());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.progress.pages, 1);
}

TEST_F(FetchTest, TheTokenFileIsReadAndAWorldReadableOneIsWarnedOf) {
    const std::string path = (dir_ / "token").string();
    std::string warning, error;
    // Before the file exists, reading fails and the error says it cannot be read.
    EXPECT_FALSE(ReadTokenFile(path, warning, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
    std::ofstream(path) << "  abc123 \n";
    ::chmod(path.c_str(), 0600);
    warning.clear();
    // Spaces and the newline around the token are trimmed. Mode 0600 gives no warning.
    EXPECT_EQ(ReadTokenFile(path, warning, error).value_or(""), "abc123");
    EXPECT_EQ(warning, "");
    ::chmod(path.c_str(), 0644);
    // A readable mode of 0644 still yields the token, but the warning suggests chmod 600.
    EXPECT_EQ(ReadTokenFile(path, warning, error).value_or(""), "abc123");
    EXPECT_NE(warning.find("chmod 600"), std::string::npos);
}

// Unlike the form's timestamps, here an offset is applied (22:04:05+01:00 is 21:04:05Z) and a
// space separator is refused. Microseconds are cut to milliseconds.
TEST(IsoTime, SatnogsDbTimestampsRead) {
    const struct {
        const char* text;
        std::optional<std::int64_t> ms;
    } cases[] = {
        {"2026-12-12T21:04:05Z", 1'797'109'445'000},
        {"2026-12-12T21:04:05.123456Z", 1'797'109'445'123},
        {"2026-12-12T22:04:05+01:00", 1'797'109'445'000},
        {"2026-12-12 21:04:05", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseIsoMillis(c.text), c.ms) << c.text;
}

}  // namespace
}  // namespace nimbra::share
