// Shared by the live tests: a text snapshot of a decoder state and the inputs to feed.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "capture_generator.h"
#include "readers/kiss_codec.h"
#include "telemetry/decoder_state.h"
#include "test_support.h"

namespace nimbra::test {

using namespace std::string_literals;

inline constexpr std::int64_t kArrival = 1797109445000;  // 2026-12-12 21:04:05 UTC

// Everything a load leaves behind, as text: counters, tables, log, chunk store, pictures.
inline std::string Snapshot(const DecoderState& s) {
    // First line: beacon count, WOD count, image frame count and frame time, so a change in any of
    // them shows up.
    std::ostringstream out;
    out << CountOf(s.BeaconCount) << ' ' << CountOf(s.WodCount) << ' ' << s.ImageFrameCount
        << ' ' << s.FrameTime << '\n';
    // Records are looked up by number from 1 to Count(g), so a gap or a missing record shows up as
    // a difference in the text.
    for (Group g : {Group::Beacon, Group::Wod})
        for (std::int64_t n = 1; n <= s.Count(g); ++n) {
            const TelemetryRecord* r = s.Records(g).Find(n);
            out << r->Time;
            // Only positions from First() for Count() entries are written, so unused slots of a
            // value don't enter the compare.
            for (int p = r->Value.First(); p < r->Value.First() + r->Value.Count(); ++p)
                out << ' ' << r->Value[static_cast<std::size_t>(p)];
            out << '\n';
        }
    out << s.FrameLog;
    const ImageStore& im = s.Images;
    out << im.ChunkNumber << ' ' << im.HighestChunk << ' ' << im.ImageFileNumber << '\n';
    // Every chunk slot from 0 to kLastChunk inclusive is written as hex, empty ones too, so a
    // chunk in the wrong slot shows up.
    for (int c = 0; c <= ImageStore::kLastChunk; ++c)
        out << ToHex(im.Chunk(c));
    // Only the file name is kept, not the folder, since the two sides under compare write to
    // different folders; the contents follow as hex.
    for (const auto& path : im.FilesWritten)
        out << std::filesystem::path(path).filename().string() << ' '
            << ToHex(ReadFile(path)) << '\n';
    return out.str();
}

// Bytes meant to stress the reader: garbage before the first frame, an escape in every payload
// byte, malformed escapes, one frame of 150000 bytes, a text time frame, and a last frame with no
// closing FEND.
inline std::string Hostile() {
    std::string b = "garbage before the first FEND\xC0\xC0";
    b += kiss::Encode(std::string(1, '\0') + std::string(38, '\xDB'));  // escapes everywhere
    b += "\xC0\x00\xDB\xDC\xDB\xDD\xDB\x41\xDB\xC0"s;                 // odd escapes
    b += std::string(150000, 'x') + "\xC0";                              // far too long
    b += kiss::Encode(std::string(1, '\0') + std::string(38, '\x05'));
    b += "\x09" "2026-12-12 21:04:06\xC0";                              // a text time frame
    b += kiss::Encode(std::string(1, '\0') + std::string(96, '\x07'));
    // No closing FEND follows, so the input ends inside an unfinished frame.
    b += "\x00unfinished"s;
    return b;
}

struct Input {
    const char* name;
    std::string bytes;
};

// Two fixture captures, one generated capture of 1500 frames and the Hostile bytes; every live
// test that loops over these must hold for each of them.
inline std::vector<Input> Inputs() {
    return {
        {"kiss_ts", ReadFile(Fixture("captures/kiss_ts.kss"))},
        {"kiss_plain", ReadFile(Fixture("captures/kiss_plain.kss"))},
        {"generated", gen::GenerateCapture(CaptureKind::Kiss, 1500, 7).bytes},
        {"hostile", Hostile()},
    };
}

// One leading zero byte and 38 fill bytes, the length the tests use for a beacon; a different
// `fill` makes each beacon's values differ.
inline std::string Beacon(char fill) {
    return kiss::Encode(std::string(1, '\0') + std::string(38, fill));
}

// A time frame is byte 0x09 followed by the 64-bit millisecond time, most significant byte first:
// i = 7 shifts by 56 bits, i = 0 by none.
inline std::string TimeFrame(std::uint64_t millis) {
    std::string t(1, '\x09');
    for (int i = 7; i >= 0; --i)
        t.push_back(static_cast<char>(millis >> (8 * i)));
    return kiss::Encode(t);
}

}  // namespace nimbra::test
