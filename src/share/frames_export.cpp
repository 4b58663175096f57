// The two export forms of a range of the archive.
#include "share/frames_export.h"

#include <algorithm>
#include <vector>

#include "io/file_io.h"
#include "readers/kiss_codec.h"
#include "share/sids.h"
#include "telemetry/unix_time.h"

namespace nimbra::share {
namespace {

// Command byte 9, then the time as 8 bytes with the most significant first. A time of 1 ms gives
// 09 00 00 00 00 00 00 00 01 before KISS encoding.
std::string KissTimeFrame(std::int64_t timeMs) {
    std::string frame(1, '\x09');
    for (int shift = 56; shift >= 0; shift -= 8)
        frame.push_back(static_cast<char>((static_cast<std::uint64_t>(timeMs) >> shift) & 0xFF));
    return kiss::Encode(frame);
}

}  // namespace

ExportResult ExportFrames(Archive& archive, const ArchiveRange& range,
                          std::optional<FrameKind> kind, ExportFormat format,
                          const std::string& path) {
    ExportResult result;
    std::vector<StoredFrame> frames;
    if (!archive.ForEachFrame(range, [&](const StoredFrame& f) {
            if (!kind || f.kind == *kind) frames.push_back(f);
        })) {
        result.error = archive.Error();
        return result;
    }
    // Reception-time order, those without a time last: as the archive gives them.
    std::string out;
    if (format == ExportFormat::Kiss) {
        // stable_partition moves untimed frames to the front and keeps the archive order within
        // both groups. No untimed frame can follow a time frame and inherit its time.
        std::stable_partition(frames.begin(), frames.end(),
                              [](const StoredFrame& f) { return !f.timeMs; });
        for (const auto& f : frames) {
            if (f.timeMs)
                out += KissTimeFrame(*f.timeMs);
            else
                ++result.untimed;
            // Each data frame goes out as a KISS data frame, command byte 0.
            out += kiss::Encode(std::string(1, '\0') + f.bytes);
            ++result.frames;
        }
    } else {
        // Walked in reverse to give the CSV its newest-first order. Untimed frames are counted but
        // left out.
        for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
            if (!it->timeMs) {
                ++result.untimed;
                continue;
            }
            out += FormatUnixMillis(static_cast<std::uint64_t>(*it->timeMs));
            out += '|';
            out += UpperHex(it->bytes);
            out += "\r\n";
            ++result.frames;
        }
    }
    // Nothing is written when reading the archive failed. A failed write returns with ok still
    // false.
    const FileResult written = WriteFileAtomically(path, out);
    if (!written.ok) {
        result.error = path + ": " + written.error;
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace nimbra::share
