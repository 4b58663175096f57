// Generates large, realistic capture files of each kind for the benchmarks and the load tests:
// a repeatable mix of beacon, WOD and image frames (plus a few unknown lengths) with increasing
// times.
#pragma once

#include <string>

#include "readers/capture_readers.h"

namespace nimbra::gen {

struct GeneratedCapture {
    std::string bytes;
    long frames = 0;
    long beacons = 0, wods = 0, images = 0;  // how many of each kind it holds
};

// `frames` data frames; KISS captures carry an 8-byte millisecond time frame before each one,
// as gr-satellites writes them; text dumps use GNU Radio's current print dialect with time lines.
GeneratedCapture GenerateCapture(CaptureKind kind, long frames, unsigned seed = 1);

}  // namespace nimbra::gen
