// Times listing the passes of a large archive: an archive of a million frames (passes of 600
// frames, one a second, six hours apart) is written once, then its passes are listed on an
// archive already open and on one opened afresh (which builds its index first).
// Usage: passes_bench [--frames N] [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/passes.h"

namespace {

double MedianMs(int runs, const std::function<void()>& step) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    long frames = 1000000;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--frames")) frames = std::atol(argv[i + 1]);
        if (!std::strcmp(argv[i], "--runs")) runs = std::atoi(argv[i + 1]);
    }
    const auto dir = std::filesystem::temp_directory_path() / "nimbra_passes_bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "archive.sqlite").string();
    std::string error;
    {
        auto archive = nimbra::Archive::Open(path, error);
        if (!archive) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        archive->ExpectFrames(static_cast<std::size_t>(frames));
        std::string bytes(38, '\0');
        for (long i = 0; i < frames; ++i) {
            for (int b = 0; b < 8; ++b)
                bytes[static_cast<std::size_t>(b)] = static_cast<char>((i >> (8 * b)) & 0xFF);
            const std::int64_t ms = 1'525'132'800'000 + (i / 600) * 21'600'000 + (i % 600) * 1000;
            archive->Add({bytes, ms, nimbra::TimeSource::KissTimeFrame},
                         i % 3 ? "station-a.kss" : "station-b.csv");
        }
        if (!archive->Commit()) {
            std::fprintf(stderr, "%s\n", archive->Error().c_str());
            return 1;
        }
    }
    std::printf("%-52s %10s\n", "figure", "median ms");
    auto archive = nimbra::Archive::Open(path, error);
    std::size_t passes = 0;
    nimbra::ListPasses(*archive, {});  // the index is built
    const double open = MedianMs(runs, [&] { passes = nimbra::ListPasses(*archive, {})->size(); });
    std::printf("%-52s %10.1f\n",
                ("passes of " + std::to_string(frames) + " frames (" + std::to_string(passes) +
                 "), archive open")
                    .c_str(),
                open);
    const double fresh = MedianMs(runs, [&] {
        auto a = nimbra::Archive::Open(path, error);
        passes = nimbra::ListPasses(*a, {})->size();
    });
    std::printf("%-52s %10.1f\n",
                ("passes of " + std::to_string(frames) + " frames, archive opened").c_str(), fresh);
    std::filesystem::remove_all(dir);
    return 0;
}
