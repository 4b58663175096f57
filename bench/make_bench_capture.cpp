// Writes a generated capture file: make_bench_capture kiss|text|satnogs FRAMES FILE [SEED]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture_generator.h"
#include "io/file_io.h"

// Both a usage error and an unknown kind exit with 2, and a failed write exits with 1.
int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_bench_capture kiss|text|satnogs FRAMES FILE [SEED]\n");
        return 2;
    }
    auto kind = nimbra::KindFromName(argv[1]);
    if (!kind) {
        std::fprintf(stderr, "unknown kind %s\n", argv[1]);
        return 2;
    }
    // Text that is not a number gives 0 frames.
    const long frames = std::strtol(argv[2], nullptr, 10);
    // The seed defaults to 1 when it is not given.
    const unsigned seed = argc > 4 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)) : 1;
    auto capture = nimbra::gen::GenerateCapture(*kind, frames, seed);
    auto result = nimbra::WriteFileAtomically(argv[3], capture.bytes);
    if (!result.ok) {
        std::fprintf(stderr, "%s: %s\n", argv[3], result.error.c_str());
        return 1;
    }
    return 0;
}
