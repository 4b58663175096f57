// What one nimbra-cli run did, for the text summary or the one JSON object of --json.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "telemetry/not_hex.h"

namespace nimbra::cli {

struct FileRead {
    std::string path;
    std::string kind;  // "kiss", "text" or "satnogs"
    std::int64_t frames = 0;
    std::string error;   // empty when the file was read
    NotHexLines notHex;  // its lines of hex that is not hex
};

struct RunSummary {
    std::int64_t beacon = 0, wod = 0, image = 0, other = 0;
    // Counts that apply to some runs only, such as "duplicates": added to "counts" by name.
    std::vector<std::pair<std::string, std::int64_t>> moreCounts;
    std::vector<FileRead> files;
    std::vector<std::string> outputs;  // every file written, in order
    std::vector<std::string> skipped;  // notes on folders' files that are no captures
    std::vector<std::string> errors;   // what went wrong, as on standard error
};

// "Beacons: N", "WOD: N", "Image: N", "Other: N", one per line.
std::string CountsText(const RunSummary& summary);

// One "Not hex: FILE: N lines of hex that is not hex (line 3, column 37: "G"; …)" line per file
// that had such lines; empty when none had.
std::string NotHexText(const RunSummary& summary);

// {"counts": {"beacon", "wod", "image", "other"}, "files": [{"path", "kind", "frames",
// "error"?, "not_hex"?: {"lines", "first": [{"line", "column", "character"}]}}], "outputs":
// [path...], "skipped": [note...], "errors": [text...], "ok": bool}, with "limits": [alert...]
// after "counts" when the load was checked against limits; followed by a line end.
std::string SummaryJson(const RunSummary& summary, const nlohmann::json* limitAlerts = nullptr);

}  // namespace nimbra::cli
