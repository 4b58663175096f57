// Generating realistic captures of each kind for the benchmarks and the load tests.
#include "capture_generator.h"

#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "readers/kiss_codec.h"
#include "telemetry/unix_time.h"

namespace nimbra::gen {
namespace {

// 45 % beacons, 45 % WOD, 9 % image chunks in pictures of 40 chunks, 1 % other lengths.
std::string MakeFrame(std::mt19937& rng, std::uint32_t unixTime, int& chunk) {
    // pick is 0 to 99: 0 to 44 gives a 38-byte beacon, 45 to 89 a 96-byte WOD frame, 90 to 98 a
    // 138-byte image chunk, and 99 a 37-byte frame.
    const auto pick = rng() % 100;
    std::size_t length = pick < 45 ? 38 : pick < 90 ? 96 : pick < 99 ? 138 : 37;
    std::string frame(length, '\0');
    for (auto& c : frame)
        c = static_cast<char>(rng());
    // WOD frames carry the Unix time big-endian in bytes 4 to 7. For example, 0x01020304 gives the
    // bytes 01 02 03 04.
    if (length == 96) {
        for (int i = 0; i < 4; ++i)
            frame[4 + i] = static_cast<char>(unixTime >> (24 - 8 * i));
    } else if (length == 138) {
        // Image chunks carry their index big-endian in bytes 4 and 5. The index counts 0 to 39 and
        // wraps, and `chunk` carries it from one call to the next.
        frame[4] = static_cast<char>(chunk >> 8);
        frame[5] = static_cast<char>(chunk & 0xFF);
        chunk = (chunk + 1) % 40;
    }
    return frame;
}

// Writes one hex-dump line: the offset's low 16 bits as four hex digits, then up to 16 bytes as
// two-digit lower-case hex, each followed by a space. "0010: " plus its terminator fits the 8-byte
// buffer.
void AppendHexLine(std::string& out, const std::string& frame, std::size_t offset) {
    char text[8];
    std::snprintf(text, sizeof text, "%04zx: ", offset & 0xFFFF);
    out += text;
    for (std::size_t k = offset; k < frame.size() && k < offset + 16; ++k) {
        std::snprintf(text, sizeof text, "%02x ", static_cast<unsigned char>(frame[k]));
        out += text;
    }
    out += '\n';
}

}  // namespace

GeneratedCapture GenerateCapture(CaptureKind kind, long frames, unsigned seed) {
    // A fixed seed gives the same capture on every run.
    std::mt19937 rng(seed);
    std::vector<std::string> lines;  // SatNOGS exports list the newest frame first
    GeneratedCapture out;
    out.frames = frames;
    int chunk = 0;
    const std::uint64_t startMillis = 1600000000000ULL;
    for (long i = 0; i < frames; ++i) {
        const std::uint64_t millis = startMillis + static_cast<std::uint64_t>(i) * 10037;
        const std::string frame = MakeFrame(rng, static_cast<std::uint32_t>(millis / 1000), chunk);
        // Each frame is counted by its length, so a 37-byte frame is counted in none of the three
        // kinds.
        out.beacons += frame.size() == 38;
        out.wods += frame.size() == 96;
        out.images += frame.size() == 138;
        const std::string time = FormatUnixMillis(millis);
        switch (kind) {
            case CaptureKind::Kiss: {
                // Each KISS frame is preceded by its own 9-byte record: 0x09 followed by the
                // 64-bit millisecond time, big-endian. The frame itself follows with a leading
                // zero byte, and the two are KISS-encoded separately.
                std::string timeFrame(9, '\x09');
                for (int b = 0; b < 8; ++b)
                    timeFrame[1 + b] = static_cast<char>(millis >> (56 - 8 * b));
                out.bytes += kiss::Encode(timeFrame);
                out.bytes += kiss::Encode(std::string(1, '\0') + frame);
                break;
            }
            case CaptureKind::Text: {
                char length[64];
                // The length is right-aligned in ten columns. The frame follows as hex lines of 16
                // bytes, between the header and the closing line.
                std::snprintf(length, sizeof length, "pdu length = %10zu bytes\n", frame.size());
                out.bytes += time + "\n";
                out.bytes +=
                    "***** VERBOSE PDU DEBUG PRINT ******\n((transmitter . generic FSK))\n";
                out.bytes += length;
                out.bytes += "pdu vector contents = \n";
                for (std::size_t off = 0; off < frame.size(); off += 16)
                    AppendHexLine(out.bytes, frame, off);
                out.bytes += "************************************\n";
                break;
            }
            case CaptureKind::Satnogs: {
                // Each line is the time, '|', and the frame in upper-case hex, ended with CRLF.
                std::string line = time + "|";
                static const char* digits = "0123456789ABCDEF";
                for (unsigned char c : frame) {
                    line += digits[c >> 4];
                    line += digits[c & 15];
                }
                lines.push_back(line + "\r\n");
                break;
            }
        }
    }
    // Only the Satnogs kind fills `lines`. Appending them in reverse puts the newest frame first.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        out.bytes += *it;
    return out;
}

}  // namespace nimbra::gen
