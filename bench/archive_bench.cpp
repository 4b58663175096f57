// The station archive: adding frames (mixed kinds, a third of them copies from a second
// station) at several sizes, the file's size against the raw frame bytes, loading a range
// through the decoders, and what --archive adds to a nimbra-cli load (into a fresh archive, and
// passes into the largest one).
// Usage: archive_bench [FRAMES]   (default 1,000,000 for the largest size)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_feeder.h"
#include "archive/archive_load.h"
#include "capture_generator.h"
#include "io/file_io.h"
#include "readers/capture_readers.h"

namespace {

using Clock = std::chrono::steady_clock;
using nimbra::ReceivedFrame;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// This process's processor time: on a shared machine a fairer measure than the wall clock.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ChildCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Frame {
    std::string bytes;
    std::int64_t ms;
};

std::vector<Frame> Frames(long count) {
    const auto capture = nimbra::gen::GenerateCapture(nimbra::CaptureKind::Kiss, count, 3);
    std::vector<Frame> frames;
    frames.reserve(static_cast<std::size_t>(count));
    nimbra::DecoderState scratch;
    nimbra::LoadHooks hooks;
    hooks.onFrame = [&](const ReceivedFrame& f) {
        frames.push_back({std::string(f.bytes), f.timeMs.value_or(0)});
        return false;
    };
    nimbra::ReadKissBytes(scratch, capture.bytes, hooks);
    return frames;
}

struct Timing {
    double wall, cpu;
};

Timing RunCli(const std::string& args) {
    const auto start = Clock::now();
    const double cpu = ChildCpuSeconds();
    const std::string command = "'" NIMBRA_CLI "' " + args + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "nimbra-cli %s failed\n", args.c_str());
        std::exit(1);
    }
    return {Since(start), ChildCpuSeconds() - cpu};
}

}  // namespace

int main(int argc, char** argv) {
    const long largest = argc > 1 ? std::atol(argv[1]) : 1'000'000;
    const std::string dir = std::filesystem::temp_directory_path() / "nimbra-archive-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    std::printf("%10s %10s %12s %10s %12s %10s\n", "frames", "wall (s)", "frames/s", "cpu (s)",
                "frames/cpu-s", "file/raw");
    for (long total : {largest / 100, largest / 10, largest}) {
        // Two thirds received by station a, every other one of them again by station b.
        const long unique = total * 2 / 3;
        const auto frames = Frames(unique);
        const std::string path = dir + "/add.sqlite";
        std::filesystem::remove(path);
        std::string error;
        auto archive = nimbra::Archive::Open(path, error);
        if (!archive) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
        double raw = 0;
        long added = 0;
        const auto start = Clock::now();
        const double cpu = CpuSeconds();
        for (const auto& f : frames) {
            archive->Add({f.bytes, f.ms, nimbra::TimeSource::KissTimeFrame}, "station-a.kss");
            raw += static_cast<double>(f.bytes.size());
            ++added;
        }
        for (std::size_t i = 0; i < frames.size() && added < total; i += 2, ++added) {
            archive->Add({frames[i].bytes, frames[i].ms + 3000, nimbra::TimeSource::SatnogsLine},
                         "station-b.csv");
            raw += static_cast<double>(frames[i].bytes.size());
        }
        archive->Commit();
        const double seconds = Since(start), cpuSeconds = CpuSeconds() - cpu;
        archive.reset();  // checkpoints the WAL into the file
        const auto size = static_cast<double>(std::filesystem::file_size(path));
        const auto addedCount = static_cast<double>(added);
        std::printf("%10ld %10.3f %12.0f %10.3f %12.0f %10.2f\n", added, seconds, addedCount / seconds,
                    cpuSeconds, addedCount / cpuSeconds, size / raw);
    }

    // The largest archive loaded back through the decoders.
    {
        std::string error;
        auto archive = nimbra::Archive::Open(dir + "/add.sqlite", error);
        {
            const double cpu = CpuSeconds();
            long n = 0;
            archive->ForEachFrame({}, [&](const nimbra::StoredFrame&) { ++n; });
            const double cpuSeconds = CpuSeconds() - cpu;
            std::printf("\nrange read alone: %ld frames, %.3f s cpu (%.0f frames/cpu-s)", n,
                        cpuSeconds, static_cast<double>(n) / cpuSeconds);
        }
        nimbra::DecoderState state;
        state.Images.directory = dir + "/img";
        std::filesystem::create_directories(state.Images.directory);
        const auto start = Clock::now();
        const double cpu = CpuSeconds();
        const auto loaded = nimbra::LoadArchiveRange(state, *archive, {});
        const double seconds = Since(start), cpuSeconds = CpuSeconds() - cpu;
        const auto n = static_cast<double>(loaded.frames);
        std::printf(
            "\nrange load through the decoders: %.0f frames, %.3f s wall (%.0f frames/s), "
            "%.3f s cpu (%.0f frames/cpu-s)\n",
            n, seconds, n / seconds, cpuSeconds, n / cpuSeconds);
        const Timing cli = RunCli("--archive '" + dir + "/add.sqlite' --images '" + dir +
                                  "/img' --name '" + dir + "/out'");
        std::printf(
            "nimbra-cli --archive DB (no FILE): %.3f s wall (%.0f frames/s), %.3f s cpu "
            "(%.0f frames/cpu-s)\n",
            cli.wall, n / cli.wall, cli.cpu, n / cli.cpu);
    }

    // Loads with and without --archive taking turns, medians of five: a large load into a fresh
    // archive, and passes into the largest archive (their writer indexes only their frames).
    auto compare = [&](const std::string& what, long frames, const std::string& startFrom) {
        const auto capture = nimbra::gen::GenerateCapture(nimbra::CaptureKind::Kiss, frames, 5);
        const std::string kss = dir + "/load.kss", db = dir + "/load.sqlite";
        nimbra::WriteFileAtomically(kss, capture.bytes);
        auto load = [&](bool withArchive) {
            std::filesystem::remove_all(dir + "/img");
            std::filesystem::remove(db);
            std::filesystem::remove(db + "-wal");
            if (withArchive && !startFrom.empty()) std::filesystem::copy_file(startFrom, db);
            // The files removed and the copy made are on disk before the load, as a station's
            // archive is: the load's syncs would otherwise write the whole copy.
            ::sync();
            return RunCli((withArchive ? "--archive '" + db + "' " : "") + "--images '" + dir +
                          "/img' '" + kss + "'");
        };
        load(false);  // warm-up
        std::vector<Timing> plain, archived;
        for (int i = 0; i < 5; ++i) {
            plain.push_back(load(false));
            archived.push_back(load(true));
        }
        auto median = [](std::vector<Timing> t) {
            std::sort(t.begin(), t.end(), [](auto& a, auto& b) { return a.wall < b.wall; });
            return t[t.size() / 2];
        };
        const Timing p = median(plain), a = median(archived);
        std::printf(
            "%s: %.3f s wall, %.3f s cpu; with --archive %.3f s wall (%+.0f %%), %.3f s cpu "
            "(%+.0f %%)\n",
            what.c_str(), p.wall, p.cpu, a.wall, (a.wall / p.wall - 1) * 100, a.cpu,
            (a.cpu / p.cpu - 1) * 100);
    };
    std::printf("\n");
    compare("nimbra-cli load of " + std::to_string(largest / 2) + " KISS frames, fresh archive",
            largest / 2, "");
    for (const long pass : {largest / 20, largest / 200})  // a long pass, and a real one
        compare("nimbra-cli load of " + std::to_string(pass) + " KISS frames into the " +
                    std::to_string(largest) + "-frame archive",
                pass, dir + "/add.sqlite");
    std::filesystem::remove_all(dir);
    return 0;
}
