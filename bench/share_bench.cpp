// Sharing frames with the network: sending to a loopback SiDS server with keep-alive (frames/s),
// queuing 100,000 frames beside adding them to the archive (what the outbox adds to an import),
// acknowledging one frame while 100,000 wait, and storing one 25-frame page of a SatNOGS DB
// fetch from a loopback copy of its API.
// Usage: share_bench [FRAMES]   (default 100,000 for the outbox; a tenth of them are sent)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/archive.h"
#include "http_test_server.h"
#include "share/outbox.h"
#include "share/satnogs_fetch.h"
#include "share/share_service.h"
#include "share/sids.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace nimbra;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string FrameBytes(long i) {
    std::string bytes(38, '\0');
    for (int b = 0; b < 8; ++b)
        bytes[static_cast<std::size_t>(b)] = static_cast<char>((i >> (8 * b)) & 0xFF);
    return bytes;
}

std::vector<share::OutboxFrame> Frames(long n) {
    share::Reporter r;
    r.station = station::Completed(*station::ParseStation("DL1ABC-JN49fr").station);
    r.norad = 99999;
    r.version = "1.0.0";
    std::vector<share::OutboxFrame> frames;
    for (long i = 0; i < n; ++i) {
        const std::string bytes = FrameBytes(i);
        const std::int64_t t = 1'797'109'445'000 + 1000 * i;
        frames.push_back({r.station.Name(), r.norad, bytes, t});
    }
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 100'000;
    const auto dir = std::filesystem::temp_directory_path() / "nimbra_share_bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto frames = Frames(n);

    // An import of n frames into a fresh archive, then the same frames queued for one target.
    const std::string path = (dir / "archive.sqlite").string();
    std::string error;
    double importSeconds = 0;
    {
        auto archive = Archive::Open(path, error);
        const auto start = Clock::now();
        for (const auto& f : frames)
            archive->Add({f.bytes, f.timeMs, TimeSource::KissTimeFrame}, "pass.kss");
        archive->Commit();
        importSeconds = Since(start);
    }
    test::HttpTestServer server([](const test::HttpRequest&) {
        return test::HttpAnswer{201, "", {}, test::HttpAnswer::Act::Answer};
    });
    auto outbox = share::Outbox::Open(path, error);
    const auto target = outbox->Target(server.Url());
    auto start = Clock::now();
    outbox->Queue({target}, frames);
    const double queueSeconds = Since(start);
    std::printf("import of %ld frames into the archive  %8.3f s\n", n, importSeconds);
    std::printf("queuing them for one target            %8.3f s  (%+.1f %% of the import)\n",
                queueSeconds, 100 * queueSeconds / importSeconds);

    // One acknowledgement while n frames wait: read the oldest, mark it sent.
    start = Clock::now();
    const int rounds = 1000;
    for (int i = 0; i < rounds; ++i) {
        const auto next = outbox->Waiting(target, 1);
        outbox->MarkSent(target, next.at(0).seq);
    }
    std::printf("one acknowledgement, %ld waiting      %8.3f ms\n", n,
                1000 * Since(start) / rounds);
    start = Clock::now();
    const auto status = outbox->Targets();
    std::printf("status of the targets (counts)         %8.3f ms\n", 1000 * Since(start));

    // Sending a tenth of them to the loopback server, one request at a time, kept alive.
    const long send = n / 10;
    {
        std::vector<share::OutboxFrame> some(frames.begin(), frames.begin() + send);
        auto box = share::Outbox::Open((dir / "send.sqlite").string(), error);
        box->Queue({box->Target(server.Url())}, some);
    }
    share::ShareService service((dir / "send.sqlite").string(), share::ShareOptions{});
    start = Clock::now();
    service.Start();
    service.WaitUntilSent(Clock::now() + std::chrono::minutes(10));
    const double sendSeconds = Since(start);
    service.Stop();
    std::printf(
        "sending %ld frames to a loopback server %8.3f s  (%.0f frames/s, %d "
        "connection(s))\n",
        send, sendSeconds, static_cast<double>(service.Sent()) / sendSeconds, server.Connections());

    // A fetch of 40 pages of 25 frames from a loopback copy of the DB API.
    test::HttpTestServer* self = nullptr;
    test::HttpTestServer api([&](const test::HttpRequest& r) {
        int page = 0;
        if (const auto at = r.target.find("cursor="); at != std::string::npos)
            page = std::atoi(r.target.c_str() + at + 7);
        nlohmann::json results = nlohmann::json::array();
        for (int i = 0; i < 25; ++i) {
            const long k = page * 25 + i;
            results.push_back({{"frame", share::UpperHex(FrameBytes(k + 10'000'000))},
                               {"timestamp", share::SidsTimestamp(1'797'109'445'000 - k * 1000)},
                               {"observer", "DL2XYZ-JO40"}});
        }
        nlohmann::json body = {{"results", results}, {"next", nullptr}};
        if (page < 39)
            body["next"] = self->Url("/api/telemetry/?cursor=" + std::to_string(page + 1));
        return test::HttpAnswer{200, body.dump(), {}, test::HttpAnswer::Act::Answer};
    });
    self = &api;
    {
        auto archive = Archive::Open(path, error);
        share::HttpClient http;
        share::FetchOptions o;
        o.norad = 99999;
        o.endpoint = api.Url();
        o.token = "t";
        start = Clock::now();
        const auto result = share::FetchSatnogs(*archive, *outbox, http, o);
        const double seconds = Since(start);
        std::printf(
            "fetch of %lld pages (%lld frames)       %8.3f s  (%.2f ms a page, with "
            "the HTTP round trip)\n",
            static_cast<long long>(result.progress.pages),
            static_cast<long long>(result.progress.frames), seconds,
            1000 * seconds / static_cast<double>(result.progress.pages));
    }
    outbox.reset();
    std::filesystem::remove_all(dir);
    return status.empty() ? 1 : 0;
}
