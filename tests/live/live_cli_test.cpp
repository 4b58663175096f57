// nimbra-cli --live against a KISS server of the test's own on the loopback address.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>

#include "archive/archive.h"
#include "live/live_session.h"
#include "live/tcp_client.h"
#include "live_test_support.h"
#include "readers/capture_readers.h"

namespace nimbra {
namespace {

using namespace std::string_literals;

// A listening socket on 127.0.0.1 and a free port.
class LoopbackServer {
  public:
    // The address's port is zero, so the system picks a free port, which getsockname then reads
    // back into the same structure.
    LoopbackServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len);
        ::listen(fd_, 4);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackServer() { Stop(); }
    // Stop may be called early to give up the port. Resetting fd_ to -1 keeps the destructor from
    // closing the descriptor a second time.
    void Stop() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // The next client, or -1 when none comes within a minute.
    int Accept() const {
        pollfd p{fd_, POLLIN, 0};
        // Any poll result other than one ready descriptor, a timeout after 60000 ms included,
        // gives -1 without accepting.
        if (::poll(&p, 1, 60000) != 1) return -1;
        return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// send may write only part of the bytes, so the loop sends the rest. MSG_NOSIGNAL keeps a closed
// peer from raising SIGPIPE in the test process. An error or a zero return ends the loop without a
// report.
void SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Holds the child's pid and the directory its output files are written to.
struct Cli {
    pid_t pid = -1;
    std::string dir;
    // Wait blocks until the child exits, then reads and deletes .out and .err. This way later
    // checks on the directory see only what the CLI left. A child that did not exit normally
    // yields -1.
    int Wait(std::string& out, std::string& err) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        out = test::ReadFile(dir + "/.out");
        err = test::ReadFile(dir + "/.err");
        std::filesystem::remove(dir + "/.out");
        std::filesystem::remove(dir + "/.err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Starts nimbra-cli with `args` in `dir`, its output going to files there.
Cli StartCli(const std::string& dir, std::vector<std::string> args) {
    // In the child, the working directory becomes dir, so relative output names land there, and
    // standard output and error go to .out and .err. Exit code 126 means chdir failed and 127
    // means execv failed.
    Cli cli{::fork(), dir};
    if (cli.pid == 0) {
        if (::chdir(dir.c_str()) != 0) _exit(126);
        const int out = ::open(".out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // argv[0] is the program path itself. The other entries point into the child's copy of
        // args, which lives until execv replaces the process.
        std::vector<char*> argv{const_cast<char*>(NIMBRA_CLI)};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(NIMBRA_CLI, argv.data());
        _exit(127);
    }
    return cli;
}

// Counts occurrences of the text anywhere, not lines. Moving one past each match also counts
// overlapping matches.
std::size_t Lines(const std::string& text, const std::string& containing) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(containing, at)) != std::string::npos; ++at)
        ++n;
    return n;
}

// The server sends a fixture capture in 50-byte pieces, then 13 bytes of an unfinished frame, a
// zero and "half a frame", before closing. With --once the CLI exits after that single connection.
TEST(LiveCli, OnceDecodesRecordsAndWritesTheOutputs) {
    const std::string capture = test::ReadFile(test::Fixture("captures/kiss_ts.kss"));
    LoopbackServer server;
    std::thread peer([&] {
        const int c = server.Accept();
        for (std::size_t at = 0; at < capture.size(); at += 50)  // in pieces, as a socket may
            SendAll(c, std::string_view(capture).substr(at, 50));
        SendAll(c, "\x00half a frame"s);
        ::close(c);
    });
    test::TempDir dir;
    Cli cli = StartCli(dir.path(), {"--live", server.Address(), "--once", "--record", "rec.kss",
                                    "--csv", "--log", "frames.log"});
    peer.join();
    std::string out, err;
    ASSERT_EQ(cli.Wait(out, err), 0) << err;

    // The recording is read back as a capture file, and its counts are the reference for the frame
    // lines on standard output.
    DecoderState file;
    file.ResetCounters();
    ASSERT_TRUE(LoadKissFile(file, dir / "rec.kss").ok);
    const std::int64_t beacons = file.Count(Group::Beacon), wods = file.Count(Group::Wod);
    EXPECT_GT(beacons, 0);
    EXPECT_EQ(Lines(out, " beacon "), static_cast<std::size_t>(beacons));
    EXPECT_EQ(Lines(out, " wod "), static_cast<std::size_t>(wods));
    EXPECT_EQ(Lines(out, " image chunk "), static_cast<std::size_t>(file.ImageFrameCount));
    const std::string first = file.Records(Group::Beacon).Find(1)->Time.Str() + " beacon 1 Batt Voltage ";
    EXPECT_NE(out.find(first), std::string::npos) << out;
    EXPECT_NE(out.find("Beacons: " + std::to_string(beacons) + "\n"), std::string::npos);
    EXPECT_NE(err.find("connecting to " + server.Address()), std::string::npos);
    // --csv names its files after the recording, adding _beacon and _wod.
    EXPECT_TRUE(std::filesystem::exists(dir / "rec_beacon.csv"));
    EXPECT_TRUE(std::filesystem::exists(dir / "rec_wod.csv"));
    // The unfinished frame's 13 bytes are reported in the --log file once the connection ends.
    EXPECT_NE(test::ReadFile(dir / "frames.log").find("... the stream ended inside a frame: 13 bytes"),
              std::string::npos);
}

// The listener closes when its block ends, so connecting to that port is refused. With --once,
// that means exit code 1 and no recording file.
TEST(LiveCli, OnceWithAServerThatRefusesIsExitOne) {
    std::string address;
    {
        LoopbackServer closed;  // a port nobody listens on any more
        address = closed.Address();
    }
    test::TempDir dir;
    std::string out, err;
    Cli cli = StartCli(dir.path(), {"--live", address, "--once"});
    EXPECT_EQ(cli.Wait(out, err), 1);
    EXPECT_NE(err.find("cannot reach " + address + ": Connection refused"), std::string::npos)
        << err;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // no empty recording left
}

// Without --once the CLI keeps trying until --duration ends. Having never connected, it exits with
// 1 and leaves neither a recording nor any CSV file.
TEST(LiveCli, ASessionThatNeverConnectedIsExitOneWithoutARecording) {
    std::string address;
    {
        LoopbackServer closed;
        address = closed.Address();
    }
    test::TempDir dir;
    std::string out, err;
    Cli cli = StartCli(dir.path(), {"--live", address, "--duration", "1", "--csv"});
    EXPECT_EQ(cli.Wait(out, err), 1);
    EXPECT_NE(err.find("nimbra-cli: never connected to " + address + "; no recording kept\n"),
              std::string::npos)
        << err;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // no recording, no outputs
}

// Each run asks for rec.kss, which already exists, so the CLI records into the next free numbered
// name, rec_2 and then rec_3. It names the CSV files after that recording, and the earlier file is
// checked to be unchanged at the end.
TEST(LiveCli, AnEarlierRecordingOfTheSameNameIsNeverReplaced) {
    test::TempDir dir;
    test::WriteFile(dir / "rec.kss", "earlier pass");
    for (const char* expected : {"rec_2", "rec_3"}) {
        // A fresh server each round, so each run connects to its own port.
        LoopbackServer server;
        std::thread peer([&] {
            const int c = server.Accept();
            SendAll(c, test::Beacon(1));
            ::close(c);
        });
        Cli cli = StartCli(dir.path(),
                           {"--live", server.Address(), "--once", "--record", "rec.kss", "--csv"});
        peer.join();
        std::string out, err;
        ASSERT_EQ(cli.Wait(out, err), 0) << err;
        EXPECT_NE(err.find("rec.kss exists; recording into "s + expected + ".kss"),
                  std::string::npos)
            << err;
        DecoderState file;
        file.ResetCounters();
        ASSERT_TRUE(LoadKissFile(file, dir / (expected + ".kss"s)).ok);
        EXPECT_EQ(file.Count(Group::Beacon), 1);
        EXPECT_TRUE(std::filesystem::exists(dir / (expected + "_beacon.csv"s)));
    }
    EXPECT_EQ(test::ReadFile(dir / "rec.kss"), "earlier pass");
}

// --quiet leaves both output streams empty on success. --json writes only a JSON object to
// standard output, here with a beacon count of 2.
TEST(LiveCli, QuietAndJsonKeepTheFrameLinesOff) {
    struct Case {
        const char* option;
        bool errorsOnly;
    } cases[] = {{"--quiet", true}, {"--json", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        LoopbackServer server;
        std::thread peer([&] {
            const int client = server.Accept();
            SendAll(client, test::Beacon(1) + test::Beacon(2));
            ::close(client);
        });
        test::TempDir dir;
        Cli cli = StartCli(dir.path(), {"--live", server.Address(), "--once", c.option});
        peer.join();
        std::string out, err;
        ASSERT_EQ(cli.Wait(out, err), 0) << err;
        EXPECT_EQ(out.find(" beacon "), std::string::npos) << out;
        if (c.errorsOnly) {
            EXPECT_EQ(out + err, "");
        } else {
            EXPECT_EQ(out.front(), '{') << out;  // standard output holds the JSON object alone
            EXPECT_NE(out.find("\"beacon\": 2"), std::string::npos) << out;
        }
    }
}

// TcpClient is used directly here. The accepted end only lets the connection complete, and the
// keep-alive options read back from the client socket must match the three constants.
TEST(LiveCli, TheConnectionIsKeptAliveToNoticeAVanishedServer) {
    LoopbackServer server;
    TcpClient client;
    std::string error;
    ASSERT_TRUE(client.Connect(*ParseServerAddress(server.Address()), 5000, error)) << error;
    const int accepted = server.Accept();
    auto option = [&](int level, int name) {
        int value = 0;
        socklen_t len = sizeof value;
        ::getsockopt(client.Descriptor(), level, name, &value, &len);
        return value;
    };
    EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), kKeepAliveIdleSeconds);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), kKeepAliveIntervalSeconds);
    EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), kKeepAliveProbes);
    ::close(accepted);
}

// Without --once or --duration, the CLI runs until a signal. The first connection sends one beacon
// and an unfinished frame, then closes. The CLI reconnects after 5 s, and the second connection's
// beacon goes into the same recording.
TEST(LiveCli, ReconnectsAndKeepsOneRecordingUntilSigterm) {
    LoopbackServer server;
    test::TempDir dir;
    Cli cli = StartCli(dir.path(), {"--live", server.Address(), "--record", "rec.kss"});
    const int first = server.Accept();
    SendAll(first, test::Beacon(1) + "\x00partial"s);
    ::close(first);
    const int second = server.Accept();  // the client came back; this server sends nothing
    SendAll(second, test::Beacon(2));
    // Wait until the client has the beacon: its frame line reaches the output file.
    for (int i = 0; i < 6000 && Lines(test::ReadFile(dir / ".out"), " beacon ") < 2; ++i)
        ::usleep(10000);
    ::kill(cli.pid, SIGTERM);
    std::string out, err;
    // SIGTERM ends the session normally: exit code 0, the summary on standard output, and a
    // recording that reads back.
    EXPECT_EQ(cli.Wait(out, err), 0) << err;
    ::close(second);
    EXPECT_NE(err.find(server.Address() + " closed the connection, reconnecting in 5 s"),
              std::string::npos)
        << err;
    // Both beacons, one from each connection, appear both in the output and in the one recording.
    EXPECT_EQ(Lines(out, " beacon "), 2u) << out;
    EXPECT_NE(out.find("Beacons: 2\n"), std::string::npos);
    DecoderState file;
    file.ResetCounters();
    ASSERT_TRUE(LoadKissFile(file, dir / "rec.kss").ok);
    EXPECT_EQ(file.Count(Group::Beacon), 2);
}

// The server accepts and stays silent. After one second, --duration ends the session with exit
// code 0 and a zero count. Even with no --record given, a recording whose name starts with
// nimbra_live_ is kept.
TEST(LiveCli, ASilentServerUntilTheDurationEnds) {
    LoopbackServer server;
    test::TempDir dir;
    Cli cli = StartCli(dir.path(), {"--live", server.Address(), "--duration", "1"});
    const int silent = server.Accept();  // accepts and sends nothing
    std::string out, err;
    EXPECT_EQ(cli.Wait(out, err), 0) << err;
    ::close(silent);
    EXPECT_NE(out.find("Beacons: 0\n"), std::string::npos) << out;
    EXPECT_NE(err.find("connected to " + server.Address() + ": 0 frames"), std::string::npos);
    bool recorded = false;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        recorded = recorded || e.path().filename().string().rfind("nimbra_live_", 0) == 0;
    EXPECT_TRUE(recorded);
}

// Three beacons arrive, but only two distinct frames. The repeat of beacon 1 counts as known and
// is not stored again.
TEST(LiveCli, ArchiveKeepsEachFrameWithTheServerAndTheLiveTime) {
    constexpr std::int64_t kServerTime = 1000000000000;  // 2001, before any arrival time
    LoopbackServer server;
    std::thread peer([&] {
        const int c = server.Accept();
        // A frame with the server's time, one without, and the first again: a known copy.
        SendAll(c, test::TimeFrame(kServerTime) + test::Beacon(1) + test::Beacon(2) +
                       test::TimeFrame(kServerTime) + test::Beacon(1));
        ::close(c);
    });
    test::TempDir dir;
    // before and after bracket the whole run, so beacon 2's stored arrival time must fall between
    // them.
    const std::int64_t before = UtcMillisNow();
    Cli cli = StartCli(dir.path(), {"--live", server.Address(), "--once", "--record", "rec.kss",
                                    "--archive", "db.sqlite"});
    peer.join();
    std::string out, err;
    ASSERT_EQ(cli.Wait(out, err), 0) << err;
    const std::int64_t after = UtcMillisNow();
    EXPECT_NE(out.find("Beacons: 3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("New frames: 2\nKnown frames: 1\n"), std::string::npos) << out;

    std::string error;
    auto archive = Archive::Open(dir / "db.sqlite", error);
    ASSERT_TRUE(archive) << error;
    std::vector<StoredFrame> frames;
    ASSERT_TRUE(archive->ForEachFrame({}, [&](const StoredFrame& f) { frames.push_back(f); }));
    ASSERT_EQ(frames.size(), 2u);
    // Beacon n's stored frame is 38 bytes of the value n, stored with the server's time for beacon
    // 1 and the live arrival time for beacon 2.
    EXPECT_EQ(frames[0].bytes, std::string(38, '\x01'));
    EXPECT_EQ(frames[0].timeMs, kServerTime);
    EXPECT_EQ(frames[0].timeSource, TimeSource::KissTimeFrame);
    EXPECT_EQ(frames[1].bytes, std::string(38, '\x02'));
    EXPECT_EQ(frames[1].timeSource, TimeSource::LiveArrival);
    ASSERT_TRUE(frames[1].timeMs);
    EXPECT_GE(*frames[1].timeMs, before);
    EXPECT_LE(*frames[1].timeMs, after);
    // Each stored frame lists exactly one source, the server's address.
    for (const auto& f : frames) {
        const auto sources = archive->SourcesOf(f.id);
        ASSERT_EQ(sources.size(), 1u);
        EXPECT_EQ(sources[0].source, server.Address());
    }
}

// Each bad command line must end with exit code 2 and a reason on standard error, matched as a
// substring.
TEST(LiveCli, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    } cases[] = {
        {{"--live", "localhost"}, "--live needs HOST:PORT"},
        {{"--live", "localhost:70000"}, "--live needs HOST:PORT"},
        {{"--live", "localhost:8100", "a.kss"}, "--live takes no capture file"},
        {{"--once", "a.kss"}, "--once requires --live"},
        {{"--live", "localhost:8100", "--archive", "a.db", "--from", "2026-12-12 00:00:00"},
         "no FILE, no --live"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        std::string out, err;
        Cli cli = StartCli(dir.path(), c.args);
        EXPECT_EQ(cli.Wait(out, err), 2);
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace nimbra
