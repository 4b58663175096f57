// nimbra-cli's sharing end to end (it runs the built program): a load shared to a loopback
// SiDS target, a target that is down until a later flush, and the status it reports.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "http_test_server.h"

namespace nimbra::share {
namespace {

using test::HttpAnswer;
using test::HttpRequest;
using test::HttpTestServer;

// The result of one CLI run: the exit code, or -1 if the process did not exit normally, and stdout
// and stderr merged.
struct CliRun {
    int exitCode = -1;
    std::string out;
};

class ShareCliTest : public ::testing::Test {
  protected:
    // Each test gets its own directory named after the process id and the test name, so parallel
    // runs and earlier leftovers never share an archive. The example capture is copied in as
    // pass.kss.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("nimbra_share_cli_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::copy_file(NIMBRA_EXAMPLES "/pass_kiss.kss", dir_ / "pass.kss");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    CliRun Cli(const std::string& args) {
        const std::string out = (dir_ / "out.txt").string();
        // Runs through the shell inside the test directory, so relative paths such as db.sqlite
        // and pass.kss resolve there. Both output streams go to out.txt, which is then read back.
        const std::string command =
            "cd '" + dir_.string() + "' && " NIMBRA_CLI " " + args + " >'" + out + "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(out);
        std::stringstream text;
        text << in.rdbuf();
        // std::system returns a wait status, which WIFEXITED and WEXITSTATUS decode.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text.str()};
    }
    static std::string Share(const std::string& url) {
        return "--archive db.sqlite --station DL1ABC-JN49fr --norad 99999 --share " + url;
    }
    std::filesystem::path dir_;
};

TEST_F(ShareCliTest, ALoadIsSharedOnceAndARejectedFrameDoesNotHoldTheRestBack) {
    std::mutex m;
    std::multiset<std::string> bodies;
    HttpTestServer server([&](const HttpRequest& r) {
        std::lock_guard lock(m);
        bodies.insert(r.body);
        // The third body to arrive, whichever frame it holds, is refused with 400. Every other
        // body is accepted with 201.
        if (bodies.size() == 3) return HttpAnswer{400, "bad frame", {}, HttpAnswer::Act::Answer};
        return HttpAnswer{201, "", {}, HttpAnswer::Act::Answer};
    });
    CliRun run = Cli(Share(server.Url()) + " pass.kss");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("Queued to share: 18"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(": shared 17, waiting 0, rejected 1"), std::string::npos) << run.out;
    // Eighteen bodies arrived and all eighteen differ, so each frame was posted exactly once and
    // the refused one was not sent again.
    EXPECT_EQ(bodies.size(), 18u);
    EXPECT_EQ(std::set<std::string>(bodies.begin(), bodies.end()).size(), 18u);
    // The multiset is ordered, so begin() is the smallest body. It must carry the timestamp
    // form-encoded, with ':' sent as %3A.
    EXPECT_NE(bodies.begin()->find("timestamp=2024-03-21T10%3A15%3A00.000Z"), std::string::npos);

    // The second run uses the same archive, so frames already queued are not queued again and the
    // server receives nothing.
    run = Cli(Share(server.Url()) + " pass.kss");  // the same frames again: nothing new
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("Queued to share: 0"), std::string::npos) << run.out;
    EXPECT_EQ(bodies.size(), 18u);

    // Status is read from the archive alone, with no server. The refused frame's HTTP status and
    // answer text are kept there.
    run = Cli("--archive db.sqlite --share-status --json");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("\"answer\": \"bad frame\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"status\": 400"), std::string::npos) << run.out;
}

TEST_F(ShareCliTest, FramesWaitWhileTheTargetIsDownAndAFlushSendsThemLater) {
    std::atomic<bool> up{false};
    std::atomic<int> received{0};
    HttpTestServer server([&](const HttpRequest&) {
        // Until `up` is set, every request gets a 503, which leaves the frames waiting rather than
        // rejected.
        if (!up) return HttpAnswer{503, "down", {}, HttpAnswer::Act::Answer};
        ++received;
        return HttpAnswer{200, "OK", {}, HttpAnswer::Act::Answer};
    });
    CliRun run = Cli(Share(server.Url()) + " --duration 1 pass.kss");
    // With the target down, the run ends with all 18 frames waiting, reports the last error, and
    // exits with 1.
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find(": shared 0, waiting 18, rejected 0; last error: HTTP 503: down"),
              std::string::npos)
        << run.out;
    up = true;
    // The flush is given no capture and no URL. It sends what waits in the archive's outbox to the
    // target recorded there.
    run = Cli("--archive db.sqlite --share-flush --duration 30");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(received, 18);
    EXPECT_NE(run.out.find(": shared 18, waiting 0, rejected 0"), std::string::npos) << run.out;
}

TEST_F(ShareCliTest, SharingNeedsTheStationTheSatelliteAndAnArchive) {
    // Each argument set breaks one rule: no archive, no station, no satellite number, a status
    // query given a capture, or a duration without sharing. Each must end with exit code 2.
    const char* bad[] = {
        "--share http://127.0.0.1:1/ --station DL1ABC --norad 1 pass.kss",
        "--archive db.sqlite --share http://127.0.0.1:1/ --norad 1 pass.kss",
        "--archive db.sqlite --share http://127.0.0.1:1/ --station DL1ABC pass.kss",
        "--archive db.sqlite --share-status pass.kss",
        "--duration 3 pass.kss",
    };
    for (const char* args : bad)
        EXPECT_EQ(Cli(args).exitCode, 2) << args;
}

}  // namespace
}  // namespace nimbra::share
