// Tests of the SiDS outbox: the report's form, the outbox's rows, and the sending against
// loopback servers that accept, reject, fail, rate-limit, close or never answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "archive/archive.h"
#include "archive/sqlite.h"
#include "http_test_server.h"
#include "share/outbox.h"
#include "share/share_service.h"
#include "share/sids.h"
#include "share/target_sender.h"

namespace nimbra::share {
namespace {

using test::HttpAnswer;
using test::HttpRequest;
using test::HttpTestServer;
using namespace std::chrono_literals;

// Decodes a form-encoded body into a map. It splits at '&' and then at the first '=', and turns
// '+' into a space and "%XX" into the byte with that hex value. For example, "a=b%2Fc+d" gives
// {"a": "b/c d"}. A later duplicate name overwrites the earlier one.
std::map<std::string, std::string> FormFields(const std::string& body) {
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    while (at <= body.size()) {
        std::size_t end = body.find('&', at);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(at, end - at);
        const auto eq = pair.find('=');
        std::string value;
        const std::string raw = pair.substr(eq + 1);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '+')
                value += ' ';
            else if (raw[i] == '%') {
                value += static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else
                value += raw[i];
        }
        fields[pair.substr(0, eq)] = value;
        at = end + 1;
    }
    return fields;
}

// Built from a parsed station text plus an explicit position, so the longitude and latitude fields
// have known values regardless of the locator.
Reporter TestReporter() {
    Reporter r;
    r.station = *station::ParseStation("DL1ABC-JN49fr").station;
    r.station.position = station::Position{49.73145, 8.95564};
    r.norad = 99999;
    r.version = "1.0.0";
    return r;
}

// Every timestamp has exactly three fractional digits, even for whole seconds. -1 shows that
// negative times round down to the previous second, giving .999.
TEST(SidsForm, TimestampAlwaysHasMilliseconds) {
    const struct {
        std::int64_t ms;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1'797'109'445'000, "2026-12-12T21:04:05.000Z"},
        {1'797'109'445'007, "2026-12-12T21:04:05.007Z"},
        {1'797'109'445'999, "2026-12-12T21:04:05.999Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SidsTimestamp(c.ms), c.text) << c.ms;
}

TEST(SidsForm, BodyCarriesEveryFieldAsSatnogsDbReadsIt) {
    const auto fields =
        FormFields(SidsBody(TestReporter(), std::string("\x0a\xff\x00\x1b", 4), 1'797'109'445'000));
    const std::map<std::string, std::string> expected = {{"noradID", "99999"},
                                                         {"source", "DL1ABC"},
                                                         {"timestamp", "2026-12-12T21:04:05.000Z"},
                                                         {"frame", "0AFF001B"},
                                                         {"locator", "longLat"},
                                                         {"longitude", "8.95564E"},
                                                         {"latitude", "49.73145N"},
                                                         {"version", "1.0.0"}};
    EXPECT_EQ(fields, expected);
    // '/' and '+' are percent-encoded and a space becomes '+', so a callsign with a suffix decodes
    // back unchanged.
    EXPECT_EQ(FormEncode("DL1ABC/P a+b"), "DL1ABC%2FP+a%2Bb");
}

class OutboxTest : public ::testing::Test {
  protected:
    // Each test opens an outbox on a fresh SQLite file in its own directory. The ASSERT ends the
    // test there if opening fails.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("nimbra_share_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "archive.sqlite").string();
        std::string error;
        outbox_ = Outbox::Open(path_, error);
        ASSERT_TRUE(outbox_) << error;
    }
    void TearDown() override {
        // The outbox is closed before its directory is removed.
        outbox_.reset();
        std::filesystem::remove_all(dir_);
    }
    // `n` frames of this station, a second apart; frame i's bytes are "frame i".
    static std::vector<OutboxFrame> Frames(int n, int first = 0) {
        std::vector<OutboxFrame> frames;
        for (int i = first; i < first + n; ++i) {
            const std::string bytes = "frame " + std::to_string(i);
            // Frame i's time is a fixed base plus i seconds, so the same i gives an identical
            // frame on every call. That is what lets Queue recognise repeats.
            const std::int64_t t = 1'797'109'445'000 + 1000 * i;
            frames.push_back({"DL1ABC-JN49fr", 99999, bytes, t});
        }
        return frames;
    }
    static std::string FrameOf(const HttpRequest& r) { return FormFields(r.body)["frame"]; }

    std::filesystem::path dir_;
    std::string path_;
    std::unique_ptr<Outbox> outbox_;
};

TEST_F(OutboxTest, AFrameQueuedTwiceWaitsOnceAndTheOldestComesFirst) {
    // Target gives the same id whenever it is asked for the same URL.
    const auto target = outbox_->Target("http://127.0.0.1:1/api/telemetry/");
    EXPECT_EQ(outbox_->Target("http://127.0.0.1:1/api/telemetry/"), target);
    EXPECT_EQ(outbox_->Queue({target}, Frames(3)), 3);
    EXPECT_EQ(outbox_->Queue({target}, Frames(4)), 1);  // frames 0-2 again, frame 3 new
    // Waiting lists the oldest frame first, and each body carries its frame as upper-case hex.
    const auto waiting = outbox_->Waiting(target, 10);
    ASSERT_EQ(waiting.size(), 4u);
    EXPECT_EQ(FormFields(waiting[0].body)["frame"], UpperHex("frame 0"));
    EXPECT_EQ(FormFields(waiting[3].body)["frame"], UpperHex("frame 3"));
}

TEST_F(OutboxTest, TheArchiveStaysAnArchiveAndTheOutboxSurvivesAReopening) {
    const auto target = outbox_->Target("http://127.0.0.1:1/x");
    outbox_->Queue({target}, Frames(2));
    // Marks the older of the two frames as sent, so after reopening the outbox counts one sent and
    // one waiting.
    outbox_->MarkSent(target, outbox_->Waiting(target, 1)[0].seq);
    outbox_.reset();
    std::string error;
    // Opening the same file as an Archive must still succeed with the outbox's tables in it. The
    // outbox is then reopened and must find its earlier state.
    EXPECT_TRUE(Archive::Open(path_, error)) << error;
    outbox_ = Outbox::Open(path_, error);
    const auto targets = outbox_->Targets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].waiting, 1);
    EXPECT_EQ(targets[0].sent, 1);
}

// Sending one frame writes that frame's row only: the other waiting rows' pages stay as they
// were, however many wait.
TEST_F(OutboxTest, SendingOneOfManyWaitingFramesChangesOneRow) {
    const auto target = outbox_->Target("http://127.0.0.1:1/x");
    outbox_->Queue({target}, Frames(2000));
    outbox_->MarkSent(target, outbox_->Waiting(target, 1)[0].seq);
    // Reads the table directly. After one MarkSent, exactly one of its 2000 rows may have a state
    // other than 0.
    sql::Database db(path_, SQLITE_OPEN_READWRITE);
    sql::Statement changed(db, "SELECT count(*) FROM share_frames_1 WHERE state != 0");
    ASSERT_TRUE(changed.Step());
    EXPECT_EQ(changed.Int(0), 1);
}

TEST_F(OutboxTest, EachAnswerOfTheServerDecidesTheFrame) {
    std::mutex m;
    std::vector<HttpAnswer> script;  // the answers, in order; then 201
    std::vector<std::string> seen;
    HttpTestServer server([&](const HttpRequest& r) {
        std::lock_guard lock(m);
        seen.push_back(FrameOf(r));
        if (script.empty()) return HttpAnswer{201, "", {}, HttpAnswer::Act::Answer};
        HttpAnswer a = script.front();
        script.erase(script.begin());
        return a;
    });
    const auto target = outbox_->Target(server.Url());
    outbox_->Queue({target}, Frames(3));
    // With one-second timeouts, the Hang step ends as a failure instead of blocking. The retry
    // policy starts at 100 ms and stops growing at 400 ms.
    HttpClient http(HttpTimeouts{1000ms, 1000ms});
    TargetSender sender(*outbox_, http, target, server.Url(), RetryPolicy{100ms, 400ms});
    using O = TargetSender::Outcome;
    script = {
        {500, "busy", {}, HttpAnswer::Act::Answer},
        {429, "", {"Retry-After: 7"}, HttpAnswer::Act::Answer},
        {200, "", {}, HttpAnswer::Act::CloseMidReply},
        {200, "", {}, HttpAnswer::Act::Hang},
        {0, "", {}, HttpAnswer::Act::Close},
        {200, "OK", {}, HttpAnswer::Act::Answer},
        {400, "frame: not valid hex", {}, HttpAnswer::Act::Answer},
    };
    // The waits run as follows. The 500 waits the policy's first 100 ms. The 429 waits its
    // Retry-After of 7 s. Each later failure waits the 400 ms ceiling. The 200 sends frame 0, the
    // 400 rejects frame 1, and the default 201 sends frame 2. After that nothing waits, so the
    // result is Idle with no wait.
    const struct {
        O outcome;
        std::chrono::milliseconds wait;
    } expected[] = {{O::Failed, 100ms}, {O::Failed, 7000ms}, {O::Failed, 400ms},
                    {O::Failed, 400ms}, {O::Failed, 400ms},  {O::Sent, 0ms},
                    {O::Rejected, 0ms}, {O::Sent, 0ms},      {O::Idle, 0ms}};
    for (const auto& e : expected) {
        const auto step = sender.SendOne();
        EXPECT_EQ(step.outcome, e.outcome) << step.note;
        EXPECT_EQ(step.wait, e.wait) << step.note;
    }
    // A failed frame is retried, never skipped: frame 0 is posted six times before frame 1 is
    // tried.
    EXPECT_EQ(seen, (std::vector<std::string>{UpperHex("frame 0"), UpperHex("frame 0"),
                                              UpperHex("frame 0"), UpperHex("frame 0"),
                                              UpperHex("frame 0"), UpperHex("frame 0"),
                                              UpperHex("frame 1"), UpperHex("frame 2")}));
    const auto status = outbox_->Targets(5).at(0);
    EXPECT_EQ(status.sent, 2);
    EXPECT_EQ(status.rejected, 1);
    EXPECT_EQ(status.waiting, 0);
    ASSERT_EQ(status.rejections.size(), 1u);
    EXPECT_EQ(status.rejections[0].status, 400);
    EXPECT_EQ(status.rejections[0].answer, "frame: not valid hex");
    // The last step succeeded, so no error is left on record.
    EXPECT_EQ(status.lastError, "");
}

TEST_F(OutboxTest, ARefusingTargetLeavesTheFrameWaitingWithTheReason) {
    int port;
    {
        // The server is destroyed at the end of this block. The port was bound a moment ago, but
        // nothing listens on it now, so connecting to it is refused.
        HttpTestServer gone([](const HttpRequest&) { return HttpAnswer{}; });
        port = gone.Port();
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    const auto target = outbox_->Target(url);
    outbox_->Queue({target}, Frames(1));
    HttpClient http(HttpTimeouts{500ms, 500ms});
    TargetSender sender(*outbox_, http, target, url, RetryPolicy{100ms, 400ms});
    // A refused connection counts as a failure. The frame stays waiting, and the reason is
    // recorded as the target's last error.
    EXPECT_EQ(sender.SendOne().outcome, TargetSender::Outcome::Failed);
    const auto status = outbox_->Targets().at(0);
    EXPECT_EQ(status.waiting, 1);
    EXPECT_NE(status.lastError, "");
}

// Starting from 0, the first step gives the initial 1000 ms and each later step doubles. After
// 128000, the next value would be 256000 but is capped to 180000, where it stays.
TEST(Backoff, DoublesUpToTheCeiling) {
    const RetryPolicy retry{1000ms, 180'000ms};
    std::vector<long> waits;
    std::chrono::milliseconds b{0};
    for (int i = 0; i < 10; ++i)
        waits.push_back((b = NextBackoff(b, retry)).count());
    EXPECT_EQ(waits, (std::vector<long>{1000, 2000, 4000, 8000, 16000, 32000, 64000, 128000, 180000,
                                        180000}));
}

// Two targets at once, each with its own progress: one takes every frame, one rejects one.
TEST_F(OutboxTest, TheServiceSendsEveryTargetItsOwnFrames) {
    std::mutex m;
    std::multiset<std::string> a, b;
    HttpTestServer serverA([&](const HttpRequest& r) {
        std::lock_guard lock(m);
        a.insert(FrameOf(r));
        return HttpAnswer{201, "", {}, HttpAnswer::Act::Answer};
    });
    HttpTestServer serverB([&](const HttpRequest& r) {
        std::lock_guard lock(m);
        b.insert(FrameOf(r));
        if (FrameOf(r) == UpperHex("frame 5"))
            return HttpAnswer{400, "no", {}, HttpAnswer::Act::Answer};
        return HttpAnswer{200, "OK", {}, HttpAnswer::Act::Answer};
    });
    // One Queue call gives both targets the same 50 frames, and each target keeps its own rows for
    // them.
    outbox_->Queue({outbox_->Target(serverA.Url()), outbox_->Target(serverB.Url())}, Frames(50));
    // The service opens the outbox by the file's path and drives both targets itself.
    // WaitUntilSent must report success before the deadline.
    ShareService service(path_, ShareOptions{});
    ASSERT_TRUE(service.Start()) << service.Error();
    EXPECT_TRUE(service.WaitUntilSent(std::chrono::steady_clock::now() + 60s));
    service.Stop();
    EXPECT_EQ(a.size(), 50u);
    EXPECT_EQ(b.size(), 50u);
    EXPECT_EQ(std::set<std::string>(a.begin(), a.end()).size(), 50u);
    // 50 frames from A plus 49 from B, since B refused the frame built as "frame 5".
    EXPECT_EQ(service.Sent(), 99);
    EXPECT_EQ(service.Rejected(), 1);
    EXPECT_EQ(serverA.Connections(), 1);  // kept alive
    const auto targets = outbox_->Targets();
    // Targets is expected to list A before B, in the order their ids were created.
    EXPECT_EQ(targets[0].sent, 50);
    EXPECT_EQ(targets[1].sent, 49);
    EXPECT_EQ(targets[1].rejected, 1);
}

}  // namespace
}  // namespace nimbra::share
