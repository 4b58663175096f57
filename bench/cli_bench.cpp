// End to end: nimbra-cli --csv --log on a generated 50,000-frame capture of each kind and on a
// 1,000,000-frame KISS capture, as a whole process: median wall time and peak memory over
// several runs. With --gr-satellites it
// also times gr-satellites reading the same KISS file, as a station would otherwise run it.
#include <malloc.h>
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

#include "capture_generator.h"
#include "io/file_io.h"

namespace {

struct Run {
    double seconds;
    long maxRssKb;
};

// Runs `args` with its output thrown away and returns its wall time and peak memory. `fresh`
// is removed first, so every run writes its pictures into a new folder as a first decode does
// (rewriting them in place costs ext4 a flush per file, which is the file system's time).
// `output` receives what the command prints (a file, or /dev/null).
Run RunOnce(const std::vector<std::string>& args, const std::string& fresh,
            const std::string& output = "/dev/null") {
    if (!fresh.empty()) std::filesystem::remove_all(fresh);
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        std::freopen(output.c_str(), "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    // A command that fails would be timed as fast: stop instead.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", args[0].c_str(), status);
        std::exit(1);
    }
    return {wall.count(), usage.ru_maxrss};
}

Run Median(const std::vector<std::string>& args, int runs, const std::string& fresh = "",
           const std::string& output = "/dev/null") {
    RunOnce(args, fresh, output);  // warm-up: file cache, dynamic loader
    std::vector<Run> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(RunOnce(args, fresh, output));
    std::sort(all.begin(), all.end(),
              [](const Run& a, const Run& b) { return a.seconds < b.seconds; });
    Run median = all[all.size() / 2];
    for (const auto& r : all)
        median.maxRssKb = std::max(median.maxRssKb, r.maxRssKb);
    return median;
}

}  // namespace

int main(int argc, char** argv) {
    bool withGrSatellites = false, huge = false;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--gr-satellites")
            withGrSatellites = true;
        else if (a == "--huge")
            huge = true;
        else if (a.rfind("--runs=", 0) == 0)
            runs = std::max(1, std::atoi(a.c_str() + 7));
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "nimbra-cli-bench-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());

    std::printf("%-34s %10s %12s %10s\n", "command (50,000 frames)", "wall (s)", "peak (MB)",
                "file (MB)");
    const std::pair<nimbra::CaptureKind, const char*> kinds[] = {
        {nimbra::CaptureKind::Kiss, "pass.kss"},
        {nimbra::CaptureKind::Text, "pass.txt"},
        {nimbra::CaptureKind::Satnogs, "pass.csv"}};
    double kissSeconds = 0;
    for (auto [kind, name] : kinds) {
        const std::string file = dir + "/" + name;
        auto capture = nimbra::gen::GenerateCapture(kind, 50000);
        nimbra::WriteFileAtomically(file, capture.bytes);
        Run r =
            Median({NIMBRA_CLI, "--csv", "--log", dir + "/log.txt", "--images", dir + "/img", file},
                   runs, dir + "/img");
        if (kind == nimbra::CaptureKind::Kiss) kissSeconds = r.seconds;
        std::printf("%-34s %10.3f %12.1f %10.1f\n",
                    (std::string("nimbra-cli --csv --log ") + name).c_str(), r.seconds,
                    static_cast<double>(r.maxRssKb) / 1024,
                    static_cast<double>(capture.bytes.size()) / 1e6);
    }
    if (withGrSatellites) {
        // Any satellite definition will do: the KISS input is read and printed before any
        // satellite-specific decoding.
        const std::string yml = "/usr/lib/python3/dist-packages/satellites/satyaml/AO-73.yml";
        const std::vector<std::string> gr = {"gr_satellites",   yml,           "--kiss_in",
                                             dir + "/pass.kss", "--samp_rate", "48000",
                                             "--hexdump"};
        // Its product is the printed dump: once kept in a file, as a station keeps it, and
        // once thrown away.
        const Run kept = Median(gr, std::min(runs, 3), "", dir + "/dump.txt");
        const Run dropped = Median(gr, std::min(runs, 3));
        std::printf("%-34s %10.3f %12.1f\n", "gr_satellites --hexdump > file", kept.seconds,
                    static_cast<double>(kept.maxRssKb) / 1024);
        std::printf("%-34s %10.3f %12.1f\n", "gr_satellites --hexdump > /dev/null", dropped.seconds,
                    static_cast<double>(dropped.maxRssKb) / 1024);
        std::printf(
            "gr-satellites / nimbra-cli on the KISS capture: %.0f times (dump kept), "
            "%.0f times (dump thrown away)\n",
            kept.seconds / kissSeconds, dropped.seconds / kissSeconds);
    }
    {
        // A year of a station's frames: the outputs are written as the frames are decoded, so
        // the peak memory does not grow with the load.
        const std::string file = dir + "/year.kss";
        auto capture = nimbra::gen::GenerateCapture(nimbra::CaptureKind::Kiss, 1000000);
        nimbra::WriteFileAtomically(file, capture.bytes);
        capture = {};
        // Given back before the child is forked, which would otherwise count it in its peak.
        malloc_trim(0);
        Run r = Median({NIMBRA_CLI, "--csv", "--log", dir + "/log.txt", "--images", dir + "/img",
                        file},
                       std::min(runs, 3), dir + "/img");
        std::printf("%-34s %10.3f %12.1f %10.1f\n", "nimbra-cli --csv --log 1,000,000 KISS",
                    r.seconds, static_cast<double>(r.maxRssKb) / 1024,
                    static_cast<double>(std::filesystem::file_size(file)) / 1e6);
        std::filesystem::remove(file);
    }
    if (huge) {
        // 1 GiB of random bytes read as a KISS capture: it must load without a crash, in
        // little memory (the file is read in chunks).
        const std::string file = dir + "/huge.kss";
        std::FILE* out = std::fopen(file.c_str(), "wb");
        std::vector<char> block(1 << 20);
        unsigned state = 12345;
        for (int mb = 0; mb < 1024; ++mb) {
            for (auto& c : block)
                c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
            std::fwrite(block.data(), 1, block.size(), out);
        }
        std::fclose(out);
        Run r = Median({NIMBRA_CLI, "--csv", "--images", dir + "/img", file}, 1, dir + "/img");
        std::printf("%-34s %10.3f %12.1f %10.1f   peak / file: %.2f\n",
                    "nimbra-cli --csv huge.kss (random)", r.seconds,
                    static_cast<double>(r.maxRssKb) / 1024, 1073.741824,
                    static_cast<double>(r.maxRssKb) * 1024 / 1073741824.0);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
