// Throughput of each reader on a generated 50,000-frame capture, frame log and decoding
// included: bytes/s and frames/s.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "capture_generator.h"

namespace {

using nimbra::CaptureKind;

constexpr long kFrames = 50000;

std::string ScratchFolder() {
    static std::string folder = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "nimbra-bench-XXXXXX").string();
        return std::string(mkdtemp(pattern.data()));
    }();
    return folder;
}

// `fresh`: a new state each time, as the first load of a run; otherwise one state loads the
// capture again and again, as later loads of a run do (tables already in memory).
void ReadCapture(benchmark::State& st, CaptureKind kind, bool fresh) {
    const auto capture = nimbra::gen::GenerateCapture(kind, kFrames);
    auto kept = std::make_unique<nimbra::DecoderState>();
    kept->Images.directory = ScratchFolder();
    for (auto _ : st) {
        st.PauseTiming();
        if (fresh) kept = std::make_unique<nimbra::DecoderState>();
        // A new picture folder each time: rewriting pictures in place costs ext4 a flush per
        // file (replace-by-rename), which is the file system's time, not the reader's.
        static int folderNumber = 0;
        kept->Images.directory = ScratchFolder() + "/" + std::to_string(++folderNumber);
        std::filesystem::create_directory(kept->Images.directory);
        st.ResumeTiming();
        nimbra::DecoderState& s = *kept;
        s.ResetCounters();
        if (!fresh) {
            st.PauseTiming();
            s.FrameLog.clear();  // keeps its memory, so the log's growth is not measured again
            st.ResumeTiming();
        }
        switch (kind) {
            case CaptureKind::Kiss:
                nimbra::ReadKissBytes(s, capture.bytes);
                break;
            case CaptureKind::Text:
                nimbra::ReadTextBytes(s, capture.bytes);
                break;
            case CaptureKind::Satnogs:
                nimbra::ReadSatnogsBytes(s, capture.bytes);
                break;
        }
        benchmark::DoNotOptimize(s.FrameLog.data());
        if (nimbra::CountOf(s.BeaconCount) + nimbra::CountOf(s.WodCount) + s.ImageFrameCount <
            kFrames * 9 / 10)
            st.SkipWithError("frames were lost");
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) *
                         static_cast<int64_t>(capture.bytes.size()));
    st.counters["frames/s"] = benchmark::Counter(static_cast<double>(kFrames),
                                                 benchmark::Counter::kIsIterationInvariantRate);
    st.counters["MB"] = static_cast<double>(capture.bytes.size()) / 1e6;
}

// Time per frame of one load of several files, from 10,000 to 200,000 frames: it must stay
// flat (no step of a load may grow with what was loaded before).
void LoadManyFrames(benchmark::State& st) {
    const long frames = st.range(0);
    const int files = 4;
    std::vector<nimbra::gen::GeneratedCapture> captures;
    for (int f = 0; f < files; ++f)
        captures.push_back(
            nimbra::gen::GenerateCapture(f % 2 ? CaptureKind::Kiss : CaptureKind::Satnogs,
                                         frames / files, static_cast<unsigned>(f + 1)));
    for (auto _ : st) {
        st.PauseTiming();
        auto s = std::make_unique<nimbra::DecoderState>();
        static int folderNumber = 0;
        s->Images.directory = ScratchFolder() + "/many" + std::to_string(++folderNumber);
        std::filesystem::create_directory(s->Images.directory);
        st.ResumeTiming();
        s->ResetCounters();
        for (int f = 0; f < files; ++f) {
            if (f % 2)
                nimbra::ReadKissBytes(*s, captures[static_cast<size_t>(f)].bytes);
            else
                nimbra::ReadSatnogsBytes(*s, captures[static_cast<size_t>(f)].bytes);
        }
        benchmark::DoNotOptimize(s->FrameLog.data());
        st.PauseTiming();
        s.reset();
        st.ResumeTiming();
    }
    st.counters["ns/frame"] = benchmark::Counter(
        static_cast<double>(frames) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(LoadManyFrames)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ReadCapture, kiss_first_load, CaptureKind::Kiss, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ReadCapture, kiss_next_load, CaptureKind::Kiss, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ReadCapture, text_first_load, CaptureKind::Text, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ReadCapture, text_next_load, CaptureKind::Text, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ReadCapture, satnogs_first_load, CaptureKind::Satnogs, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(ReadCapture, satnogs_next_load, CaptureKind::Satnogs, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
