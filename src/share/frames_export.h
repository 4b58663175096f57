// Frames back out of the archive: a range written as a KISS capture with gr-satellites' binary
// time frames, or as a SatNOGS-style CSV, so that other tools and stations can take them. The
// program's own readers load either file back to the same records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "archive/archive.h"

namespace nimbra::share {

enum class ExportFormat { Kiss, Satnogs };

struct ExportResult {
    bool ok = false;
    std::string error;         // why, when not ok
    std::int64_t frames = 0;   // frames written
    std::int64_t untimed = 0;  // frames without a reception time (left out of a CSV)
};

// Writes the frames of `range` (of one kind only, when given) to `path`, safely (a temporary
// file renamed over it). KISS: each frame after an 8-byte millisecond time frame (command 9),
// frames without a time first, before any time frame, so that none takes another's time.
// SatNOGS: "YYYY-MM-DD HH:MM:SS|HEX" lines, newest first, CR LF; the milliseconds are cut, as
// SatNOGS DB's export cuts them.
ExportResult ExportFrames(Archive& archive, const ArchiveRange& range,
                          std::optional<FrameKind> kind, ExportFormat format,
                          const std::string& path);

}  // namespace nimbra::share
