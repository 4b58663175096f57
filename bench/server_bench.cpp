// The mission server's figures on this machine: SiDS posts a second from one keep-alive client,
// /api/latest's 99th percentile with 500 event streams open, a 10^6-record series reduced to
// 2,000 points, the page's first requests with 10^6 frames archived, and the server's memory.
// The server runs in this process on a loopback port; the clients are plain sockets.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive.h"
#include "http_client.h"
#include "server/iso_time.h"
#include "server/server.h"
#include "test_support.h"

namespace {

using namespace nimbra;
using Clock = std::chrono::steady_clock;

// Converts a steady-clock span to milliseconds as a double; callers divide by 1000 where they
// print seconds.
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Scans /proc/self/status for the line that begins with `field`, which is what rfind(field, 0) ==
// 0 tests. std::stol skips the tab and spaces and stops at " kB", so "VmRSS:   123456 kB" gives
// 123456. Returns 0 when no line matches.
long RssKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return 0;
}

// Builds a 38-byte frame whose byte i is i * 7, truncated to a char, so every frame shares one
// pattern. Bytes 20 to 27 then hold n, least significant byte first, so each n gives a distinct
// frame: for n = 258, byte 20 is 2 and byte 21 is 1.
std::string Beacon(std::int64_t n) {
    std::string f(38, '\0');
    for (int i = 0; i < 38; ++i)
        f[static_cast<std::size_t>(i)] = static_cast<char>(i * 7);
    for (int i = 0; i < 8; ++i)
        f[static_cast<std::size_t>(20 + i)] = static_cast<char>(n >> (8 * i));
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    std::int64_t frames = 1'000'000;
    int streams = 500;
    // Reads flags in name/value pairs. A last flag with no value is ignored, and unknown names are
    // skipped along with their values.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--frames") frames = std::stoll(argv[i + 1]);
        if (std::string(argv[i]) == "--streams") streams = std::stoi(argv[i + 1]);
    }
    // The soft limit on open files is raised to the hard limit. The 500 streams open both their
    // client and their server socket in this one process, so they need about 1,000 descriptors.
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    test::TempDir dir;
    const std::string archivePath = dir / "archive.sqlite";
    // Frames are one second apart and end at 1797109440000 - 1000. With 10^6 frames the first one
    // is 10^9 ms earlier, and the ingested posts follow right after the last.
    const std::int64_t start = 1797109440000 - frames * 1000;
    {
        auto t0 = Clock::now();
        std::string error;
        auto archive = Archive::Open(archivePath, error);
        for (std::int64_t n = 0; n < frames; ++n) {
            const std::string f = Beacon(n);
            archive->Add(ReceivedFrame{f, start + n * 1000, TimeSource::LiveArrival},
                         "DL1ABC-JN49");
        }
        // One commit covers every frame added above. The archive object goes out of scope before
        // the server opens the same path.
        archive->Commit();
        std::printf("archive of %lld beacon frames written in %.1f s\n",
                    static_cast<long long>(frames), Ms(Clock::now() - t0) / 1000);
    }
    server::ServerOptions options;
    options.mission.archivePath = archivePath;
    // Port 0 lets the system choose a free port, which server.Port() reports afterwards.
    options.http.port = 0;
    options.http.maxConnections = 4096;
    options.api.webFolder = NIMBRA_WEB_FOLDER;
    options.api.chartsFolder = "/usr/share/javascript/dygraphs";
    server::Server server(options);
    auto t0 = Clock::now();
    std::string error;
    if (!server.Start(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("server started on the archive in %.2f s, memory %ld MiB\n",
                Ms(Clock::now() - t0) / 1000, RssKiB("VmRSS:") / 1024);
    const int port = server.Port();

    // Ingest from one keep-alive client.
    {
        test::HttpConnection c(port);
        const int posts = 5000;
        t0 = Clock::now();
        int ok = 0;
        for (int i = 0; i < posts; ++i) {
            // Posts are 100 ms apart from the archive's end. Their frames are numbered from
            // `frames` on, so none repeats an archived frame.
            const std::string form = "noradID=99999&source=OK2XYZ&timestamp=" +
                                     server::FormatIsoMillis(1797109440000 + i * 100) +
                                     "&frame=" + test::ToHex(Beacon(frames + i)) +
                                     "&locator=longLat&longitude=8.95564E&latitude=49.73145N";
            // Only answers with status 201 are counted as accepted.
            ok += c.Request("POST", "/api/telemetry/", form).status == 201;
        }
        const double s = Ms(Clock::now() - t0) / 1000;
        std::printf("ingest: %d posts (%d answered 201) in %.2f s: %.0f posts/s\n", posts, ok, s,
                    posts / s);
    }

    // Open event streams, then /api/latest while frames keep coming.
    std::vector<std::unique_ptr<test::HttpConnection>> open;
    t0 = Clock::now();
    for (int i = 0; i < streams; ++i) {
        open.push_back(std::make_unique<test::HttpConnection>(port));
        // The stream request is written raw because its answer stays open. Each stream then counts
        // as ready once "retry:" arrives within the wait.
        open.back()->SendRaw("GET /api/events HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    int ready = 0;
    for (auto& s : open)
        ready += s->WaitFor("retry:", 10000);
    std::printf("%d of %d event streams open in %.2f s (server sees %zu)\n", ready, streams,
                Ms(Clock::now() - t0) / 1000, server.Http().OpenStreams());
    std::atomic<bool> posting{true};
    // Keeps one post every 20 ms coming while /api/latest is timed. Its timestamps start 600000 ms
    // after the archive's end and its frames at frames + 10000. The ingest's 5000 posts reached
    // only +499900 ms and frames + 4999, so the two sets never overlap.
    std::thread poster([&] {
        test::HttpConnection c(port);
        for (int i = 0; posting; ++i) {
            const std::string form = "noradID=99999&source=G4ABC&timestamp=" +
                                     server::FormatIsoMillis(1797109440000 + 600000 + i * 100) +
                                     "&frame=" + test::ToHex(Beacon(frames + 10000 + i));
            c.Request("POST", "/api/telemetry/", form);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::vector<double> latencies;
    {
        test::HttpConnection c(port);
        for (int i = 0; i < 1000; ++i) {
            const auto q = Clock::now();
            c.Request("GET", "/api/latest");
            latencies.push_back(Ms(Clock::now() - q));
        }
    }
    // The poster checks the atomic flag before each post, so it finishes its current request and
    // then exits for the join.
    posting = false;
    poster.join();
    // With 1000 sorted samples, the median is at index 500 and the 99th percentile at index 990.
    std::sort(latencies.begin(), latencies.end());
    std::printf("/api/latest with %d streams open: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
                streams, latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100],
                latencies.back());
    std::printf("memory with %lld frames archived and %d streams open: %ld MiB (peak %ld MiB)\n",
                static_cast<long long>(frames), streams, RssKiB("VmRSS:") / 1024,
                RssKiB("VmHWM:") / 1024);
    // Destroys every stream connection before the series is timed.
    open.clear();

    // A series over the whole archive, reduced to 2,000 points.
    {
        test::HttpConnection c(port);
        std::vector<double> times;
        std::size_t size = 0;
        for (int i = 0; i < 3; ++i) {
            const auto q = Clock::now();
            // Three runs are made; after sorting, times[1] is their median.
            size = c.Request("GET", "/api/series?parameter=1&points=2000").body.size();
            times.push_back(Ms(Clock::now() - q));
        }
        std::sort(times.begin(), times.end());
        std::printf("series of %lld records to 2,000 points: median %.0f ms (%zu bytes)\n",
                    static_cast<long long>(frames), times[1], size);
    }

    // What the page asks for before its first paint.
    {
        // Both bounds are counted back from the archive's end. A week covers 604,800 archived
        // one-second frames, a day 86,400.
        const std::string week = server::FormatIsoMillis(1797109440000 - 7LL * 86400000);
        const std::string day = server::FormatIsoMillis(1797109440000 - 86400000);
        t0 = Clock::now();
        test::HttpConnection c(port);
        for (const std::string& target :
             {std::string("/"), std::string("/app.js"), std::string("/app.css"),
              std::string("/charts/dygraph.min.js"), std::string("/api/parameters"),
              std::string("/api/latest")}) {
            const auto q = Clock::now();
            c.Request("GET", target);
            std::printf("  %-28s %7.1f ms\n", target.c_str(), Ms(Clock::now() - q));
        }
        // The total starts before the connection is made, so it includes connecting as well as the
        // six requests.
        std::printf("page's first paint requests: %.0f ms\n", Ms(Clock::now() - t0));
        for (const std::string& target :
             {std::string("/api/stations"), std::string("/api/pictures"),
              "/api/frames?from=" + week, "/api/series?parameter=0&points=2000&from=" + day}) {
            const auto q = Clock::now();
            c.Request("GET", target);
            std::printf("  then %-50s %7.1f ms\n", target.c_str(), Ms(Clock::now() - q));
        }
    }
    std::printf("peak memory: %ld MiB\n", RssKiB("VmHWM:") / 1024);
    // The server is stopped before main returns.
    server.Stop();
    return 0;
}
